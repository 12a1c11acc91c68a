// What a Windows engineering workstation brings: drive letters and
// backslashes, a picture folder in another letter case, names in the ANSI
// code page, pictures held by other programs, and long paths.
#ifdef _WIN32

#include <filesystem>

#include "engsim/tool/project_text.h"
#include "tests/engsim/support.h"

namespace engsim_test {
namespace {

// Names as a listing of the folder gives them (FindFirstFileA).
std::vector<std::string> ListedNames(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

TEST_F(EngsimTest, ProjectPathWithDriveLetterAndBackslashes)
{
    MakeProject(kProjectText);
    ASSERT_EQ(project.substr(1, 2), ":\\") << project;
    ASSERT_EQ(project.find('/'), std::string::npos) << project;
    Connect();
    Open("Boiler.PDL");
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 4, "Boiler/Speed"});
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 4, "Boiler/Speed"}));
    ApiErrorRecord err{};
    EXPECT_TRUE(api->PDLCSSave(project.c_str(), "Boiler.PDL", &err)) << err.text;
}

TEST_F(EngsimTest, PictureFolderAndNamesInAnyLetterCase)
{
    MakeProject(kProjectText);
    ASSERT_TRUE(MoveFileA(pictures.c_str(), (pictures + ".x").c_str()));
    ASSERT_TRUE(MoveFileA((pictures + ".x").c_str(), NativePath(folder + "/project/GRACS").c_str()));
    Connect();
    Open("boiler.pdl");
    EXPECT_EQ(GetLink("boiler.pdl", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
}

TEST_F(EngsimTest, AnsiNamesGoThroughUnchanged)
{
    // "Kessel_ä.PDL" in the ANSI code page of western Europe (1252).
    ASSERT_EQ(GetACP(), 1252u);
    const char picture[] = "Kessel_\xE4.PDL";
    MakeProject(std::string("project \"P.mcp\"\npicture \"") + picture +
                "\"\n  object \"Pumpe_\xC4\"\n    property \"Drehzahl\" type 1 cycle 2 tag \"T\\xE4g\"\n");
    // "*.PDL" would also match the journal files beside an open picture (their
    // short names end in .PDL), so the exact name is looked up.
    EXPECT_EQ(ListedNames(pictures + "\\Kessel_?.PDL"), std::vector<std::string>{picture});
    Connect();
    Open(picture);
    EXPECT_EQ(Objects(picture), std::vector<std::string>{"Pumpe_\xC4"});
    SetLink(picture, "Pumpe_\xC4", "Drehzahl", {1, 4, "T\xE4g"});
    EXPECT_EQ(GetLink(picture, "Pumpe_\xC4", "Drehzahl"), (Link{1, 4, "T\xE4g"}));
    EXPECT_EQ(ListedNames(pictures + "\\Kessel_?.PDL"), std::vector<std::string>{picture});
}

TEST_F(EngsimTest, ReadOnlyAttributeKeepsThePictureFromBeingWritten)
{
    MakeProject(kProjectText);
    const std::string file = pictures + "\\Boiler.PDL";
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
    LinkRecord link = MakeLinkRecord({1, 4, "X"});
    ApiErrorRecord err{};
    EXPECT_TRUE(Failed(api->PDLCSSetLink(project.c_str(), "Boiler.PDL", "Pump1", "Speed", &link, &err), err,
                       ENGSIM_E_READ_ONLY, "read-only"));
}

// Another program that opened the picture without sharing it, as an editor
// or a backup program may.
TEST_F(EngsimTest, PictureOpenInAnotherProgramIsBusy)
{
    MakeProject(kProjectText);
    const std::string file = pictures + "\\Boiler.PDL";
    HANDLE other = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    Connect();
    ApiErrorRecord err{};
    EXPECT_TRUE(Failed(api->PDLCSOpenEx(project.c_str(), "Boiler.PDL", 0, &err), err, ENGSIM_E_BUSY,
                       "open in another program"));
    EXPECT_EQ(err.E2, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    CloseHandle(other);
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
}

TEST_F(EngsimTest, PictureNameWithAColonIsRefused)
{
    MakeProject(kProjectText);
    Connect();
    ApiErrorRecord err{};
    for (const char* picture : {"Boiler.PDL:Stream.PDL", "C:Boiler.PDL"}) {
        SCOPED_TRACE(picture);
        err = {};
        EXPECT_TRUE(Failed(api->PDLCSOpenEx(project.c_str(), picture, 0, &err), err, ENGSIM_E_ARGUMENT, "colon"));
    }
}

// A project deeper than the classic limit of 260 characters.
TEST_F(EngsimTest, ProjectBeyondTheClassicPathLimit)
{
    MakeProject(kProjectText);
    std::wstring deep = L"\\\\?\\" + std::filesystem::path(folder).wstring();
    std::string deepAnsi = folder;
    while (deepAnsi.size() < 300) {
        deep += L"\\Long folder name of the plant";
        deepAnsi += "\\Long folder name of the plant";
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
    }
    const std::wstring source = L"\\\\?\\" + std::filesystem::path(folder + "\\project").wstring();
    ASSERT_TRUE(MoveFileW(source.c_str(), (deep + L"\\project").c_str())) << GetLastError();
    project = deepAnsi + "\\project\\P.mcp";
    ASSERT_GT(project.size(), 300u);
    SetVariable("ENGSIM_PROJECTS", project);

    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(Objects("Boiler.PDL").size(), 3u);
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 4, "Boiler/Speed"});
    ApiErrorRecord err{};
    EXPECT_TRUE(api->PDLCSSave(project.c_str(), "Boiler.PDL", &err)) << err.text;
    EXPECT_TRUE(api->PDLCSSaveAs(project.c_str(), "Boiler.PDL", "Copy.PDL", &err)) << err.text;
    Open("Copy.PDL");
    EXPECT_EQ(GetLink("Copy.PDL", "Pump1", "Speed"), (Link{1, 4, "Boiler/Speed"}));
    err = {};
    EXPECT_TRUE(Failed(api->PDLCSOpenEx(project.c_str(), "Missing.PDL", 0, &err), err, ENGSIM_E_NOT_FOUND,
                       "no such picture file"));

    // The tool's dump reaches it as the libraries do, in either form of the path.
    for (const std::string& path : {project, "\\\\?\\" + project}) {
        SCOPED_TRACE(path);
        std::string error;
        const std::string dumped = engsim::DumpProject(path, "", &error);
        EXPECT_NE(dumped.find("picture \"Copy.PDL\"\n"), std::string::npos) << error;
        EXPECT_NE(dumped.find("property \"Speed\" type 1 cycle 4 tag \"Boiler/Speed\""), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace engsim_test

#endif
