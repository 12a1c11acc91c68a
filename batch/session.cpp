#include "batch/session.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engsys/catalogue.h"
#include "engsys/connection.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"
#include "framework/fold.h"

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
    SortAsTheDialog(&all);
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

void Session::NoteFailedCall(const char* call, const ApiErrorRecord& err, const std::string& picture)
{
    if (progress) progress->Clear();
    ComposeDiagnostic(call, err);
    if (std::string_view(call) == "PDLCSOpenEx") {
        m_account.RecordUnopened(err, picture);
        return;
    }
    ++m_account.otherFailures;
    m_account.RecordFailure(err, picture);
}

void Session::NoteFailedLink(const char* call, const ApiErrorRecord& err, const std::string& picture)
{
    if (progress) progress->Clear();
    ComposeDiagnostic(call, err);
    ++m_account.linksFailed;
    m_account.RecordFailure(err, picture);
}

int Session::Finish(const std::string& run)
{
    if (progress) progress->Clear();
    if (!m_account.HasFailures()) return kExitDone;
    Tell(FailureReport(m_account, run));
    return kExitPartly;
}

// ---------------------------------------------------------------------------

void SortAsTheDialog(std::vector<std::string>* names)
{
    // As CString::CompareNoCase orders them, without a copy per comparison.
    const auto folded = [](char c) { return static_cast<unsigned char>(afx::FoldCase(c)); };
    std::stable_sort(names->begin(), names->end(), [&](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return folded(x) < folded(y); });
    });
}

std::string TagName(const LinkRecord& link)
{
    return std::string(link.TagName, strnlen(link.TagName, sizeof link.TagName));
}

namespace {

std::int32_t ENGSIM_CALL AddName(const char* name, void* names)
{
    static_cast<std::vector<std::string>*>(names)->emplace_back(name);
    return 1;
}

}  // namespace

void WalkLinks(Session& session, const std::vector<std::string>& pictures, const Choice& choice, bool save,
               const std::function<void(LinkAt&)>& visit, const std::function<void(const std::string&)>& pictureDone)
{
    const char* project = session.Project().c_str();
    ApiErrorRecord err{};
    std::vector<std::string> objects;
    std::vector<std::string> properties;
    LinkRecord link{};
    for (const std::string& picture : pictures) {
        err = {};
        // A picture that cannot be opened has nothing to walk, save or close.
        if (!PDLCSOpenEx(project, picture.c_str(), 0, &err)) {
            session.NoteFailedCall("PDLCSOpenEx", err, picture);
            pictureDone(picture);
            continue;
        }
        objects.clear();
        err = {};
        if (!PDLCSEnumObjList(project, picture.c_str(), AddName, &objects, &err))
            session.NoteFailedCall("PDLCSEnumObjList", err, picture);
        SortAsTheDialog(&objects);
        for (const std::string& object : objects) {
            if (choice.object && object != *choice.object) continue;
            properties.clear();
            err = {};
            if (!PDLCSEnumPropertyEx(project, picture.c_str(), object.c_str(), AddName, &properties, 1, &err))
                session.NoteFailedCall("PDLCSEnumPropList", err, picture);
            SortAsTheDialog(&properties);
            for (const std::string& property : properties) {
                if (choice.property && property != *choice.property) continue;
                link = {};
                err = {};
                if (!PDLCSGetLink(project, picture.c_str(), object.c_str(), property.c_str(), &link, &err)) {
                    // What a failed read left in the record is nothing to go by.
                    session.NoteFailedLink("PDLCSGetLink", err, picture);
                    continue;
                }
                LinkAt at{picture, object, property, link};
                visit(at);
            }
        }
        if (save) {
            if (session.beforeSave) session.beforeSave();
            err = {};
            if (!PDLCSSave(project, picture.c_str(), &err)) session.NoteFailedCall("PDLCSSave", err, picture);
        }
        err = {};
        if (!PDLCSClose(project, picture.c_str(), &err)) session.NoteFailedCall("PDLCSClose", err, picture);
        pictureDone(picture);
    }
}
