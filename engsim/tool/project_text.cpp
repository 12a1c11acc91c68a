/*
 * Turns a project folder into text and back. For loading, the whole text is first read line by
 * line into a Project in memory, where an object line attaches to the latest picture and a
 * property line to its latest object; only then are folders, pictures and files written, with the
 * project file last. Dumping collects and sorts the paths below the picture folder and appends one
 * block for each, finding out from the file itself whether it is a picture. Failures travel up as
 * false or an empty text, with the reason in *error.
 */
#include "engsim/tool/project_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engsim/include/engsim_errors.h"
#include "engsim/src/platform.h"
#include "engsim/src/store.h"
#include "engsim/src/text.h"
#include "engsim/tool/files.h"

namespace engsim {
namespace {

const char kPictureFolder[] = "GraCS";
const char kProjectFileContent[] = "engsim project\n";

// The kind decides which members count: objects for a picture, content for a file, neither for a
// folder.
struct Entry {
    enum Kind { kFolder, kPicture, kFile } kind;
    std::string path;  // below GraCS, '/' between folders
    std::vector<ObjectData> objects;
    std::string content;
};

// An empty name means that no project line has been read yet; ParseLine and Parse both test it
// that way. The entries keep the order of the text.
struct Project {
    std::string name;
    std::vector<Entry> entries;
};

// Returns false so that a caller can report and fail in one statement. error may be null, as it is
// by default in DumpProject.
bool SetError(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
    return false;
}

// One line of project text, read a token at a time.
class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    bool AtEnd()
    {
        SkipBlanks();
        return pos_ >= line_.size();
    }

    // A word also ends at a double quote, so tag"X" reads the same as tag "X". At the end of the
    // line or right before a quote the result is empty and only blanks were consumed, so a caller
    // that loops must treat an empty word as an error.
    std::string Word()
    {
        SkipBlanks();
        size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t' && line_[pos_] != '"') ++pos_;
        return std::string(line_.substr(start, pos_ - start));
    }

    bool Text(const char* what, std::string* text, std::string* error, bool allowNul = false)
    {
        SkipBlanks();
        if (pos_ >= line_.size() || line_[pos_] != '"')
            return SetError(error, std::string("expected ") + what + " in double quotes");
        std::string why;
        if (!ParseQuoted(line_, &pos_, text, &why, allowNul)) return SetError(error, what + std::string(": ") + why);
        return true;
    }

    bool Number(const char* what, int32_t* number, std::string* error)
    {
        std::string word = Word();
        char* end = nullptr;
        errno = 0;
        // An empty word skips strtol and leaves end null; the next condition tests word.empty()
        // first so that *end is not read then. The explicit limits matter where long has 64 bits;
        // where it has 32, errno catches the overflow.
        long value = word.empty() ? 0 : std::strtol(word.c_str(), &end, 10);
        if (word.empty() || *end || errno || value < INT32_MIN || value > INT32_MAX)
            return SetError(error, std::string("expected a whole number (32 bits) for ") + what);
        *number = static_cast<int32_t>(value);
        return true;
    }

private:
    void SkipBlanks()
    {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    }

