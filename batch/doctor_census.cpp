// The census of the project: a walk over its pictures that reads every link
// as a change would, times each call, and notes all it meets in the Census.
// It never writes and closes every picture it opened.
#include <chrono>
#include <cmath>
#include <cstring>

#include "batch/doctor_parts.h"
#include "rules/link_step.h"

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

std::int32_t ENGSIM_CALL AddName(const char* name, void* names)
{
    static_cast<std::vector<std::string>*>(names)->emplace_back(name);
    return 1;
}

namespace {

template <class Call>
std::int32_t Timed(Census* census, CallKind kind, Call call)
{
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t result = call();
    census->times[kind].Add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    return result;
}

}  // namespace

void Census::NoteFailure(const std::string& picture, CallKind kind, ApiErrorRecord& err)
{
    char codes[64];
    std::snprintf(codes, sizeof codes, "E1= 0x%08lx ; E2= 0x%08lx ; ", static_cast<unsigned long>(err.E1),
                  static_cast<unsigned long>(err.E2));
    failures.push_back({picture, kCallNames[kind], codes + ErrorText(err)});
    err = {};
}

void TakeCensusOfPicture(const std::string& project, const std::string& picture, Census* census)
{
    const char* projectFile = project.c_str();
    const char* name = picture.c_str();
    // Zero before every call: a call fills it only when it fails, and each
    // failure is followed by zeroing it again (not 532 bytes per link read).
    ApiErrorRecord err{};
    At place{picture, {}, {}};
    census->NoteName(kPictureNames, picture, place);
    if (!Timed(census, kOpen, [&] { return PDLCSOpenEx(projectFile, name, 0, &err); })) {
        census->NoteFailure(picture, kOpen, err);
        census->unreadPictures.push_back(picture);
        return;
    }
    ++census->opened;
    bool listed = true;
    bool read = true;
    std::vector<std::string> objects;
    if (!Timed(census, kEnumObjects, [&] { return PDLCSEnumObjList(projectFile, name, AddName, &objects, &err); })) {
        census->NoteFailure(picture, kEnumObjects, err);
        listed = false;
    }
    census->NoteList(objects, place, "the objects");
    census->objects += static_cast<long>(objects.size());
    std::vector<std::string> properties;
    LinkRecord link{};
    for (const std::string& object : objects) {
        place.object = object;
        place.property = {};
        census->NoteName(kObjectNames, object, place);
        properties.clear();
        if (!Timed(census, kEnumProperties, [&] {
                return PDLCSEnumPropertyEx(projectFile, name, object.c_str(), AddName, &properties, 1, &err);
            })) {
            census->NoteFailure(picture, kEnumProperties, err);
            listed = false;
        }
        census->NoteList(properties, place, "the properties");
        census->properties += static_cast<long>(properties.size());
        for (const std::string& property : properties) {
            place.property = property;
            census->NoteName(kPropertyNames, property, place);
            link = {};
            if (!Timed(census, kGetLink, [&] {
                    return PDLCSGetLink(projectFile, name, object.c_str(), property.c_str(), &link, &err);
                })) {
                census->NoteFailure(picture, kGetLink, err);
                read = false;
                continue;
            }
            if (IsNoLink(link)) continue;
            census->NoteLink(link, place);
            const std::string_view tagName(link.TagName, strnlen(link.TagName, sizeof link.TagName));
            if (!tagName.empty()) census->NoteName(kTagNames, tagName, place);
        }
    }
    if (!Timed(census, kClose, [&] { return PDLCSClose(projectFile, name, &err); }))
        census->NoteFailure(picture, kClose, err);
    census->listed += listed;
    census->read += listed && read;
    if (!listed || !read) census->unreadPictures.push_back(picture);
}

void TakeCensus(const std::string& project, const std::vector<std::string>& pictures, Census* census)
{
    census->pictures = static_cast<long>(pictures.size());
    census->NoteList(pictures, {}, "the pictures");
    for (const std::string& picture : pictures) TakeCensusOfPicture(project, picture, census);
    census->Tally();
}

}  // namespace doctor
