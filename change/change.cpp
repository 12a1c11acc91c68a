// The cycle change behind "Change": rewrites the update cycle of every tag
// link at the "From" cycle to the "To" cycle, for the selected object, every
// object of the selected picture, or every picture of the project. It walks
// the dialog's own lists, so the user sees what it works through, and keeps
// a journal of what it changes, as retune-batch does, so that retune-batch
// undo can put it back.
#include <algorithm>
#include <climits>

#include "dialog/RetuneDlg.h"
#include "engsys/entry_points.h"
#include "journal/kept.h"
#include "journal/project_lock.h"
#include "rules/account.h"
#include "rules/link_step.h"

// The values of one run, and what it met for the account given at its end.
struct ChangeRun : ChangeAccount {
    UpdateCycle fromCycle;
    UpdateCycle toCycle;
    PropertyFilter filter;
    ChangeScope scope;
    CString picture;
    CString object;
    CString property;
    CString selectedProperty;
    JournalWriter journal;  // made at the first change
};

namespace {

bool PassesNameFilter(const ChangeRun& run)
{
    if (run.filter == FILTER_ALL_PROPERTIES) return true;
    if (run.filter == FILTER_SELECTED_PROPERTY) return run.property == run.selectedProperty;
    return false;
}

template <std::size_t N>
const char* ChoiceText(const char* const (&texts)[N], std::int32_t code)
{
    return code >= 0 && static_cast<std::size_t>(code) < N ? texts[code] : kUnknownCodeText;
}

// What the journal says ran: the dialog's choices, as its lists show them.
std::string Command(const ChangeRun& run)
{
    std::string command = "\"Change\": In \"" + std::string(ChoiceText(kChangeScopeTexts, run.scope)) + "\", For \"" +
                          ChoiceText(kPropertyFilterTexts, run.filter) + "\", From \"" + CycleListText(run.fromCycle) +
                          "\", To \"" + CycleListText(run.toCycle) + "\"";
    if (run.scope != SCOPE_PROJECT) command += ", picture \"" + run.picture.str() + "\"";
    if (run.scope == SCOPE_OBJECT) command += ", object \"" + run.object.str() + "\"";
    if (run.filter == FILTER_SELECTED_PROPERTY) command += ", property \"" + run.selectedProperty.str() + "\"";
    return command;
}

// Records a link before it is written. A journal that cannot be made or
// written changes nothing of the run: the account says so at its end.
void RecordChange(ChangeRun& run, const LinkRecord& link)
{
    if (!run.notRecorded.empty()) return;
    if (!run.journal.IsOpen()) {
        run.notRecorded = CreateKeptJournal(
            run.journal, {.project = g_szProjectFile.str(), .program = kProgramDialog, .command = Command(run)},
            "change");
        if (!run.notRecorded.empty()) return;
    }
    if (!run.journal.Record({run.picture.str(), run.object.str(), run.property.str(), link.LinkType, TagName(link),
                             link.UpdateCycle, run.toCycle})) {
        run.notRecorded = "the journal " + run.journal.Path() + " could not be written: " + run.journal.Problem();
        return;
    }
    ++run.linksRecorded;
    run.recordedIn = run.journal.Path();
}

// The journal on disk before a picture is saved, which makes its changes so.
void SyncJournal(ChangeRun& run)
{
    if (run.notRecorded.empty() && run.journal.IsOpen() && !run.journal.Sync())
        run.notRecorded = "the journal " + run.journal.Path() + " could not be written: " + run.journal.Problem();
}

// The progress bar takes 16-bit bounds.
short ProgressBound(int count)
{
    return static_cast<short>(std::min(count, SHRT_MAX));
}

}  // namespace

void CRetuneDlg::NoteFailedCall(const char* call, const ApiErrorRecord& err, const CString& picture)
{
    if (m_run)
        m_run->StepFailed(call, err, picture.str());
    else
        ComposeDiagnostic(call, err);
}
void CRetuneDlg::NotePictureNotOpened(const CString& picture, const char* why)
{
    if (m_run) m_run->PictureNotOpened(picture.str(), why);
}

