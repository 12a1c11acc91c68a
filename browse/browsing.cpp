// Walking from a picture to its objects and from an object to its properties.
#include "dialog/RetuneDlg.h"
#include "engsys/entry_points.h"

namespace {

// Both enumerations fill a list box given as the user value.
std::int32_t ENGSIM_CALL AddObjectNameCallback(const char* name, void* listBox)
{
    static_cast<CListBox*>(listBox)->AddString(name);
    return 1;
}

std::int32_t ENGSIM_CALL AddPropertyNameCallback(const char* name, void* listBox)
{
    static_cast<CListBox*>(listBox)->AddString(name);
    return 1;
}

}  // namespace

void CRetuneDlg::OnSelchangePicture()
{
    ApiErrorRecord err{};
    CString picture;

    m_lbObjects.ResetContent();
    m_cbPicture.GetLBText(m_cbPicture.GetCurSel(), picture);

    if (!PDLCSOpenEx(g_szProjectFile, picture, 0, &err))
        ComposeDiagnostic("PDLCSOpenEx", err);

    err = {};
    if (!PDLCSEnumObjList(g_szProjectFile, picture, AddObjectNameCallback, &m_lbObjects, &err))
        ComposeDiagnostic("PDLCSEnumObjList", err);

    m_strCycleType.Empty();
    m_strTagName.Empty();
    m_strLinkType.Empty();
    m_btnChange.EnableWindow(FALSE);
    m_lbProperties.ResetContent();
    UpdateData(FALSE);
}

void CRetuneDlg::OnSelchangeObjects()
{
    ApiErrorRecord err{};
    CString picture;
    CString object;

    m_lbProperties.ResetContent();
    m_cbPicture.GetLBText(m_cbPicture.GetCurSel(), picture);
    m_lbObjects.GetText(m_lbObjects.GetCurSel(), object);

    if (!PDLCSEnumPropertyEx(g_szProjectFile, picture, object, AddPropertyNameCallback,
                             &m_lbProperties, 1, &err))
        ComposeDiagnostic("PDLCSEnumPropList", err);

    m_strCycleType.Empty();
    m_strTagName.Empty();
    m_strLinkType.Empty();
    m_btnChange.EnableWindow(FALSE);
    UpdateData(FALSE);
}
