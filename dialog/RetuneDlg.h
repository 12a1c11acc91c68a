// Retune's one dialog. Its fields are the program's state; its methods are
// spread over the folders of the subsystems they belong to.
#pragma once

#include "engsys/connection.h"
#include "framework/afxwin.h"
#include "resources/resource.h"

struct ChangeRun;

class CRetuneDlg : public CDialog {
public:
    explicit CRetuneDlg(CWnd* parent = nullptr);
    ~CRetuneDlg() override;

    // Fields, bound to the dialog's controls by DoDataExchange.
    CButton m_btnChange;
    CComboBox m_cbScope;
    CComboBox m_cbToCycle;
    CComboBox m_cbFromCycle;
    CComboBox m_cbPropertyFilter;
    CListBox m_lbProperties;
    CListBox m_lbObjects;
    CProgressCtrl m_progress;
    CComboBox m_cbPicture;
    CString m_strProjectPath;
    CString m_strCycleType;
    CString m_strLinkType;
    CString m_strTagName;
    HICON m_hIcon;

    BOOL OnWndMsg(UINT message, UINT code, int id, LRESULT* result) override;

    // The event table's handlers.
    void OnPaint();
    HICON OnQueryDragIcon();
    void OnClose();
    void OnSelchangePicture();     // browse/
    void OnSelchangeObjects();     // browse/
    void OnSelchangeProperties();  // browse/
    void OnChange();               // change/

    // engsys/
    ConnectStatus ConnectProject();
    void DisconnectProject();
    void BuildPictureCatalogue();

    // change/: a failed call of the engineering system made while browsing:
    // its diagnostic line and, during a "Change" run, its place in the run's
    // account as a step of the run. Whether a run is going on.
    void NoteFailedCall(const char* call, const ApiErrorRecord& err, const CString& picture);
    bool InChangeRun() const { return m_run != nullptr; }
    // A picture a "Change" run could not try to open, and why.
    void NotePictureNotOpened(const CString& picture, const char* why);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    // browse/
    void ForgetTheProperties();

    // change/
    void ChangeInObject(ChangeRun& run);
    void ChangeInPicture(ChangeRun& run);
    void ChangeInProject(ChangeRun& run);
    void WalkObjects(ChangeRun& run);
    void WalkProperties(ChangeRun& run);
    void RunLinkStep(ChangeRun& run);

    ChangeRun* m_run = nullptr;  // the "Change" run going on, if any
};

// Where the icon of the minimised window is drawn: centred in the client
// area, in signed 32-bit arithmetic that truncates toward zero.
CPoint IconPosition(const CRect& client, int iconWidth, int iconHeight);
