// Showing how the selected property is linked.
#include <cstring>
#include <string>

#include "browse/vocabulary.h"
#include "dialog/RetuneDlg.h"
#include "engsys/entry_points.h"

void CRetuneDlg::OnSelchangeProperties()
{
    LinkRecord link{};
    ApiErrorRecord err{};
    CString picture;
    CString object;
    CString property;

    m_cbPicture.GetLBText(m_cbPicture.GetCurSel(), picture);
    m_lbObjects.GetText(m_lbObjects.GetCurSel(), object);
    m_lbProperties.GetText(m_lbProperties.GetCurSel(), property);

    if (!PDLCSGetLink(g_szProjectFile, picture, object, property, &link, &err))
        NoteFailedCall("PDLCSGetLink", err, picture);

    m_strLinkType = LinkTypeText(link.LinkType);
    m_strCycleType = CycleText(link.UpdateCycle);
    // Up to the first NUL, and never past the field should it hold none.
    m_strTagName = std::string(link.TagName, strnlen(link.TagName, sizeof link.TagName));
    UpdateData(FALSE);
    m_btnChange.EnableWindow(TRUE);
}
