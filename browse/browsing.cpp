// Walking from a picture to its objects and from an object to its properties.
#include <string>

#include "dialog/RetuneDlg.h"
#include "engsys/catalogue.h"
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

// Another picture's properties are no longer shown, nor a link: the link
// display is emptied and "Change" waits for a property to be chosen.
void CRetuneDlg::ForgetTheProperties()
{
    m_strCycleType.Empty();
    m_strTagName.Empty();
    m_strLinkType.Empty();
    m_btnChange.EnableWindow(FALSE);
    m_lbProperties.ResetContent();
    UpdateData(FALSE);
}

void CRetuneDlg::OnSelchangePicture()
{
    ApiErrorRecord err{};
    CString picture;
    std::string problem;  // what the user is told of the first failure
    std::string problemText;

    m_lbObjects.ResetContent();
    m_cbPicture.GetLBText(m_cbPicture.GetCurSel(), picture);

    // A name the libraries cannot be given is not given to them: the user is
    // told why, once, and the picture is left as one that is not opened.
    if (AfxIsNameWithoutForm(picture)) {
        ForgetTheProperties();
        if (m_run)
            NotePictureNotOpened(picture, kNameWithoutFormCause);
        else
            AfxMessageBox((std::string("Retune cannot open the picture you chose: ") + kNameWithoutFormCause + ".\n\n" +
                           kNameWithoutFormStep)
                              .c_str(),
                          MB_ICONWARNING);
        return;
    }

    // A picture that cannot be opened must not pass for one without objects.
    if (!PDLCSOpenEx(g_szProjectFile, picture, 0, &err)) {
        NoteFailedCall("PDLCSOpenEx", err, picture);
        problem = "could not be opened";
        problemText = ErrorText(err);
    }

    err = {};
    if (!PDLCSEnumObjList(g_szProjectFile, picture, AddObjectNameCallback, &m_lbObjects, &err)) {
        NoteFailedCall("PDLCSEnumObjList", err, picture);
        if (problem.empty()) {
            problem = "could not be read: its objects may be listed only in part";
            problemText = ErrorText(err);
        }
    }

    ForgetTheProperties();

    // Within a "Change" run the run's own account tells of it.
    if (!problem.empty() && !InChangeRun())
        AfxMessageBox(("The picture \"" + picture.str() + "\" " + problem + ".\n\n" + problemText +
                       "\n\nMend what the engineering system says above, then choose the picture again.")
                          .c_str(),
                      MB_ICONWARNING);
}

void CRetuneDlg::OnSelchangeObjects()
{
    ApiErrorRecord err{};
    CString picture;
    CString object;

    m_lbProperties.ResetContent();
    m_cbPicture.GetLBText(m_cbPicture.GetCurSel(), picture);
    m_lbObjects.GetText(m_lbObjects.GetCurSel(), object);

    // Its diagnostic names the call PDLCSEnumPropList, the name the
    // engineering system's users know it by in their logs: not a slip.
    if (!PDLCSEnumPropertyEx(g_szProjectFile, picture, object, AddPropertyNameCallback, &m_lbProperties, 1, &err))
        NoteFailedCall("PDLCSEnumPropList", err, picture);

    m_strCycleType.Empty();
    m_strTagName.Empty();
    m_strLinkType.Empty();
    m_btnChange.EnableWindow(FALSE);
    UpdateData(FALSE);
}
