// pdlcsapi.dll: the calls on the pictures of an open project. Built twice:
// once complete and once without the export PDLCSSaveAs.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engsim/include/engsim_abi.h"
#include "engsim/include/engsim_errors.h"
#include "engsim/src/call.h"
#include "engsim/src/platform.h"
#include "engsim/src/session.h"
#include "engsim/src/store.h"
#include "engsim/src/text.h"

namespace engsim {
namespace {

// How many open pictures keep their connection (and its files) between calls;
// the others give theirs back until they are used again. Each holds four
// files: the folder, the picture, its log and its shared memory. Giving one
// back costs about what closing the picture costs, paid by the call that
// makes room instead of at the end.
constexpr size_t kConnectedPictures = 32;

struct OpenPicture;
using RecentList = std::list<OpenPicture*>;

struct OpenPicture {
    std::string project;
    std::string picture;
    std::unique_ptr<Picture> file;
    bool recent = false;
    RecentList::iterator place;  // in Library::recent while `recent`
};

struct Library {
    Library();
    ~Library();

    std::mutex mutex;
    int appPointers = 0;
    void* dmclient = nullptr;  // held while an application pointer is
    const DmSession* session = nullptr;
    std::unordered_map<std::string, std::unique_ptr<OpenPicture>> open;  // key: project, NUL, picture
    OpenPicture* last = nullptr;                                         // the picture used last
    RecentList recent;  // the pictures used last, newest first: the ones that stay connected
    std::string key;

