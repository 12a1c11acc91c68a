// File search: the entries of one folder whose names match a wildcard.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/afxwin.h"
#include "temporaryfolder.h"

namespace {

// Whether a backslash separates folders here, as on Windows.
bool BackslashSeparates()
{
    // Asks the framework itself instead of testing for a platform, so the expectations follow the
    // rule that the search works by.
    return AfxFindLastFolderSeparator("a\\b") != std::string::npos;
}

// An entry as the tests compare it. The order goes by name alone, which is enough within one
// folder, but equality takes in the directory flag too, so a file reported as a folder makes two
// sets differ.
struct Found {
    std::string name;
    bool directory;
    bool operator<(const Found& other) const { return name < other.name; }
    bool operator==(const Found&) const = default;
};

// The usual way round: FindFile, then FindNextFile before each entry.
std::set<Found> FindAll(const std::string& pattern, bool* foundAny)
{
    std::set<Found> found;
    CFileFind finder;
    BOOL more = *foundAny = finder.FindFile(pattern.c_str());
    while (more) {
        // FindFile only gets the search ready; this call makes the next entry current and tells
        // whether another one follows. The entry must therefore be read even after FALSE: with a
        // single match the loop runs once, and that one call already returns FALSE.
        more = finder.FindNextFile();
        if (!finder.IsDots()) found.insert({finder.GetFileName().str(), bool(finder.IsDirectory())});
    }
    finder.Close();
    return found;
}

}  // namespace

TEST(CFileFind, ListsMatchingEntriesOfOneFolderIgnoringCase)
{
    const TemporaryFolder temp;
    const std::filesystem::path root = temp.path();
    // Where a backslash separates, the last name makes a folder "slash" within "back"; elsewhere
    // it makes one folder called "back\slash".
    for (const char* file : {"One.PDL", "two.pdl", "Three.Pdl", "four.txt", "GraCS/five.PDL", "back\\slash/six.PDL"}) {
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "x";
    }
    // A folder whose name matches counts as a match like a file.
    std::filesystem::create_directory(root / "Folder.PDL");
    const std::string folder = root.string();

    struct Case {
        std::string pattern;
        std::set<Found> expected;
    };
    // "GraCS/five.PDL" is not among them, because the search does not go down into folders.
    const std::set<Found> pictures = {
        {"Folder.PDL", true}, {"One.PDL", false}, {"Three.Pdl", false}, {"two.pdl", false}};
    std::vector<Case> cases = {
        {folder + "/*.PDL", pictures},
        {folder + "/back\\slash/*.PDL", {{"six.PDL", false}}},
        {folder + "/t??.PDL", {{"two.pdl", false}}},
        {folder + "/gracs", {{"GraCS", true}}},
        {folder + "/*.xyz", {}},
        {folder + "/missing/*.PDL", {}},
    };
    if (BackslashSeparates()) {
        cases.push_back({folder + "\\*.pdl", pictures});
        cases.push_back({folder + "/back\\*", {{"slash", true}}});
    } else {
        // Only '/' separates folders: a backslash is part of a name.
        cases.push_back({folder + "\\*.pdl", {}});
        cases.push_back({folder + "/back\\*", {{"back\\slash", true}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        bool foundAny = false;
        EXPECT_EQ(FindAll(c.pattern, &foundAny), c.expected);
        // FindFile has to say at once whether anything matches, since callers enter the loop on
        // its word.
        EXPECT_EQ(foundAny, !c.expected.empty());
    }
}

TEST(CFileFind, ReportsTheDotsOfAFolder)
{
    const TemporaryFolder temp;
    CFileFind finder;
    BOOL more = finder.FindFile((temp.path() + "/*").c_str());
    int dots = 0;
    while (more) {
        more = finder.FindNextFile();
        // Adds 1 only for an entry that is both; the folder is empty, so "." and ".." are all
        // there is to count.
        dots += finder.IsDots() && finder.IsDirectory();
    }
    EXPECT_EQ(dots, 2);
}

// A path longer than the system takes at once is searched all the same; a
// failure says why.
TEST(CFileFind, SearchesFoldersOfAnyPathLengthAndSaysWhyItFails)
{
    const TemporaryFolder temp;
    // The working folder belongs to the whole process, so it has to be put back for the other
    // tests.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    const std::string name(200, 'd');
    std::string deep = temp.path();
    int levels = 0;
    // Each level adds 201 characters: from a start of 20 it takes 30 levels to reach 6050. The
    // single names stay within the usual limit of 255, so only the whole path is too long.
    for (; deep.size() < 6000; ++levels) {  // made step by step: the system takes no such path whole
        std::filesystem::create_directory(name);
        std::filesystem::current_path(name);
        deep += "/" + name;
    }
    std::ofstream("Deep.PDL") << "x";
    // Back before the search starts, so that it has to manage with the full path.
    std::filesystem::current_path(previous);
    // Taken down the same way, from the deep end.
    struct Cleanup {
        // Copies, because a local struct cannot reach the variables of the function around it. The
        // object is declared after the temporary folder and so destroyed before it, which leaves
        // that folder without the deep tree when its own turn comes.
        std::string top, name;
        int levels;
        ~Cleanup()
        {
            const std::filesystem::path back = std::filesystem::current_path();
            std::filesystem::current_path(top);
            for (int i = 0; i < levels; ++i) std::filesystem::current_path(name);
            std::filesystem::remove("Deep.PDL");
            // A folder can be removed only when it is empty, so the way leads upwards: step out,
            // remove the folder just left, and the next one up is empty in turn.
            for (int i = 0; i < levels; ++i) {
                std::filesystem::current_path("..");
                std::filesystem::remove(name);
            }
            std::filesystem::current_path(back);
        }
    } cleanup{temp.path(), name, levels};

    bool foundAny = false;
    EXPECT_EQ(FindAll(deep + "/*.PDL", &foundAny), (std::set<Found>{{"Deep.PDL", false}}));
    EXPECT_TRUE(foundAny);

    // A folder that exists but holds no match gives "file not found"; a missing folder, or a file
    // in a folder's place, gives "path not found"; a single name of 300 characters is too long in
    // itself.
    const struct {
        std::string pattern;
        DWORD error;
    } failures[] = {
        {deep + "/*.xyz", ERROR_FILE_NOT_FOUND},
        {deep + "/missing/*.PDL", ERROR_PATH_NOT_FOUND},
        {deep + "/Deep.PDL/*", ERROR_PATH_NOT_FOUND},
        {temp.path() + "/" + std::string(300, 'n') + "/*.PDL", ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& f : failures) {
        // Only the tail, as the patterns run to thousands of characters; each is longer than 20,
        // so the subtraction cannot wrap round.
        SCOPED_TRACE(f.pattern.substr(f.pattern.size() - 20));
        CFileFind finder;
        // Clears what the previous case left behind: two cases in a row expect the same code, and
        // the second would otherwise pass on the old value.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(finder.FindFile(f.pattern.c_str()));
        EXPECT_EQ(GetLastError(), f.error);
    }
}