    std::string_view line_;
    size_t pos_ = 0;
};

bool ValidPath(std::string_view path)
{
    // The test of back() is needed for "a/": the loop would take "a", be left with an empty rest
    // and accept it. "a//b" fails inside the loop, where the second round finds an empty part
    // before the slash.
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return true;
}

bool ParseProperty(LineReader& line, PropertyData* property, std::string* error)
{
    if (!line.Text("a property name", &property->name, error)) return false;
    // The fields may come in any order, and one left out keeps the value the property started
    // with. A quoted text where a field name belongs gives an empty word and ends in the last
    // branch, so the loop cannot stall.
    while (!line.AtEnd()) {
        std::string field = line.Word();
        if (field == "type") {
            if (!line.Number("type", &property->linkType, error)) return false;
        } else if (field == "cycle") {
            if (!line.Number("cycle", &property->updateCycle, error)) return false;
        } else if (field == "tag") {
            if (!line.Text("a tag name", &property->tagName, error)) return false;
            if (property->tagName.size() >= ENGSIM_TAG_NAME_SIZE)
                return SetError(error, "the tag name has " + std::to_string(property->tagName.size()) +
                                           " bytes, a link record holds " + std::to_string(ENGSIM_TAG_NAME_SIZE - 1) +
                                           " at most");
        } else if (field == "value") {
            if (!line.Text("a value", &property->value, error)) return false;
        } else {
            return SetError(error, "unknown property field \"" + field + "\" (type, cycle, tag, value)");
        }
    }
    return true;
}

bool ParseLine(std::string_view text, Project* project, std::string* error)
{
    LineReader line(text);
    if (line.AtEnd()) return true;
    std::string keyword = line.Word();
    if (keyword.empty()) return SetError(error, "expected a keyword at the start of the line");
    if (keyword[0] == '#') return true;
    if (keyword != "project" && project->name.empty())
        return SetError(error, "the text must begin with: project \"<Name>.mcp\"");

    if (keyword == "project") {
        if (!project->name.empty()) return SetError(error, "a second project line");
        if (!line.Text("the project file name", &project->name, error)) return false;
        // An empty name must be refused here, since to later lines it would look as if no project
        // line had come.
        if (project->name.empty() || project->name.find('/') != std::string::npos || project->name == "." ||
            project->name == "..")
            return SetError(error, "the project file name must be a plain file name");
    } else if (keyword == "folder" || keyword == "picture" || keyword == "file") {
        Entry entry{keyword == "folder"    ? Entry::kFolder
                    : keyword == "picture" ? Entry::kPicture
                                           : Entry::kFile,
                    {},
                    {},
                    {}};
        if (!line.Text("a path below GraCS", &entry.path, error)) return false;
        if (!ValidPath(entry.path))
            return SetError(error, "bad path " + Quoted(entry.path) + " (relative to GraCS, no \".\" or \"..\")");
        if (entry.kind == Entry::kFile && !line.Text("the file's content", &entry.content, error, true)) return false;
        project->entries.push_back(std::move(entry));
    } else if (keyword == "object") {
        // Only the last entry counts, so a folder or file line after a picture closes that picture
        // to further objects.
        if (project->entries.empty() || project->entries.back().kind != Entry::kPicture)
            return SetError(error, "an object must follow a picture line");
        ObjectData object;
        if (!line.Text("an object name", &object.name, error)) return false;
        project->entries.back().objects.push_back(std::move(object));
    } else if (keyword == "property") {
        if (project->entries.empty() || project->entries.back().kind != Entry::kPicture ||
            project->entries.back().objects.empty())
            return SetError(error, "a property must follow an object line");
        PropertyData property;
        if (!ParseProperty(line, &property, error)) return false;
        project->entries.back().objects.back().properties.push_back(std::move(property));
    } else {
        return SetError(error, "unknown line \"" + keyword + "\" (project, folder, picture, object, property, file)");
    }
    if (!line.AtEnd()) return SetError(error, "unexpected text at the end of the line");
    return true;
}

bool Parse(const std::string& text, Project* project, std::string* error)
{
    size_t start = 0;
    // For "a\n" (size 2) the lines are "a" at 0 and an empty one at 2; then start becomes 3 and
    // the loop ends. A last line without a line break is read too, and an empty text gets as far
    // as the missing project line.
    for (int number = 1; start <= text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        // Lets texts with CR LF line ends load: LineReader skips only spaces and tabs, so a CR
        // left in place would count as text at the end of the line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string why;
        if (!ParseLine(line, project, &why)) return SetError(error, "line " + std::to_string(number) + ": " + why);
        start = end + 1;
    }
    if (project->name.empty()) return SetError(error, "no project line");
    return true;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// These are the endings SQLite gives to the files it keeps beside a database. The name must be
// longer than the ending, so a file named just "-wal" is still listed.
bool IsJournal(std::string_view name)
{
    for (std::string_view suffix : {"-wal", "-shm", "-journal"})
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) return true;
    return false;
}

void ListFolder(const std::string& root, const std::string& below, std::vector<std::string>* paths)
{
    std::vector<std::string> names;
    // A folder whose names cannot be listed adds nothing and reports nothing, so a project without
    // GraCS dumps as its project line alone.
    if (!platform::ListNames(below.empty() ? root : root + "/" + below, &names)) return;
    for (const std::string& name : names) {
        if (IsJournal(name)) continue;
        std::string path = below.empty() ? name : below + "/" + name;
        paths->push_back(path);
        struct stat info;  // a linked folder is listed, not entered: links may loop
        if (platform::StatNoFollow(root + "/" + path, &info) == 0 && S_ISDIR(info.st_mode))
            ListFolder(root, path, paths);
    }
}

void AppendPicture(std::string& out, const std::string& path, const std::vector<ObjectData>& objects)
{
    out += "\npicture " + Quoted(path) + "\n";
    for (const ObjectData& object : objects) {
        out += "  object " + Quoted(object.name) + "\n";
        for (const PropertyData& property : object.properties) {
            out += "    property " + Quoted(property.name);
            // The three link fields are written together as soon as one is set: link type 2 with
            // cycle 0 and tag "T" gives type 2 cycle 0 tag "T". A property with none of them and
            // no value is written as its name only.
            if (property.linkType != 0 || property.updateCycle != 0 || !property.tagName.empty())
                out += " type " + std::to_string(property.linkType) + " cycle " + std::to_string(property.updateCycle) +
                       " tag " + Quoted(property.tagName);
            if (!property.value.empty()) out += " value " + Quoted(property.value);
            out += "\n";
        }
    }
}

bool AppendEntry(std::string& out, const std::string& root, const std::string& path, std::string* error)
{
    std::string full = root + "/" + path;
    struct stat info;
    if (platform::Stat(full, &info) != 0)
        return SetError(error, "cannot read " + Quoted(full) + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) {
        out += "\nfolder " + Quoted(path) + "\n";
        return true;
    }
    Failure failure;
    std::vector<ObjectData> objects;
    auto picture = Picture::Open(full, true, &failure);
    if (picture && picture->ReadAll(&objects, &failure)) {
        AppendPicture(out, path, objects);
        return true;
    }
    // Only the answer that this is no picture leads on to a file line. Any other failure stops the
    // dump, so a picture that cannot be read is not passed off as plain file content.
    if (failure.cls != ENGSIM_E_NOT_PICTURE)
        return SetError(error, "cannot read the picture " + Quoted(full) + ": " + failure.cause);
    std::string content;
    if (!ReadFile(full, &content, error)) return false;
    out += "\nfile " + Quoted(path) + " " + Quoted(content) + "\n";
    return true;
}

}  // namespace