    // Ends the read transactions that pictures keep between calls once they
    // are kSharedReadMs old, also while the caller does nothing.
    std::unique_ptr<std::thread> closer;
    std::condition_variable wake;
    bool closerWaits = false;  // without a time limit: no read is kept
    bool stopping = false;
};

void EndOldReads(Library& library)
{
    std::unique_lock lock(library.mutex);
    while (!library.stopping) {
        bool kept = false;
        const auto now = std::chrono::steady_clock::now();
        for (OpenPicture* open : library.recent) {
            Picture& file = *open->file;
            if (!file.keepsRead()) continue;
            const auto started = std::chrono::steady_clock::time_point(std::chrono::milliseconds(file.readStartMs()));
            if (now - started >= std::chrono::milliseconds(kSharedReadMs))
                file.EndRead();
            else
                kept = true;
        }
        library.closerWaits = !kept;
        if (kept)
            library.wake.wait_for(lock, std::chrono::milliseconds(kSharedReadMs));
        else
            library.wake.wait(lock);
    }
}

Library& Lib();

// A fork while the thread holds the lock would leave the child's lock held
// for ever: the lock is taken around every fork.
void BeforeFork()
{
    Lib().mutex.lock();
}
void AfterForkInParent()
{
    Lib().mutex.unlock();
}
// A child made by fork has no such thread: it starts its own when it needs one.
void AfterForkInChild()
{
    Library& library = Lib();
    (void)library.closer.release();  // the parent's: nothing to join here
    library.closerWaits = false;
    library.mutex.unlock();
}

Library::Library()
{
    Folder::SqliteVfs();  // made first, so that it is gone only after the pictures
    platform::AtFork(BeforeFork, AfterForkInParent, AfterForkInChild);
}

Library::~Library()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (closer) closer->join();
}

// After a call: a read the picture keeps is watched, so that it ends.
void Watch(Library& library, OpenPicture& open)
{
    if (!open.file->keepsRead()) return;
    if (!library.closer) {
        try {
            library.closer = std::make_unique<std::thread>(EndOldReads, std::ref(library));
            library.closerWaits = false;
        } catch (const std::system_error&) {
            open.file->EndRead();  // no thread: each call reads on its own
        }
    } else if (library.closerWaits) {
        library.closerWaits = false;
        library.wake.notify_one();
    }
}

Library& Lib()
{
    static Library library;
    return library;
}

// The dmclient.dll this process has loaded: the one beside this library if
// there is one, else another. The handle keeps it loaded.
void* FindDmClient()
{
    return platform::HoldLoadedDmClient(reinterpret_cast<void*>(&FindDmClient));
}

const char* FirstNull(std::initializer_list<std::pair<const void*, const char*>> arguments)
{
    for (const auto& [pointer, name] : arguments)
        if (!pointer) return name;
    return nullptr;
}

// The same for the calls on one property, with their one further pointer.
const char* FirstNullOnProperty(const ApiErrorRecord* err, const char* project, const char* picture, const char* object,
                                const char* property, std::pair<const void*, const char*> further)
{
    return FirstNull({{err, "err"},
                      {project, "project"},
                      {picture, "picture"},
                      {object, "object"},
                      {property, "property"},
                      further});
}

// Why a text cannot name a picture, or nullptr.
const char* BadPictureName(const char* picture)
{
    if (!*picture) return "the picture name is empty";
    if (std::strpbrk(picture, "/\\")) return "a picture name may not contain a path separator";
    if (std::strstr(picture, "..")) return "a picture name may not contain \"..\"";
    return platform::ReservedInName(picture);
}

bool HasPictureExtension(const char* picture)
{
    size_t size = std::strlen(picture);
    return size >= 4 && strcasecmp(picture + size - 4, ".pdl") == 0;
}

// The checks return false with the failure recorded in the call.
bool CheckPictureName(Call& call, const char* picture)
{
    if (const char* cause = BadPictureName(picture)) {
        call.Fail(ENGSIM_E_ARGUMENT, 0, cause);
        return false;
    }
    if (!HasPictureExtension(picture)) {
        call.Fail(ENGSIM_E_NOT_FOUND, 0, "not a picture of the project (picture files end in .PDL)");
        return false;
    }
    return true;
}

std::string PictureFile(const char* project, const char* picture)
{
    const char separator = platform::kPathSeparator;
    return platform::FolderOf(project) + separator + "GraCS" + separator + picture;
}

// What every picture call needs: an application pointer, a connection and an open project.
bool CheckReady(Call& call, Library& library, const char* project)
{
    std::string cause;
    if (library.appPointers == 0)
        cause = "no application pointer (call PDLCSGetOleAppPtr first)";
    else if (library.session->connections == 0)
        cause = "not connected (call DMConnectA first)";
    else if (!library.session->isOpenProject(project))
        cause = "the project " + Quoted(project) + " is not open";
    if (cause.empty()) return true;
    call.Fail(ENGSIM_E_STATE, 0, cause);
    return false;
}

// The open pictures' key: project, NUL, picture. Built in the library's one
// buffer, so that a lookup allocates nothing.
const std::string& PictureKey(Library& library, const char* project, const char* picture)
{
    library.key.assign(project);
    library.key += '\0';
    library.key += picture;
    return library.key;
}

OpenPicture* Lookup(Library& library, const char* project, const char* picture)
{
    if (library.last && library.last->picture == picture && library.last->project == project) return library.last;
    auto found = library.open.find(PictureKey(library, project, picture));
    if (found == library.open.end()) return nullptr;
    return library.last = found->second.get();
}

// Makes the picture the one used last, and releases the connections of those
// that fall out of the few kept.
void Touch(Library& library, OpenPicture& open)
{
    if (open.recent) {
        if (open.place != library.recent.begin())
            library.recent.splice(library.recent.begin(), library.recent, open.place);
        return;
    }
    open.place = library.recent.insert(library.recent.begin(), &open);
    open.recent = true;
    while (library.recent.size() > kConnectedPictures) {
        OpenPicture* idle = library.recent.back();
        idle->file->Release();
        idle->recent = false;
        library.recent.pop_back();
    }
}

void Forget(Library& library, OpenPicture& open)
{
    if (open.recent) library.recent.erase(open.place);
    open.recent = false;
    if (library.last == &open) library.last = nullptr;
}

// The open picture a call works on; nullptr with the failure recorded.
OpenPicture* Find(Call& call, Library& library, const char* project, const char* picture)
{
    if (!CheckReady(call, library, project)) return nullptr;
    if (OpenPicture* open = Lookup(library, project, picture)) return open;
    if (CheckPictureName(call, picture))
        call.Fail(ENGSIM_E_STATE, 0, "the picture is not open (call PDLCSOpenEx first)");
    return nullptr;
}

// The same, made the one used last, for a call that works on it.
OpenPicture* Reach(Call& call, Library& library, const char* project, const char* picture)
{
    OpenPicture* open = Find(call, library, project, picture);
    if (open) {
        Touch(library, *open);
        open->file->SetBusyWait(call.busyWaitMs());
    }
    return open;
}

void NoOutput() {}

// Runs the work on the open picture that the call names, under the library's
// lock; fails the call instead when a failure is injected (spoiling its
// output first when the rule asks) or it is not open.
template <typename Work, typename Spoil = void (*)()>
int32_t OnOpenPicture(Call& call, const char* project, const char* picture, Work work, Spoil spoil = NoOutput)
{
    if (call.Injected()) {
        if (call.garbage()) spoil();
        return call.FailInjected();
    }
    Library& library = Lib();
    std::lock_guard lock(library.mutex);
    OpenPicture* open = Reach(call, library, project, picture);
    if (!open) return 0;
    int32_t result = work(library, *open);
    Watch(library, *open);
    return result;
}

int32_t GetOleAppPtr(Call& call, ApiErrorRecord* err)
{
    if (!err) return call.RefuseNull("err");
    if (call.Injected()) return call.FailInjected();
    Library& library = Lib();
    std::lock_guard lock(library.mutex);
    if (library.appPointers == 0) {
        void* dmclient = FindDmClient();
        if (!dmclient) return call.Fail(ENGSIM_E_STATE, 0, "not connected (dmclient.dll is not loaded)");
        auto session = reinterpret_cast<SessionFunction>(platform::Symbol(dmclient, kSessionSymbol));
        if (!session || session()->connections == 0) {
            platform::Release(dmclient);
            return call.Fail(ENGSIM_E_STATE, 0, "not connected (call DMConnectA first)");
        }
        library.dmclient = dmclient;
        library.session = session();
    } else if (library.session->connections == 0) {
        return call.Fail(ENGSIM_E_STATE, 0, "not connected (call DMConnectA first)");
    }
    ++library.appPointers;
    return 1;
}

// Giving back the last application pointer closes every picture; their
// changes were committed when they were made.
int32_t DelOleAppPtr(Call& call)
{
    if (call.Injected()) return call.FailInjected();
    Library& library = Lib();
    std::lock_guard lock(library.mutex);
    if (library.appPointers == 0) return call.Fail(ENGSIM_E_STATE, 0, "no application pointer is held");
    if (--library.appPointers == 0) {
        library.last = nullptr;
        library.recent.clear();
        library.open.clear();
        platform::Release(library.dmclient);
        library.dmclient = nullptr;
        library.session = nullptr;
    }
    return 1;
}

int32_t OpenEx(Call& call, const char* project, const char* picture, ApiErrorRecord* err)
{
    if (const char* null = FirstNull({{err, "err"}, {project, "project"}, {picture, "picture"}}))
        return call.RefuseNull(null);
    if (call.Injected()) return call.FailInjected();
    Library& library = Lib();
    std::lock_guard lock(library.mutex);
    if (!CheckReady(call, library, project) || !CheckPictureName(call, picture)) return 0;
    if (Lookup(library, project, picture)) return 1;
    Failure failure;
    auto file = Picture::Open(PictureFile(project, picture), false, &failure, call.busyWaitMs());
    if (!file) return call.Fail(failure);
    auto& open = library.open[PictureKey(library, project, picture)];
    open.reset(new OpenPicture{project, picture, std::move(file), false, {}});
    Touch(library, *open);
    Watch(library, *open);
    return 1;
}

int32_t Save(Call& call, const char* project, const char* picture, ApiErrorRecord* err)
{
    if (const char* null = FirstNull({{err, "err"}, {project, "project"}, {picture, "picture"}}))
        return call.RefuseNull(null);
    return OnOpenPicture(call, project, picture, [&](Library&, OpenPicture& open) {
        Failure failure;
        return open.file->Checkpoint(&failure) ? 1 : call.Fail(failure);
    });
}

int32_t Close(Call& call, const char* project, const char* picture, ApiErrorRecord* err)
{
    if (const char* null = FirstNull({{err, "err"}, {project, "project"}, {picture, "picture"}}))
        return call.RefuseNull(null);
    // Not through OnOpenPicture: a picture being closed needs no connection, so
    // it makes no other picture give its connection back.
    if (call.Injected()) return call.FailInjected();
    Library& library = Lib();
    std::lock_guard lock(library.mutex);
    OpenPicture* open = Find(call, library, project, picture);
    if (!open) return 0;
    Forget(library, *open);
    library.open.erase(PictureKey(library, project, picture));
    return 1;
}

#ifndef ENGSIM_WITHOUT_SAVEAS
int32_t SaveAs(Call& call, const char* project, const char* picture, const char* newPicture, ApiErrorRecord* err)
{
    if (const char* null =
            FirstNull({{err, "err"}, {project, "project"}, {picture, "picture"}, {newPicture, "newPicture"}}))
        return call.RefuseNull(null);
    return OnOpenPicture(call, project, picture, [&](Library&, OpenPicture& open) {
        if (const char* cause = BadPictureName(newPicture))
            return call.Fail(ENGSIM_E_ARGUMENT, 0, std::string("new picture ") + Quoted(newPicture) + ": " + cause);
        if (!HasPictureExtension(newPicture))
            return call.Fail(ENGSIM_E_ARGUMENT, 0, "new picture " + Quoted(newPicture) + ": picture files end in .PDL");
        Failure failure;
        if (open.file->CopyTo(newPicture, &failure)) return 1;
        failure.cause = "new picture " + Quoted(newPicture) + ": " + failure.cause;
        return call.Fail(failure);
    });
}
#endif

// Enumerations collect the names first and call back without the lock held,
// so that a callback may call the library again, even close the picture.
template <typename Collect>
int32_t Enumerate(Call& call, const char* project, const char* picture, ENGSIM_ENUM_CALLBACK callback, void* user,
                  Collect collect)
{
    long deliver = -1;
    bool injected = call.Injected(&deliver);
    std::vector<std::string> names;
    {
        Library& library = Lib();
        std::lock_guard lock(library.mutex);
        OpenPicture* open = Reach(call, library, project, picture);
        if (!open) return 0;
        Failure failure;
        bool collected = collect(*open->file, &names, &failure);
        Watch(library, *open);
        if (!collected) return call.Fail(failure);
    }
    size_t count = names.size();
    if (injected) count = std::min(count, static_cast<size_t>(std::max(deliver, 0L)));
    for (size_t i = 0; i < count; ++i) callback(names[i].c_str(), user);
    return injected ? call.FailInjected() : 1;
}

int32_t EnumObjList(Call& call, const char* project, const char* picture, ENGSIM_ENUM_CALLBACK callback, void* user,
                    ApiErrorRecord* err)
{
    if (const char* null = FirstNull({{err, "err"},
                                      {project, "project"},
                                      {picture, "picture"},
                                      {reinterpret_cast<void*>(callback), "callback"}}))
        return call.RefuseNull(null);
    return Enumerate(
        call, project, picture, callback, user,
        [](Picture& file, std::vector<std::string>* names, Failure* failure) { return file.Objects(names, failure); });
}

int32_t EnumProperties(Call& call, const char* project, const char* picture, const char* object,
                       ENGSIM_ENUM_CALLBACK callback, void* user, ApiErrorRecord* err)
{
    if (const char* null = FirstNull({{err, "err"},
                                      {project, "project"},
                                      {picture, "picture"},
                                      {object, "object"},
                                      {reinterpret_cast<void*>(callback), "callback"}}))
        return call.RefuseNull(null);
    return Enumerate(call, project, picture, callback, user,
                     [object](Picture& file, std::vector<std::string>* names, Failure* failure) {
                         return file.Properties(object, names, failure);
                     });
}

// A plausible but wrong link, as a library might leave behind on failure: a
// tag link at "500 ms", named "garbage", the rest of the name field 0xA5.
void SpoilLink(LinkRecord* link)
{
    std::memset(link->TagName, 0xA5, sizeof link->TagName);
    link->LinkType = 1;
    link->UpdateCycle = 2;
    std::memcpy(link->TagName, "garbage", sizeof "garbage");
}

int32_t GetLink(Call& call, const char* project, const char* picture, const char* object, const char* property,
                LinkRecord* link, ApiErrorRecord* err)
{
    if (const char* null = FirstNullOnProperty(err, project, picture, object, property, {link, "link"}))
        return call.RefuseNull(null);
    return OnOpenPicture(
        call, project, picture,
        [&](Library&, OpenPicture& open) {
            Failure failure;
            if (!open.file->GetLink(object, property, link, &failure)) return call.Fail(failure);
            if (call.tracing()) call.SetSuffix(" -> " + LinkText(*link));
            return 1;
        },
        [link] { SpoilLink(link); });
}

int32_t SetLink(Call& call, const char* project, const char* picture, const char* object, const char* property,
                const LinkRecord* link, ApiErrorRecord* err)
{
    if (const char* null = FirstNullOnProperty(err, project, picture, object, property, {link, "link"}))
        return call.RefuseNull(null);
    size_t tagSize = strnlen(link->TagName, sizeof link->TagName);
    if (tagSize == sizeof link->TagName)
        return call.Fail(ENGSIM_E_ARGUMENT, 0, "the tag name has no NUL within its 256 bytes (255 bytes at most)");
    return OnOpenPicture(call, project, picture, [&](Library&, OpenPicture& open) {
        Failure failure;
        const std::string_view tagName(link->TagName, tagSize);
        if (!open.file->SetLink(object, property, link->LinkType, link->UpdateCycle, tagName, &failure))
            return call.Fail(failure);
        return 1;
    });
}

int32_t GetPropertyEx(Call& call, const char* project, const char* picture, const char* object, const char* property,
                      char* value, uint32_t valueSize, ApiErrorRecord* err)
{
    if (const char* null = FirstNullOnProperty(err, project, picture, object, property, {value, "value"}))
        return call.RefuseNull(null);
    return OnOpenPicture(
        call, project, picture,
        [&](Library&, OpenPicture& open) {
            Failure failure;
            std::string stored;
            if (!open.file->GetValue(object, property, &stored, &failure)) return call.Fail(failure);
            if (stored.size() >= valueSize)
                return call.Fail(ENGSIM_E_ARGUMENT, 0,
                                 "the value needs " + std::to_string(stored.size() + 1) + " bytes, the buffer holds " +
                                     std::to_string(valueSize));
            std::memcpy(value, stored.c_str(), stored.size() + 1);
            if (call.tracing()) call.SetSuffix(" -> " + Quoted(stored));
            return 1;
        },
        [value, valueSize] {
            // The last byte stays a NUL, so that a careless reader does not run past the buffer.
            if (valueSize == 0) return;
            std::memset(value, 0xA5, valueSize - 1);
            value[valueSize - 1] = '\0';
        });
}

int32_t SetPropertyEx(Call& call, const char* project, const char* picture, const char* object, const char* property,
                      const char* value, ApiErrorRecord* err)
{
    if (const char* null = FirstNullOnProperty(err, project, picture, object, property, {value, "value"}))
        return call.RefuseNull(null);
    return OnOpenPicture(call, project, picture, [&](Library&, OpenPicture& open) {
        Failure failure;
        return open.file->SetValue(object, property, value, &failure) ? 1 : call.Fail(failure);
    });
}

}  // namespace
}  // namespace engsim

