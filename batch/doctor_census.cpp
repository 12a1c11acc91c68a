// The census of the project: a walk over its pictures that reads every link
// as a change would, times each call, and notes all it meets in the Census.
// It never writes and closes every picture it opened.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "batch/doctor_parts.h"
#include "engsys/entry_points.h"
#include "rules/link_step.h"
#include "rules/picture_walk.h"

namespace doctor {

double CallTimes::Median() const
{
    long seen = 0;
    for (std::size_t step = 0; step < m_steps.size(); ++step)
        if ((seen += m_steps[step]) * 2 > m_count) {
            // The middle of the step.
            const double doubling = std::ldexp(1.0, static_cast<int>(step) / kStepsPerDoubling);
            return doubling * (1.0 + (static_cast<double>(step % kStepsPerDoubling) + 0.5) / kStepsPerDoubling);
        }
    return 0;
}

void Census::NoteFailure(const std::string& picture, CallKind kind, const ApiErrorRecord& err)
{
    char codes[64];
    std::snprintf(codes, sizeof codes, "E1= 0x%08lx ; E2= 0x%08lx ; ", static_cast<unsigned long>(err.E1),
                  static_cast<unsigned long>(err.E2));
    failures.push_back({picture, kCallNames[kind], codes + ErrorText(err)});
}

namespace {

CallKind KindOf(std::string_view call)
{
    // The walk tells a failed property listing by the name the engineering
    // system's users know it by.
    if (call == "PDLCSEnumPropList") return kEnumProperties;
    for (int kind = 0; kind < kCallKinds; ++kind)
        if (call == kCallNames[kind]) return static_cast<CallKind>(kind);
    return kGetLink;
}

// The census's steps in the one walk: every name, list and link noted, every
// call timed, every failure kept with its codes.
class CensusSteps : public PictureSteps, public CallTimer {
public:
    explicit CensusSteps(Census& census) : m_census(census) {}

    void Took(const char* call, std::int64_t nanoseconds) override { m_census.times[KindOf(call)].Add(nanoseconds); }
    void Failed(const char* call, const ApiErrorRecord& err, const std::string& picture)
    {
        const CallKind kind = KindOf(call);
        m_census.NoteFailure(picture, kind, err);
        if (kind == kGetLink) m_read = false;
        if (kind == kEnumObjects || kind == kEnumProperties) m_listed = false;
    }

    // Every name is looked at whatever its place: the lists need no order.
    bool InListOrder() const override { return false; }
    void InPicture(PictureWalk& walk, OpenPicture& picture) override
    {
        ++m_census.opened;
        m_opened = true;
        walk.EveryLink(picture, *this);
    }
    void ObjectsListed(const OpenPicture& picture, const std::vector<std::string>& objects) override
    {
        m_census.NoteList(objects, At{picture.Name(), {}, {}}, "the objects");
        m_census.objects += static_cast<long>(objects.size());
    }
    bool TakesObject(const std::string& object) override
    {
        m_at.object = object;
        m_at.property = {};
        m_census.NoteName(kObjectNames, object, m_at);
        return true;
    }
    void PropertiesListed(const OpenPicture&, const std::string&, const std::vector<std::string>& properties) override
    {
        m_census.NoteList(properties, m_at, "the properties");
        m_census.properties += static_cast<long>(properties.size());
    }
    bool TakesProperty(const std::string& property) override
    {
        m_at.property = property;
        m_census.NoteName(kPropertyNames, property, m_at);
        return true;
    }
    void Link(const LinkPlace& place) override
    {
        LinkRecord link{};
        const auto start = std::chrono::steady_clock::now();
        const bool read = CallEntryPoint(
            PDLCSGetLink, [&](const char* call, const ApiErrorRecord& err) { Failed(call, err, place.picture); },
            place.project, place.picture, place.object, place.property, &link);
        Took("PDLCSGetLink",
             std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        if (!read || IsNoLink(link)) return;
        m_census.NoteLink(link, m_at);
        const std::string_view tagName(link.TagName, strnlen(link.TagName, sizeof link.TagName));
        if (!tagName.empty()) m_census.NoteName(kTagNames, tagName, m_at);
    }

    // Before each picture: where the names are met.
    void Begin(const std::string& picture)
    {
        m_at = At{picture, {}, {}};
        m_census.NoteName(kPictureNames, picture, m_at);
        m_opened = false;
        m_listed = m_read = true;
    }
    void PictureDone(const std::string& picture) override
    {
        m_census.listed += m_opened && m_listed;
        m_census.read += m_opened && m_listed && m_read;
        if (!m_opened || !m_listed || !m_read) m_census.unreadPictures.push_back(picture);
    }

private:
    Census& m_census;
    At m_at;
    bool m_opened = false;
    bool m_listed = true;
    bool m_read = true;
};

}  // namespace

void TakeCensus(const std::string& project, const std::vector<std::string>& pictures, Census* census)
{
    census->pictures = static_cast<long>(pictures.size());
    census->NoteList(pictures, {}, "the pictures");
    CensusSteps steps(*census);
    ChangeAccount account;
    account.tellFailedCall = [&](const char* call, const ApiErrorRecord& err, const std::string& picture) {
        steps.Failed(call, err, picture);
    };
    PictureWalk walk(project, account, false);
    walk.TimeCalls(&steps);
    for (const std::string& picture : pictures) {
        steps.Begin(picture);
        walk.Picture(picture, steps);
    }
    census->Tally();
}

}  // namespace doctor