bool LoadProjectText(const std::string& text, const std::string& folder, std::string* error)
{
    Project project;
    // The whole text is parsed before the disk is touched, so a mistake in its last line leaves no
    // folder behind.
    if (!Parse(text, &project, error)) return false;
    std::string projectFile = folder + "/" + project.name;
    if (Exists(projectFile)) return SetError(error, Quoted(projectFile) + " exists already");
    std::string root = folder + "/" + kPictureFolder;
    if (!MakeFolders(root, error)) return false;
    for (const Entry& entry : project.entries) {
        std::string path = root + "/" + entry.path;
        // A picture or file brings its own parent folders, so "sub/X.PDL" needs no folder line
        // before it. The dump of a single picture has none, and still loads.
        if (!MakeFolders(entry.kind == Entry::kFolder ? path : FolderOf(path), error)) return false;
        if (entry.kind == Entry::kPicture) {
            Failure failure;
            if (!WritePicture(path, entry.objects, &failure))
                return SetError(error, "picture " + Quoted(entry.path) + ": " + failure.cause);
        } else if (entry.kind == Entry::kFile && !WriteNewFile(path, entry.content, error)) {
            return false;
        }
    }
    // The project file comes last: while it is missing the project is not complete.
    return WriteNewFile(projectFile, kProjectFileContent, error);
}

std::string DumpProject(const std::string& projectFile, const std::string& picture, std::string* error)
{
    struct stat info;
    if (platform::Stat(projectFile, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetError(error, "no such project file: " + Quoted(projectFile));
        return {};
    }
    size_t slash = platform::LastSeparator(projectFile);
    std::string root = platform::FolderOf(projectFile) + "/" + kPictureFolder;
    std::string out =
        "project " + Quoted(slash == std::string::npos ? projectFile : projectFile.substr(slash + 1)) + "\n";

    std::vector<std::string> paths;
    if (picture.empty()) {
        ListFolder(root, "", &paths);
        // Sorting makes the text independent of the order in which the system lists names. A
        // folder comes before what is in it, since "a" sorts before "a/b".
        std::sort(paths.begin(), paths.end());
    } else if (ValidPath(picture)) {
        paths.push_back(picture);
    } else {
        SetError(error, "bad picture name " + Quoted(picture));
        return {};
    }
    // One entry that fails discards the text gathered so far, because callers take a text that is
    // not empty for a complete dump.
    for (const std::string& path : paths)
        if (!AppendEntry(out, root, path, error)) return {};
    return out;
}

}  // namespace engsim
