/*
 * Creates folders, writes new files and reads whole files through descriptors, and reports
 * failures as a text with the quoted path and the system's reason. The functions return false on
 * failure; error may be null where the caller wants no text.
 */
#include "engsim/tool/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engsim/src/platform.h"
#include "engsim/src/text.h"

namespace engsim {

bool MakeFolders(const std::string& path, std::string* error)
{
    const char* separators = platform::kPathSeparators;
    // A drive ("C:\") or the root is there already.
    size_t first = path.size() > 2 && path[1] == ':' ? 3 : 1;
    // Creates each prefix in turn, parents first: "a/b/c" makes "a", "a/b" and "a/b/c". The last
    // round has slash at npos, which takes the whole path.
    for (size_t slash = path.find_first_of(separators, first);; slash = path.find_first_of(separators, slash + 1)) {
        std::string part = path.substr(0, slash);
        // EEXIST alone is not enough, since a plain file may bear that name.
        if (platform::MakeFolder(part) != 0 && !(errno == EEXIST && platform::IsFolder(part))) {
            if (error) *error = "cannot create the folder " + Quoted(part) + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

namespace {

// In pieces, as write takes an unsigned int count on Windows.
bool WriteAll(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        const auto piece = static_cast<unsigned int>(std::min<size_t>(content.size() - done, size_t{1} << 30));
        const auto written = write(fd, content.data() + done, piece);
        // write may take less than asked, so the loop goes on from done; a result of 0 counts as
        // failure, or the loop might not end.
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool WriteNewFile(const std::string& path, const std::string& content, std::string* error)
{
    // O_EXCL makes the test for an existing file and its creation one step, so a file that appears
    // in between is not overwritten.
    int fd = platform::OpenFile(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        if (error) *error = "cannot create " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    bool written = WriteAll(fd, content);
    // Saved because close may change errno before the message is built.
    int writeErrno = errno;
    close(fd);
    if (!written && error) *error = "cannot write " + Quoted(path) + ": " + std::strerror(writeErrno);
    return written;
}

// Appends to *content without clearing it, and what was read before an error stays there.
bool ReadFile(const std::string& path, std::string* content, std::string* error)
{
    int fd = platform::OpenFile(path, O_RDONLY);
    if (fd < 0) {
        if (error) *error = "cannot read " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) content->append(buffer, static_cast<size_t>(got));
    int readErrno = errno;
    close(fd);
    if (got < 0 && error) *error = "cannot read " + Quoted(path) + ": " + std::strerror(readErrno);
    // The loop ends with 0 at the end of the file and with -1 on an error.
    return got == 0;
}

bool Exists(const std::string& path)
{
    return platform::Exists(path);
}

}  // namespace engsim