using engsim::Call;
using engsim::Named;

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSGetOleAppPtr(uint32_t flags, ApiErrorRecord* err)
{
    Call call("PDLCSGetOleAppPtr", err);
    return call.Finish(engsim::GetOleAppPtr(call, err), flags, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSDelOleAppPtr(uint32_t flags)
{
    Call call("PDLCSDelOleAppPtr", nullptr);
    return call.Finish(engsim::DelOleAppPtr(call), flags);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSOpenEx(const char* project, const char* picture, uint32_t flags,
                                              ApiErrorRecord* err)
{
    Call call("PDLCSOpenEx", err, picture);
    return call.Finish(engsim::OpenEx(call, project, picture, err), project, picture, flags, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSSetPropertyEx(const char* project, const char* picture, const char* object,
                                                     const char* property, const char* value, ApiErrorRecord* err)
{
    Call call("PDLCSSetPropertyEx", err, picture, object, property);
    return call.Finish(engsim::SetPropertyEx(call, project, picture, object, property, value, err), project, picture,
                       object, property, value, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSGetPropertyEx(const char* project, const char* picture, const char* object,
                                                     const char* property, char* value, uint32_t valueSize,
                                                     ApiErrorRecord* err)
{
    Call call("PDLCSGetPropertyEx", err, picture, object, property);
    return call.Finish(engsim::GetPropertyEx(call, project, picture, object, property, value, valueSize, err), project,
                       picture, object, property, Named{value, "value"}, valueSize, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSSave(const char* project, const char* picture, ApiErrorRecord* err)
{
    Call call("PDLCSSave", err, picture);
    return call.Finish(engsim::Save(call, project, picture, err), project, picture, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSClose(const char* project, const char* picture, ApiErrorRecord* err)
{
    Call call("PDLCSClose", err, picture);
    return call.Finish(engsim::Close(call, project, picture, err), project, picture, err);
}

#ifndef ENGSIM_WITHOUT_SAVEAS
ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSSaveAs(const char* project, const char* picture, const char* newPicture,
                                              ApiErrorRecord* err)
{
    Call call("PDLCSSaveAs", err, picture);
    return call.Finish(engsim::SaveAs(call, project, picture, newPicture, err), project, picture, newPicture, err);
}
#endif

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSEnumObjList(const char* project, const char* picture,
                                                   ENGSIM_ENUM_CALLBACK callback, void* user, ApiErrorRecord* err)
{
    Call call("PDLCSEnumObjList", err, picture);
    return call.Finish(engsim::EnumObjList(call, project, picture, callback, user, err), project, picture, callback,
                       Named{user, "user"}, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSEnumProperty(const char* project, const char* picture, const char* object,
                                                    ENGSIM_ENUM_CALLBACK callback, void* user, ApiErrorRecord* err)
{
    Call call("PDLCSEnumProperty", err, picture, object);
    return call.Finish(engsim::EnumProperties(call, project, picture, object, callback, user, err), project, picture,
                       object, callback, Named{user, "user"}, err);
}

// The flags are accepted and not interpreted: every property is enumerated.
ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSEnumPropertyEx(const char* project, const char* picture, const char* object,
                                                      ENGSIM_ENUM_CALLBACK callback, void* user, uint32_t flags,
                                                      ApiErrorRecord* err)
{
    Call call("PDLCSEnumPropertyEx", err, picture, object);
    return call.Finish(engsim::EnumProperties(call, project, picture, object, callback, user, err), project, picture,
                       object, callback, Named{user, "user"}, flags, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSGetLink(const char* project, const char* picture, const char* object,
                                               const char* property, LinkRecord* link, ApiErrorRecord* err)
{
    Call call("PDLCSGetLink", err, picture, object, property);
    return call.Finish(engsim::GetLink(call, project, picture, object, property, link, err), project, picture, object,
                       property, Named{link, "link"}, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL PDLCSSetLink(const char* project, const char* picture, const char* object,
                                               const char* property, const LinkRecord* link, ApiErrorRecord* err)
{
    Call call("PDLCSSetLink", err, picture, object, property);
    return call.Finish(engsim::SetLink(call, project, picture, object, property, link, err), project, picture, object,
                       property, link, err);
}