void CRetuneDlg::OnChange()
{
    // The lock retune-batch takes too: two changes of one project at once
    // would leave pictures half of one and half of the other.
    ProjectLock lock;
    if (lock.Take(g_szProjectFile.str(), true) == ProjectLock::Outcome::kHeld) {
        AfxMessageBox("Another change is running on this project (retune-batch or another Retune): \"Change\" "
                      "changed nothing. Try again when it has ended.",
                      MB_ICONWARNING);
        return;
    }
    ChangeRun run{};
    run.fromCycle = CycleFromListIndex(m_cbFromCycle.GetCurSel());
    run.toCycle = CycleFromListIndex(m_cbToCycle.GetCurSel());
    run.filter = m_cbPropertyFilter.GetCurSel();
    run.scope = m_cbScope.GetCurSel();
    m_cbPicture.GetLBText(m_cbPicture.GetCurSel(), run.picture);
    m_lbObjects.GetText(m_lbObjects.GetCurSel(), run.object);
    m_lbProperties.GetText(m_lbProperties.GetCurSel(), run.property);
    m_lbProperties.GetText(m_lbProperties.GetCurSel(), run.selectedProperty);

    // Failures met by the browsing steps of the run are the run's to tell.
    m_run = &run;
    if (run.scope == SCOPE_OBJECT)
        ChangeInObject(run);
    else if (run.scope == SCOPE_PICTURE)
        ChangeInPicture(run);
    else if (run.scope == SCOPE_PROJECT)
        ChangeInProject(run);
    m_run = nullptr;

    // Every link is recorded then: only the count at the end is missing.
    if (run.journal.IsOpen() && run.notRecorded.empty() && !run.journal.Finish(run.linksChanged, false))
        run.journalEndFailure = run.journal.Path() + ": " + run.journal.Problem();
    if (run.HasSomethingToTell()) AfxMessageBox(FailureReport(run, "Change").c_str(), MB_ICONWARNING);
}

// The selected object: the selected property, or each property of the list,
// showing the selected property's link afresh after each.
void CRetuneDlg::ChangeInObject(ChangeRun& run)
{
    if (run.filter == FILTER_SELECTED_PROPERTY) {
        RunLinkStep(run);
        OnSelchangeProperties();
        return;
    }
    for (int i = 0; i < m_lbProperties.GetCount(); ++i) {
        m_lbProperties.GetText(i, run.property);
        RunLinkStep(run);
        OnSelchangeProperties();
    }
}

void CRetuneDlg::ChangeInPicture(ChangeRun& run)
{
    m_progress.SetRange(1, ProgressBound(m_lbObjects.GetCount()));
    m_progress.SetStep(1);
    WalkObjects(run);
}

// Every picture in list order is opened, walked, saved and closed, whether
// or not anything in it changed; the dialog ends with nothing chosen.
void CRetuneDlg::ChangeInProject(ChangeRun& run)
{
    m_progress.SetRange(1, ProgressBound(m_cbPicture.GetCount()));
    m_progress.SetStep(1);
    for (int l = 0; l < m_cbPicture.GetCount(); ++l) {
        m_progress.SetPos(l);
        m_cbPicture.SetCurSel(l);
        m_cbPicture.GetLBText(l, run.picture);
        const int changedBefore = run.linksChanged;
        OnSelchangePicture();
        WalkObjects(run);
        const bool changed = run.linksChanged > changedBefore;
        if (changed) SyncJournal(run);
        SaveAndClosePicture(g_szProjectFile, run.picture, true, run);
    }
    m_lbProperties.ResetContent();
    m_lbObjects.ResetContent();
    m_cbPicture.SetCurSel(-1);
}

// Each object of the list in turn, made current and shown before its
// properties are walked. In the Picture scope the progress bar follows it.
void CRetuneDlg::WalkObjects(ChangeRun& run)
{
    for (int j = 0; j < m_lbObjects.GetCount(); ++j) {
        if (run.scope == SCOPE_PICTURE) m_progress.SetPos(j);
        m_lbObjects.SetCurSel(j);
        m_lbObjects.GetText(j, run.object);
        OnSelchangeObjects();
        UpdateWindow();
        WalkProperties(run);
    }
}

void CRetuneDlg::WalkProperties(ChangeRun& run)
{
    for (int k = 0; k < m_lbProperties.GetCount(); ++k) {
        m_lbProperties.GetText(k, run.property);
        if (PassesNameFilter(run)) RunLinkStep(run);
    }
}

// The link step on the run's current names.
void CRetuneDlg::RunLinkStep(ChangeRun& run)
{
    ::RunLinkStep({g_szProjectFile, run.picture, run.object, run.property}, run.fromCycle, run.toCycle, run,
                  [&](const LinkRecord& link) {
                      RecordChange(run, link);
                      return true;
                  });
}
