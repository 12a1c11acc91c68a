#include "batch/session.h"

#include <algorithm>

#include "batch/output.h"
#include "engsys/catalogue.h"
#include "engsys/connection.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"
#include "journal/kept.h"

void Tell(const std::string& text)
{
    Out(stderr, text + "\n");
}

// ---------------------------------------------------------------------------

Progress::Progress(long total, const char* unit, const char* what)
    : m_on(IsTerminal(stderr)), m_total(total), m_unit(unit), m_what(what), m_start(std::chrono::steady_clock::now())
{
    ShowingProgress(this);
}

Progress::~Progress()
{
    Clear();
    ShowingProgress(nullptr);
}

void Progress::Show(long done, long links)
{
    if (!m_on) return;
    const auto now = std::chrono::steady_clock::now();
    // A few times a second is what a reader can follow.
    if (done < m_total && m_shown > 0 && now - m_last < std::chrono::milliseconds(200)) return;
    m_last = now;
    std::string text = std::to_string(done) + " of " + std::to_string(m_total) + " " + m_unit + ", " +
                       std::to_string(links) + " links " + m_what;
    if (done > 0 && done < m_total) {
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        const long left = static_cast<long>(elapsed / static_cast<double>(done) * static_cast<double>(m_total - done));
        text += ", about " + (left >= 60 ? std::to_string(left / 60) + " min " : std::string()) +
                std::to_string(left % 60) + " s left";
    }
    const std::size_t length = text.size();
    if (text.size() < m_shown) text.append(m_shown - text.size(), ' ');
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
    m_shown = length;
}

void Progress::Clear()
{
    if (!m_on || m_shown == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(m_shown, ' ').c_str());
    std::fflush(stderr);
    m_shown = 0;
}

// ---------------------------------------------------------------------------

Session::Session()
{
    m_account.tellFailedCall = [this](const char* call, const ApiErrorRecord& err, const std::string& picture) {
        m_failureLines.Note(call, err, picture);
    };
}

Session::~Session()
{
    UnlockRunFile(m_lock);
    if (m_connected) DisconnectEngineeringSystem();
}

bool Session::Connect(const std::string& project, bool changes)
{
    const ConnectStatus status = ConnectEngineeringSystem();
    m_connected = status == CONNECT_OK;
    m_project = g_szProjectFile.str();
    if (const CString problem = ConnectionProblem(status); !problem.IsEmpty()) {
        Tell(problem.str());
        return false;
    }
    if (!ChooseProject(project)) return false;
    std::string named = "Project: " + m_project;
    if (const UINT codePage = TextCodePage()) named += " (names in code page " + std::to_string(codePage) + ")";
    Tell(named);
    // Another run's saves and ours would undo each other: one run changes a
    // project at a time. The system drops the lock however the run ends.
    BOOL taken = FALSE;
    m_lock = LockRunFile(m_project.c_str(), changes, &taken);
    if (!m_lock && taken) {
        Tell(changes ? "Another run of retune-batch is working on this project; this one changes nothing. Try again "
                       "when it has ended."
                     : "Another run of retune-batch is changing this project; try again when it has ended.");
        return false;
    }
    return true;
}

namespace {

std::int32_t ENGSIM_CALL AddProject(const char* projectFile, void* projects)
{
    if (projectFile) static_cast<std::vector<std::string>*>(projects)->emplace_back(projectFile);
    return 1;
}

}  // namespace

bool Session::ChooseProject(const std::string& asked)
{
    std::vector<std::string> open;
    std::uint32_t count = 0;  // the library's to fill; not read
    ApiErrorRecord err{};
    if (!DMEnumOpenedProjectsA(&count, AddProject, &open, &err) || open.empty()) open = {m_project};
    if (asked.empty()) {
        if (open.size() == 1) return true;
        std::string text = "Several projects are open in the engineering system; choose one with --project FILE:";
        for (const std::string& project : open) text += "\n  " + project;
        Tell(text);
        return false;
    }
    for (const std::string& project : open)
        if (IsSameFile(project.c_str(), asked.c_str())) {
            m_project = project;
            return true;
        }
    std::string text = "The project " + asked + " is not open in the engineering system. Open projects:";
    for (const std::string& project : open) text += "\n  " + project;
    Tell(text);
    return false;
}

bool Session::ChoosePictures(const std::vector<std::string>& patterns, std::vector<std::string>* pictures)
{
    std::vector<std::string> all;
    const std::string problem = ListPictures(m_project, [&](const CString& name) { all.push_back(name.str()); });
    if (!problem.empty()) {
        Tell(problem);
        return false;
    }
    SortAsTheLists(&all);
    for (const std::string& pattern : patterns)
        if (std::none_of(all.begin(), all.end(),
                         [&](const std::string& name) { return AfxMatchWildcard(pattern.c_str(), name.c_str()); })) {
            Tell("No picture of the project matches \"" + pattern + "\".");
            m_choiceMissed = true;
        }
    for (const std::string& name : all)
        if (patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
                return AfxMatchWildcard(pattern.c_str(), name.c_str());
            }))
            pictures->push_back(name);
    return true;
}

