// Folders on Linux: held by a descriptor, files reached relative to it.
// SQLite refuses paths of more than about 500 bytes and the system those of
// more than PATH_MAX, so SQLite is given "/proc/self/fd/<folder>/<name>",
// which is short whatever the folder's own path.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engsim/src/folder.h"

namespace engsim {
namespace {

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // needs no read permission on the folder
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

constexpr char kFdPrefix[] = "/proc/self/fd/";

sqlite3_vfs* baseVfs = nullptr;  // SQLite's default, which does all the rest

// A path too long for the system is opened one folder at a time.
int OpenStepwise(const std::string& path)
{
    int fd = open(path.empty() || path[0] != '/' ? "." : "/", kFolderFlags);
    size_t start = 0;
    while (fd >= 0 && start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) {
            int next = openat(fd, path.substr(start, slash - start).c_str(), kFolderFlags);
            int error = errno;
            close(fd);
            fd = next;
            errno = error;
        }
        start = slash + 1;
    }
    return fd;
}

// SQLite's own VFS with one change: a name below /proc/self/fd/ is taken as
// it is. SQLite would follow the folder's link back to its long path.
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    if (std::strncmp(name, kFdPrefix, sizeof kFdPrefix - 1) != 0) return baseVfs->xFullPathname(vfs, name, size, out);
    size_t length = std::strlen(name);
    if (length >= static_cast<size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

class ShortPathVfs {
public:
    ShortPathVfs()
    {
        baseVfs = sqlite3_vfs_find(nullptr);
        if (!baseVfs) return;
        vfs_ = *baseVfs;
        // Each library registers its own: the name tells them apart.
        std::snprintf(name_, sizeof name_, "engsim-%p", static_cast<void*>(this));
        vfs_.zName = name_;
        vfs_.xFullPathname = FullPathname;
        registered_ = sqlite3_vfs_register(&vfs_, 0) == SQLITE_OK;
    }
    // Gone with the library that registered it, so that SQLite keeps no pointer into it.
    ~ShortPathVfs()
    {
        if (registered_) sqlite3_vfs_unregister(&vfs_);
    }
    ShortPathVfs(const ShortPathVfs&) = delete;
    ShortPathVfs& operator=(const ShortPathVfs&) = delete;

    const char* name() const { return registered_ ? name_ : nullptr; }

private:
    sqlite3_vfs vfs_{};
    char name_[40] = {};
    bool registered_ = false;
};

}  // namespace

void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    size_t slash = path.rfind('/');
    // Whole strings moved in: GCC 12 warns wrongly about assign() of a literal here.
    if (slash == std::string::npos) {
        *folder = std::string(".");
        *name = path;
        return;
    }
    *folder = path.substr(0, slash == 0 ? 1 : slash);  // "/C.PDL" lies in "/"
    *name = path.substr(slash + 1);
}

int Folder::Open(const std::string& path)
{
    Close();
    path_ = path;
    fd_ = open(path.c_str(), kFolderFlags);
    if (fd_ < 0 && errno == ENAMETOOLONG) fd_ = OpenStepwise(path);
    return fd_ < 0 ? errno : 0;
}

void Folder::Close()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

int Folder::Stat(const std::string& name, FileInfo* info) const
{
    struct stat status;
    if (fstatat(fd_, name.c_str(), &status, 0) != 0) return errno;
    info->regular = S_ISREG(status.st_mode);
    info->ownerWritable = (status.st_mode & S_IWUSR) != 0;
    return 0;
}

bool Folder::MayWrite(const std::string& name) const
{
    return faccessat(fd_, name.c_str(), W_OK, 0) == 0;
}

bool Folder::Exists(const std::string& name) const
{
    struct stat status;
    return fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void Folder::Remove(const std::string& name) const
{
    unlinkat(fd_, name.c_str(), 0);
}

std::string Folder::SqlitePath(std::string_view name) const
{
    // Without /proc (a bare container) only paths SQLite takes as they are work.
    static const bool viaDescriptor = access(kFdPrefix, X_OK) == 0;
    std::string path = viaDescriptor ? kFdPrefix + std::to_string(fd_) : path_;
    path += '/';
    path += name;
    return path;
}

const char* Folder::SqliteVfs()
{
    static ShortPathVfs vfs;
    return vfs.name();
}

}  // namespace engsim
