// Showing how the selected property is linked.
#include "dialog/RetuneDlg.h"
#include "engsys/entry_points.h"
#include "rules/link_step.h"
#include "rules/vocabulary.h"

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

    // Only what the dialog shows: within a "Change" run, the run's own link
    // step has already told of this link.
    if (!PDLCSGetLink(g_szProjectFile, picture, object, property, &link, &err)) ComposeDiagnostic("PDLCSGetLink", err);

    m_strLinkType = LinkTypeText(link.LinkType);
    m_strCycleType = CycleText(link.UpdateCycle);
    m_strTagName = TagName(link);
    UpdateData(FALSE);
    m_btnChange.EnableWindow(TRUE);
}