void Session::TellMissedChoice(const Choice& choice)
{
    // A run that stopped early may not have met the name.
    if (!StopAsked() && matches.TellMissed(choice.object, choice.property)) m_choiceMissed = true;
}

int Session::Finish(const std::string& run, const char* done)
{
    m_failureLines.End();
    ClearProgress();
    FlushOut();
    int status = kExitDone;
    if (m_account.HasFailures()) {
        Tell(FailureReport(m_account, run, done));
        status = kExitPartly;
    }
    if (OutputLost()) {
        Tell("The output could not be written (" + OutputLossText() + "): what \"" + run +
             "\" wrote to standard output is incomplete, and it stopped there.");
        status = kExitPartly;
    }
    if (m_choiceMissed) status = kExitPartly;
    if (Interrupted()) {
        Tell("\"" + run + "\" was interrupted and stopped at a safe point: what it did is said above.");
        status = kExitInterrupted;
    }
    return status;
}

// ---------------------------------------------------------------------------

namespace {

std::int32_t ENGSIM_CALL AddName(const char* name, void* names)
{
    static_cast<std::vector<std::string>*>(names)->emplace_back(name);
    return 1;
}

}  // namespace

void WalkLinks(Session& session, const std::vector<std::string>& pictures, const Choice& choice, bool save,
               const std::function<void(const LinkPlace&)>& visit,
               const std::function<void(const std::string&)>& pictureDone)
{
    const char* project = session.Project().c_str();
    ChangeAccount& account = session.Account();
    ApiErrorRecord err{};
    std::vector<std::string> objects;
    std::vector<std::string> properties;
    for (const std::string& picture : pictures) {
        if (StopAsked()) break;
        err = {};
        // A name the libraries cannot be given is not given to them.
        if (AfxIsNameWithoutForm(picture.c_str())) {
            account.PictureNotOpened(picture, kNameWithoutFormCause);
            session.PictureDone();
            pictureDone(picture);
            continue;
        }
        // A picture that cannot be opened has nothing to walk, save or close.
        if (!PDLCSOpenEx(project, picture.c_str(), 0, &err)) {
            account.StepFailed("PDLCSOpenEx", err, picture);
            session.PictureDone();
            pictureDone(picture);
            continue;
        }
        const int changedBefore = account.linksChanged;
        objects.clear();
        err = {};
        if (!PDLCSEnumObjList(project, picture.c_str(), AddName, &objects, &err))
            account.StepFailed("PDLCSEnumObjList", err, picture);
        SortAsTheLists(&objects);
        for (const std::string& object : objects) {
            if (StopAsked()) break;
            if (!session.matches.Object(object, choice.object)) continue;
            properties.clear();
            err = {};
            // Told as PDLCSEnumPropList, the name the engineering system's
            // users know it by in their logs, as the dialog tells it.
            if (!PDLCSEnumPropertyEx(project, picture.c_str(), object.c_str(), AddName, &properties, 1, &err))
                account.StepFailed("PDLCSEnumPropList", err, picture);
            SortAsTheLists(&properties);
            for (const std::string& property : properties) {
                if (StopAsked()) break;
                if (!session.matches.Property(property, choice.property)) continue;
                visit({project, picture.c_str(), object.c_str(), property.c_str()});
            }
        }
        // A picture in which nothing changed is closed unsaved: saving it
        // gains nothing and fails where it may not be written.
        const bool changed = account.linksChanged > changedBefore;
        if (save && changed && session.beforeSave) session.beforeSave();
        SaveAndClosePicture(project, picture.c_str(), save && changed, changed, account);
        session.PictureDone();
        pictureDone(picture);
    }
}

// ---------------------------------------------------------------------------

bool StartJournal(const Options& options, const Session& session, JournalWriter& journal, const std::string& undoes)
{
    if (options.dryRun) return true;
    if (options.noJournal) {
        Tell("No journal is kept (--no-journal): this change cannot be undone.");
        return true;
    }
    const JournalHeader header{session.Project(), kProgramBatch, options.commandLine, undoes, {}};
    if (options.journal.empty()) {
        if (const std::string problem = CreateKeptJournal(journal, header, options.command); !problem.empty()) {
            Tell(problem + "\nNothing was changed. Give --journal FILE to keep it elsewhere, or --no-journal to "
                           "change without a way back.");
            return false;
        }
    } else if (const std::string problem = journal.Create(options.journal, header); !problem.empty()) {
        Tell(problem);
        return false;
    } else if (const std::string note = KeepReference(journal, header, options.command); !note.empty()) {
        Tell(note);
    }
    Tell("Journal: " + journal.Path());
    return true;
}

void EndJournal(JournalWriter& journal, bool failed, long linksChanged, const char* run, ChangeAccount& account,
                long linksLeft)
{
    if (journal.IsOpen() && !failed && !journal.Finish(linksChanged, StopAsked(), linksLeft)) failed = true;
    if (!failed) return;
    Tell("The journal " + journal.Path() + " could not be written: the " + run +
         " stopped at the first link it could not record.");
    ++account.otherFailures;
}
