// File search: the entries of one folder whose names match a wildcard.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "framework/afxwin.h"

namespace {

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
        more = finder.FindNextFile();
        if (!finder.IsDots())
            found.insert({finder.GetFileName().str(), bool(finder.IsDirectory())});
    }
    finder.Close();
    return found;
}

}  // namespace

TEST(CFileFind, ListsMatchingEntriesOfOneFolderIgnoringCase)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::filesystem::path root = temp.path().toStdString();
    for (const char* file : {"One.PDL", "two.pdl", "Three.Pdl", "four.txt", "GraCS/five.PDL"}) {
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "x";
    }
    std::filesystem::create_directory(root / "Folder.PDL");
    const std::string folder = root.string();

    struct Case {
        std::string pattern;
        std::set<Found> expected;
    };
    const std::set<Found> pictures = {
        {"Folder.PDL", true}, {"One.PDL", false}, {"Three.Pdl", false}, {"two.pdl", false}};
    const Case cases[] = {
        {folder + "/*.PDL", pictures},
        {folder + "\\*.pdl", pictures},
        {folder + "/t??.PDL", {{"two.pdl", false}}},
        {folder + "/gracs", {{"GraCS", true}}},
        {folder + "/*.xyz", {}},
        {folder + "/missing/*.PDL", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        bool foundAny = false;
        EXPECT_EQ(FindAll(c.pattern, &foundAny), c.expected);
        EXPECT_EQ(foundAny, !c.expected.empty());
    }
}

TEST(CFileFind, ReportsTheDotsOfAFolder)
{
    QTemporaryDir temp;
    CFileFind finder;
    BOOL more = finder.FindFile((temp.path() + "/*").toStdString().c_str());
    int dots = 0;
    while (more) {
        more = finder.FindNextFile();
        dots += finder.IsDots() && finder.IsDirectory();
    }
    EXPECT_EQ(dots, 2);
}
