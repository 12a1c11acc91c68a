// A folder held open, so that its files are reached by their own names
// whatever the length of the folder's path, and the name under which SQLite
// opens such a file. The operating system's side lives in folder_posix.cpp;
// another system slots in with a file of its own behind this header.
#pragma once

#include <string>
#include <string_view>

namespace engsim {

// "a/b/C.PDL" -> "a/b" and "C.PDL"; a bare name lies in ".". Each system
// splits at its own separators.
void SplitPath(const std::string& path, std::string* folder, std::string* name);

struct FileInfo {
    bool regular = false;        // not a folder or a special file
    bool ownerWritable = false;  // the mode grants the owner write permission
};

class Folder {
public:
    Folder() = default;
    ~Folder() { Close(); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // 0 or the system's error number.
    int Open(const std::string& path);
    void Close();
    bool isOpen() const { return fd_ >= 0; }

    int Stat(const std::string& name, FileInfo* info) const;
    bool MayWrite(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void Remove(const std::string& name) const;

    // The file name and the VFS to give sqlite3_open_v2 (and VACUUM INTO) for
    // a file of this folder. Valid while the folder stays open.
    std::string SqlitePath(std::string_view name) const;
    static const char* SqliteVfs();

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace engsim
