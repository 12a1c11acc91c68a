#include "batch/session.h"

#include <algorithm>

#include "engsys/catalogue.h"
#include "engsys/connection.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"

void Tell(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

// ---------------------------------------------------------------------------

Progress::Progress(long total, const char* unit)
    : m_on(IsTerminal(stderr)), m_total(total), m_unit(unit), m_start(std::chrono::steady_clock::now())
{}

void Progress::Show(long done, long links)
{
    if (!m_on) return;
    const auto now = std::chrono::steady_clock::now();
    // A few times a second is what a reader can follow.
    if (done < m_total && m_shown > 0 && now - m_last < std::chrono::milliseconds(200)) return;
    m_last = now;
    std::string text = std::to_string(done) + " of " + std::to_string(m_total) + " " + m_unit + ", " +
                       std::to_string(links) + " links changed";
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

Session::~Session()
{
    if (m_connected) DisconnectEngineeringSystem();
}

bool Session::Connect()
{
    const ConnectStatus status = ConnectEngineeringSystem();
    m_connected = status == CONNECT_OK;
    m_project = g_szProjectFile.str();
    if (const CString problem = ConnectionProblem(status); !problem.IsEmpty()) {
        Tell(problem.str());
        return false;
    }
    return true;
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
                         [&](const std::string& name) { return AfxMatchWildcard(pattern.c_str(), name.c_str()); }))
            Tell("No picture of the project matches \"" + pattern + "\".");
    for (const std::string& name : all)
        if (patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
                return AfxMatchWildcard(pattern.c_str(), name.c_str());
            }))
            pictures->push_back(name);
    return true;
}

void Session::ShowProgress(Progress* progress)
{
    m_progress = progress;
    m_account.beforeDiagnostic = [this] {
        if (m_progress) m_progress->Clear();
    };
}

int Session::Finish(const std::string& run)
{
    if (m_progress) m_progress->Clear();
    if (!m_account.HasFailures()) return kExitDone;
    Tell(FailureReport(m_account, run));
    return kExitPartly;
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
        err = {};
        // A picture that cannot be opened has nothing to walk, save or close.
        if (!PDLCSOpenEx(project, picture.c_str(), 0, &err)) {
            account.StepFailed("PDLCSOpenEx", err, picture);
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
            if (choice.object && object != *choice.object) continue;
            properties.clear();
            err = {};
            // Told as PDLCSEnumPropList, the name the engineering system's
            // users know it by in their logs, as the dialog tells it.
            if (!PDLCSEnumPropertyEx(project, picture.c_str(), object.c_str(), AddName, &properties, 1, &err))
                account.StepFailed("PDLCSEnumPropList", err, picture);
            SortAsTheLists(&properties);
            for (const std::string& property : properties) {
                if (choice.property && property != *choice.property) continue;
                visit({project, picture.c_str(), object.c_str(), property.c_str()});
            }
        }
        if (save && session.beforeSave) session.beforeSave();
        SaveAndClosePicture(project, picture.c_str(), save, account.linksChanged > changedBefore, account);
        pictureDone(picture);
    }
}
