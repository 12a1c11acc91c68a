// The dialog's side of the engineering-system session: connecting when the
// window opens, the picture list, and giving the connection back on close.
#include "dialog/RetuneDlg.h"
#include "engsys/catalogue.h"

ConnectStatus CRetuneDlg::ConnectProject()
{
    return ConnectEngineeringSystem();
}

void CRetuneDlg::DisconnectProject()
{
    DisconnectEngineeringSystem();
}

void CRetuneDlg::BuildPictureCatalogue()
{
    m_strProjectPath = g_szProjectFile;
    m_cbPicture.ResetContent();
    const std::string problem =
        ListPictures(g_szProjectFile.str(), [this](const CString& picture) { m_cbPicture.AddString(picture); });
    if (!problem.empty()) AfxMessageBox(problem.c_str(), MB_ICONWARNING);
}
