// Retune's start: the dialog as it opens, the connection, the ways it ends,
// the help key and the picture catalogue.
#include <filesystem>
#include <fstream>

#include "app/RetuneApp.h"
#include "rules/vocabulary.h"
#include "engsys/catalogue.h"
#include "tests/retune/fixture.h"

namespace fs = std::filesystem;

namespace {

// The names are chosen to trap the picture listing. Mixed letter case shows the sort order: by
// byte value "Tank.PDL" would come before "boiler.PDL", but the tests expect Alarms, boiler, Tank.
// The folder "Old.PDL" has a picture's name without being a file, "Archive/Feed.PDL" lies one
// level down, and "notes.txt" is another kind of file. None of these three may appear in the list.
const char* const kPlant = R"(
project "Plant.mcp"
picture "Tank.PDL"
  object "Level"
    property "Value" type 1 cycle 2 tag "Tank/Level"
picture "boiler.PDL"
picture "Alarms.pdl"
folder "Old.PDL"
folder "Archive"
picture "Archive/Feed.PDL"
file "notes.txt" "not a picture"
)";

using Texts = std::vector<std::string>;

// Gives the texts a drop-down list should hold, taken from the rules' own tables, so that the
// tests follow a change there. An id other than the scope or the property filter is taken for a
// cycle list, so a new kind of list needs its own branch here.
Texts ListTexts(int which)
{
    Texts texts;
    if (which == IDC_SCOPE)
        texts.assign(std::begin(kChangeScopeTexts), std::end(kChangeScopeTexts));
    else if (which == IDC_PROPERTY_FILTER)
        texts.assign(std::begin(kPropertyFilterTexts), std::end(kPropertyFilterTexts));
    else
        for (const UpdateCycleEntry& cycle : kUpdateCycles) texts.emplace_back(cycle.listText);
    return texts;
}

// Tells whether this process has the library file loaded at the moment. Pass the full path,
// because both ways of asking compare it with the place the library was loaded from.
bool IsMapped(const std::string& file)
{
#ifdef _WIN32
    // The module lookup wants backslashes, while the tests build their paths with forward ones.
    // GetModuleHandle adds no reference, so asking doesn't keep the library loaded.
    return GetModuleHandleA(fs::path(file).make_preferred().string().c_str()) != nullptr;
#endif
    // Each mapping line ends with the mapped file's path, so the end of the line is compared. The
    // length test comes first because the subtraction of the unsigned sizes would otherwise wrap
    // round for short lines.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0) return true;
    return false;
}

}  // namespace

using StartTest = RetuneTest;

TEST_F(StartTest, OpensWithThePathThePicturesAndTheDefaults)
{
    MakeProject(kPlant);
    Start();
    afxtest::Driver& ui = Ui();

    EXPECT_EQ(ui.Caption(), "Retune");
    EXPECT_EQ(ui.Text(IDC_PROJECT_PATH), m_projectFile);
    for (int id : {IDC_LINK_TYPE, IDC_CYCLE_TYPE, IDC_TAG_NAME}) EXPECT_EQ(ui.Text(id), "") << id;

    // Sorted without regard to letter case, with the folder "Old.PDL" and the picture inside
    // "Archive" left out.
    EXPECT_EQ(ui.Items(IDC_PICTURE), Texts({"Alarms.pdl", "boiler.PDL", "Tank.PDL"}));
    EXPECT_EQ(ui.CurrentRow(IDC_PICTURE), -1);
    EXPECT_TRUE(ui.Items(IDC_OBJECTS).empty());
    EXPECT_TRUE(ui.Items(IDC_PROPERTIES).empty());

    // The id serves twice: it selects the control to read and, in ListTexts, the table to compare
    // it with.
    for (int id : {IDC_FROM_CYCLE, IDC_TO_CYCLE, IDC_SCOPE, IDC_PROPERTY_FILTER})
        EXPECT_EQ(ui.Items(id), ListTexts(id)) << id;
    EXPECT_EQ(ui.Current(IDC_FROM_CYCLE), "500 ms");
    EXPECT_EQ(ui.Current(IDC_TO_CYCLE), "2 s");
    EXPECT_EQ(ui.Current(IDC_PROPERTY_FILTER), "Selected Property");
    EXPECT_EQ(ui.Current(IDC_SCOPE), "Object");

    EXPECT_FALSE(ui.IsEnabled(IDC_CHANGE));
    // Other tests start from this focus: the Tab rounds and the wheel test count on the object
    // list having it after Start.
    EXPECT_EQ(ui.FocusedId(), IDC_OBJECTS);
    EXPECT_EQ(afxtest::MessageBoxText(), "");

    // The connection, and not one handler's call.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           R"(DMConnectA("c:\\", 0, NULL, err))",
                           "DMEnumOpenedProjectsA(count, callback, NULL, err)",
                           "PDLCSGetOleAppPtr(0, err)",
                       }));
}

// A path wider than its field is shortened in the middle: its beginning and
// the file name stay in sight, the whole path is the field's tooltip.
TEST_F(StartTest, ALongProjectPathKeepsItsFileNameInSight)
{
    // The 200 letters make the path wider than its field, and "Unit" gives a short last folder
    // that may or may not survive the shortening.
    const std::string folder = "Plant" + std::string(200, 'x') + "/Unit";
    MakeProject(kPlant, folder);
    Start();
    const std::string shown = Ui().ShownText(IDC_PROJECT_PATH);
    // One character, not three full stops. In UTF-8 it takes several bytes, so it is searched for
    // and joined as a string.
    const std::string ellipsis = "\u2026";
    auto endsWith = [&](const std::string& end) {
        return shown.size() >= end.size() && shown.compare(shown.size() - end.size(), end.size(), end) == 0;
    };
    // Where the cut falls depends on the width of the text, so two endings are right: the last
    // folder kept whole, or the ellipsis directly before the separator and the file name.
    EXPECT_TRUE(endsWith("/Unit/Plant.mcp") || endsWith(ellipsis + "/Plant.mcp")) << shown;
    EXPECT_NE(shown.find(ellipsis), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(0, 5), m_projectFile.substr(0, 5)) << shown;
    EXPECT_TRUE(Ui().ShownTextFits(IDC_PROJECT_PATH)) << shown;
    EXPECT_EQ(Ui().ToolTip(IDC_PROJECT_PATH), m_projectFile);
    // UpdateData(TRUE) reads the controls back into the dialog's members. The shortened text must
    // not come back this way: the member would then hold a path with an ellipsis in it, which
    // names no file.
    Dialog().UpdateData(TRUE);
    EXPECT_EQ(Dialog().m_strProjectPath.str(), m_projectFile);
    EXPECT_EQ(Ui().Text(IDC_PROJECT_PATH), m_projectFile);
    EXPECT_EQ(Ui().Items(IDC_PICTURE), Texts({"Alarms.pdl", "boiler.PDL", "Tank.PDL"}));
}

TEST_F(StartTest, TheLastOpenProjectIsTheOneShown)
{
    const std::string a = MakeProject(kPlant, "A");
    const std::string b = MakeProject(R"(project "B.mcp")", "B");
    // MakeProject leaves its own project as the one open, so after two calls that would be B
    // alone. Both are listed here, in this order, after the calls; setting the variable earlier
    // would be undone by them.
    SetVariable("ENGSIM_PROJECTS", a + kListSeparator + b);
    Start();
    EXPECT_EQ(Ui().Text(IDC_PROJECT_PATH), b);
    EXPECT_TRUE(Ui().Items(IDC_PICTURE).empty());  // B has no pictures
}

// Each way the connection can end, what it leaves loaded, and what the user is told.
struct ConnectCase {
    // Becomes part of the test's name through CaseName, so it must be unique and use just letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // Words that UseLibraries looks for, such as "dmclient.dll pdlcsapi_other": the ordinary first
    // library with a second one of the other word size.
    const char* libraries;  // which of the two libraries the program finds
    const char* failRules;
    ConnectStatus status;
    // The whole trace ConnectProject should leave, in order, including the calls that undo a
    // connection that got half way.
    std::vector<std::string> calls;
    bool dmclientLoaded;
    bool pdlcsapiLoaded;
    const char* toldAbout;                              // a word of the message box, or nullptr for none
    const char* nextStep = "then start Retune again.";  // how the box's text ends
};

// GoogleTest finds this by the argument's type and prints the case's name with a failure; without
// it the struct would be shown as raw bytes.
void PrintTo(const ConnectCase& c, std::ostream* out)
{
    *out << c.name;
}

// A test that chooses which libraries the program finds.
class LibraryChoiceTest : public RetuneTest {
protected:
    // Fills a folder of the test's own with the libraries that the words in `which` ask for, and
    // makes it the place where the program finds them. Call it before the dialog connects, since
    // that is when the libraries are loaded. The words are matched as substrings: "dmclient_other"
    // doesn't contain "dmclient.dll", so it brings in just the substitute. Ask for one kind of
    // each library at most, because copy_file throws when the target already exists.
    void UseLibraries(const std::string& which)
    {
        m_libraries = m_folder + "/libs";
        fs::create_directories(m_libraries);
        const fs::path bin = LibraryFolder();
        for (const char* library : {"dmclient.dll", "pdlcsapi.dll"})
            if (which.find(library) != std::string::npos) fs::copy_file(bin / library, fs::path(m_libraries) / library);
        // An ordinary dmclient.dll beside a pdlcsapi.dll from the "nosaveas" folder. This word
        // supplies both libraries, so it stands alone in a case.
        if (which.find("nosaveas") != std::string::npos) {
            fs::copy_file(bin / "dmclient.dll", fs::path(m_libraries) / "dmclient.dll");
            fs::copy_file(bin / "nosaveas" / "pdlcsapi.dll", fs::path(m_libraries) / "pdlcsapi.dll");
        }
        // A library built for the other word size, as a workstation may hold
        // one, and a file that is no library at all.
        for (const std::string library : {"dmclient", "pdlcsapi"}) {
            // The same plugin file serves for either library and is just renamed. Its word size is
            // what matters, since it is turned down before a function in it could be called.
            if (which.find(library + "_other") != std::string::npos)
                fs::copy_file(bin / "afxtest_plugin_other.dll", fs::path(m_libraries) / (library + ".dll"));
            // The temporary stream is closed at the end of the statement, so the text is on disk
            // before the program tries to load the file.
            if (which.find(library + "_text") != std::string::npos)
                std::ofstream(fs::path(m_libraries) / (library + ".dll")) << "not a library\n";
            // Built with another calling convention than the declared one.
            if (which.find(library + "_cdecl") != std::string::npos)
                fs::copy_file(bin / "cdecl" / (library + ".dll"), fs::path(m_libraries) / (library + ".dll"));
        }
        // Puts the folder on the search path of the whole process, not of one dialog, so a dialog
        // opened later in the same test finds the same libraries.
        SetDllDirectoryA(m_libraries.c_str());
    }
    std::string m_libraries;
};

class ConnectTest : public LibraryChoiceTest, public testing::WithParamInterface<ConnectCase> {};

// The calls of a full connection: connect, enumerate the open projects, then fetch the application
// pointer. The failing cases below expect a beginning of this sequence, followed by whatever has
// to be undone.
const std::vector<std::string> kConnected = {
    R"(DMConnectA("c:\\", 0, NULL, err))",
    "DMEnumOpenedProjectsA(count, callback, NULL, err)",
    "PDLCSGetOleAppPtr(0, err)",
};

// The user is told which package to take instead, by its file name.
constexpr const char* kOtherWordSizeDmClient =
    sizeof(void*) == 8 ? "dmclient.dll could not be loaded: a 32-bit library cannot be loaded by the 64-bit Retune. "
                         "No project can be browsed or changed."
                       : "dmclient.dll could not be loaded: a 64-bit library cannot be loaded by the 32-bit Retune. "
                         "No project can be browsed or changed.";
// The version is joined to the neighbouring literals by the preprocessor's rules, so
// RETUNE_TEST_VERSION must itself be a string literal. The pointer size picks the text for the
// build under test: a 64-bit Retune points to the x86 package, a 32-bit one to x86_64.
constexpr const char* kTakeTheOtherRetune =
    sizeof(void*) == 8 ? "Take the 32-bit Retune instead, the package retune-" RETUNE_TEST_VERSION "-windows-x86.zip."
                       : "Take the 64-bit Retune instead, the package retune-" RETUNE_TEST_VERSION
                         "-windows-x86_64.zip.";
// Libraries of two word sizes are named as such, each with its own.
constexpr const char* kMixedDmClientOther = sizeof(void*) == 8 ? "two word sizes, which no program can load together:\n"
                                                                 "dmclient.dll is 32-bit:\n"
                                                               : "two word sizes, which no program can load together:\n"
                                                                 "dmclient.dll is 64-bit:\n";
// The line break in front makes sure that the library's name starts a line of its own in the
// message box, rather than turning up inside a sentence.
constexpr const char* kMixedPdlcsApiOther =
    sizeof(void*) == 8 ? "\npdlcsapi.dll is 32-bit:\n" : "\npdlcsapi.dll is 64-bit:\n";
// With one library of each word size no single package suits both, so the text names the two
// packages and leaves the choice to the user.
constexpr const char* kTakeEither =
    "retune-" RETUNE_TEST_VERSION "-windows-x86.zip for 32-bit libraries, retune-" RETUNE_TEST_VERSION
    "-windows-x86_64.zip for 64-bit ones.";

// The table fixes the order of the connection. Both libraries are loaded before the first call, so
// a case without pdlcsapi.dll expects an empty trace, and when both are absent dmclient.dll is the
// one named. A refused DMConnectA has nothing to undo; once it has succeeded, a later failure ends
// with DMDisConnectA. After a failed PDLCSGetOleAppPtr there is no pointer to give back, so
// PDLCSDelOleAppPtr isn't expected.
const ConnectCase kConnectCases[] = {
    {"connected", "dmclient.dll pdlcsapi.dll", "", CONNECT_OK, kConnected, true, true, nullptr},
    {"without_PDLCSSaveAs", "nosaveas", "", CONNECT_OK, kConnected, true, true, nullptr},
    {"DMConnectA_fails",
     "dmclient.dll pdlcsapi.dll",
     "DMConnectA",
     CONNECT_DMCONNECT_FAILED,
     {R"(DMConnectA("c:\\", 0, NULL, err))"},
     false,
     false,
     "refused"},
    {"enumeration_fails",
     "dmclient.dll pdlcsapi.dll",
     "DMEnumOpenedProjectsA",
     CONNECT_ENUM_PROJECTS_FAILED,
     {R"(DMConnectA("c:\\", 0, NULL, err))", "DMEnumOpenedProjectsA(count, callback, NULL, err)", "DMDisConnectA(err)"},
     false,
     false,
     "list"},
    {"no_pdlcsapi",
     "dmclient.dll",
     "",
     CONNECT_LOAD_PDLCSAPI_FAILED,
     {},
     false,
     false,
     "pdlcsapi.dll was not found.\n"},
    {"no_dmclient",
     "pdlcsapi.dll",
     "",
     CONNECT_LOAD_DMCLIENT_FAILED,
     {},
     false,
     false,
     "dmclient.dll was not found.\n"},
    {"no_libraries", "", "", CONNECT_LOAD_DMCLIENT_FAILED, {}, false, false, "dmclient.dll was not found.\n"},
    {"both_other_word_size",
     "dmclient_other pdlcsapi_other",
     "",
     CONNECT_LOAD_DMCLIENT_FAILED,
     {},
     false,
     false,
     kOtherWordSizeDmClient,
     kTakeTheOtherRetune},
    {"dmclient_other_word_size",
     "dmclient_other pdlcsapi.dll",
     "",
     CONNECT_LOAD_DMCLIENT_FAILED,
     {},
     false,
     false,
     kMixedDmClientOther,
     kTakeEither},
    {"pdlcsapi_other_word_size",
     "dmclient.dll pdlcsapi_other",
     "",
     CONNECT_LOAD_PDLCSAPI_FAILED,
     {},
     false,
     false,
     kMixedPdlcsApiOther,
     kTakeEither},
    {"dmclient_not_a_library",
     "dmclient_text pdlcsapi.dll",
     "",
     CONNECT_LOAD_DMCLIENT_FAILED,
     {},
     false,
     false,
     "dmclient.dll was found but is not a library.\n"},
    {"PDLCSGetOleAppPtr_fails",
     "dmclient.dll pdlcsapi.dll",
     "PDLCSGetOleAppPtr",
     CONNECT_GET_OLE_APP_PTR_FAILED,
     {R"(DMConnectA("c:\\", 0, NULL, err))", "DMEnumOpenedProjectsA(count, callback, NULL, err)",
      "PDLCSGetOleAppPtr(0, err)", "DMDisConnectA(err)"},
     false,
     false,
     "reached"},
};

// Calls ConnectProject on a dialog whose window is not opened, so that the status, the trace and
// the loaded libraries can be checked directly after it, with nothing else in between.
TEST_P(ConnectTest, StatusAndWhatItLeaves)
{
    const ConnectCase& c = GetParam();
    MakeProject(kPlant);
    UseLibraries(c.libraries);
    FailCalls(c.failRules);

    CRetuneDlg dialog;
    EXPECT_EQ(dialog.ConnectProject(), c.status);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(IsMapped(m_libraries + "/dmclient.dll"), c.dmclientLoaded);
    EXPECT_EQ(IsMapped(m_libraries + "/pdlcsapi.dll"), c.pdlcsapiLoaded);
    // The path is stored as soon as the project is enumerated.
    const bool enumerated = c.status == CONNECT_OK || c.status == CONNECT_ENUM_PROJECTS_FAILED ||
                            c.status == CONNECT_GET_OLE_APP_PTR_FAILED;
    // In the "enumeration_fails" case the path is expected although the call failed: the project
    // had already been reported by then. Where the libraries or DMConnectA fail, the path stays
    // empty.
    EXPECT_EQ(g_szProjectFile.str(), enumerated ? m_projectFile : "");
    // Also runs after a connection that failed, where there may be nothing left to give back.
    // Whatever the case, neither library may stay loaded afterwards.
    dialog.DisconnectProject();
    EXPECT_FALSE(IsMapped(m_libraries + "/dmclient.dll"));
    EXPECT_FALSE(IsMapped(m_libraries + "/pdlcsapi.dll"));
}

// After any start the dialog tells the user once, stays usable, and calls
// nothing into a library it no longer holds.
TEST_P(ConnectTest, TheDialogStaysUsable)
{
    const ConnectCase& c = GetParam();
    MakeProject(kPlant);
    UseLibraries(c.libraries);
    FailCalls(c.failRules);
    Start();

    // Read before the boxes are closed below, and kept, because the later checks need the text.
    const std::string told = afxtest::MessageBoxText();
    if (c.toldAbout) {
        EXPECT_NE(told.find(c.toldAbout), std::string::npos) << told;
        EXPECT_TRUE(told.ends_with(c.nextStep)) << told;
        EXPECT_EQ(afxtest::MessageBoxIcon(), UINT(MB_ICONERROR));
    } else {
        EXPECT_EQ(told, "");
    }
    // A library missing or not a library: where it was looked for, in order,
    // the folder on a line of its own.
    if (told.find(" was not found.") != std::string::npos || told.find(" is not a library.") != std::string::npos) {
        // Covers the plain absence and the text file in place of a library. A library of the other
        // word size gets a different explanation and passes by this check.
        const std::string order = "first in its own folder,\n" + ProgramPath().parent_path().string() +
                                  "\nthen along the system's library search path.";
        EXPECT_NE(told.find(order), std::string::npos) << told;
    }
    afxtest::CloseMessageBoxes();

    // Drops the calls made during the start, so that the trace checked at the end shows what the
    // clicks and the closing caused.
    ClearTrace();
    testing::internal::CaptureStderr();
    // Goes as far as the lists allow. After a failed connection the picture list is empty and the
    // window is closed at once; after a good one the whole way to "Change" is taken.
    if (!Ui().Items(IDC_PICTURE).empty()) {
        Ui().Choose(IDC_PICTURE, "Tank.PDL");
        if (!Ui().Items(IDC_OBJECTS).empty()) {
            Ui().Choose(IDC_OBJECTS, "Level");
            Ui().Choose(IDC_PROPERTIES, "Value");
            Ui().Click(IDC_CHANGE);
        }
    }
    Ui().CloseWindow();
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(Dialog().IsEnded());
    EXPECT_EQ(Dialog().GetEndCode(), IDCANCEL);
    // A working connection does make calls here, to change the link and to disconnect, so silence
    // is demanded just from the failed ones. The first call is named in the message; front() is
    // evaluated only when the check fails, and then the trace is not empty.
    const bool connected = c.status == CONNECT_OK;
    if (!connected) {
        EXPECT_TRUE(Calls().empty()) << Calls().front();
        EXPECT_TRUE(diagnostics.empty()) << diagnostics;
    }
}

// A connection that failed leaves nothing to browse, even where the project's
// path was learnt before the failure; the path is still shown.
TEST_P(ConnectTest, AFailedConnectionLeavesThePictureListEmpty)
{
    const ConnectCase& c = GetParam();
    MakeProject(kPlant);
    UseLibraries(c.libraries);
    FailCalls(c.failRules);
    Start();
    // Compares two truths, so it works both ways: a failed connection must leave the list empty,
    // and a good one must fill it.
    EXPECT_EQ(Ui().Items(IDC_PICTURE).empty(), c.status != CONNECT_OK);
    const bool enumerated = c.status == CONNECT_OK || c.status == CONNECT_ENUM_PROJECTS_FAILED ||
                            c.status == CONNECT_GET_OLE_APP_PTR_FAILED;
    EXPECT_EQ(Ui().Text(IDC_PROJECT_PATH), enumerated ? m_projectFile : "");
}

INSTANTIATE_TEST_SUITE_P(Statuses, ConnectTest, testing::ValuesIn(kConnectCases), CaseName);

// Where calling conventions differ, a library built with another one than the
// declared is called no further than its first call and the undoing of it:
// the user is told, nothing crashes, nothing is written.
struct ConventionCase {
    // The fields follow ConnectCase, without the loaded flags, because here both libraries must be
    // gone after the attempt in either case.
    const char* name;
    const char* libraries;
    ConnectStatus status;
    std::vector<std::string> calls;
    const char* told;
};

void PrintTo(const ConventionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConventionTest : public LibraryChoiceTest, public testing::WithParamInterface<ConventionCase> {};

// Each library is found out at its first call, which is then undone. For dmclient.dll that is
// DMConnectA and DMDisConnectA. For pdlcsapi.dll the pointer is given back first and the
// connection after it, the reverse of the order in which they were obtained. The statuses are the
// ones ordinary failures use, so it is the message that tells the two apart.
const ConventionCase kConventionCases[] = {
    {"dmclient",
     "dmclient_cdecl pdlcsapi.dll",
     CONNECT_DMCONNECT_FAILED,
     {R"(DMConnectA("c:\\", 0, NULL, err))", "DMDisConnectA(err)"},
     "The engineering system's library dmclient.dll uses another calling convention than this Retune"},
    {"pdlcsapi",
     "dmclient.dll pdlcsapi_cdecl",
     CONNECT_GET_OLE_APP_PTR_FAILED,
     {R"(DMConnectA("c:\\", 0, NULL, err))", "DMEnumOpenedProjectsA(count, callback, NULL, err)",
      "PDLCSGetOleAppPtr(0, err)", "PDLCSDelOleAppPtr(0)", "DMDisConnectA(err)"},
     "The engineering system's library pdlcsapi.dll uses another calling convention than this Retune"},
};

TEST_P(ConventionTest, IsToldAndCalledNoFurther)
{
    // On 64-bit Windows, for example, the two conventions are one and the same, so such a library
    // would simply work and there would be nothing to detect.
    if constexpr (!kAfxConventionsDiffer) GTEST_SKIP() << "one calling convention on this machine";
    const ConventionCase& c = GetParam();
    MakeProject(kPlant);
    // Taken before the first attempt, to show at the end that the project's content is unchanged
    // after both of them.
    const std::string before = Dump();
    UseLibraries(c.libraries);

    CRetuneDlg dialog;
    EXPECT_EQ(dialog.ConnectProject(), c.status);
    EXPECT_FALSE(IsMapped(m_libraries + "/dmclient.dll"));
    EXPECT_FALSE(IsMapped(m_libraries + "/pdlcsapi.dll"));
    dialog.DisconnectProject();
    // Checked after DisconnectProject on purpose: the failed attempt has already undone its calls,
    // so a further disconnect must add none.
    EXPECT_EQ(Calls(), c.calls);

    // The second attempt goes through the opened window. It must find the same state as the first
    // and so leave the same trace, even after the window is closed.
    ClearTrace();
    Start();
    const std::string told = afxtest::MessageBoxText();
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    afxtest::CloseMessageBoxes();
    EXPECT_TRUE(Ui().Items(IDC_PICTURE).empty());
    Ui().CloseWindow();
    EXPECT_TRUE(Dialog().IsEnded());
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Libraries, ConventionTest, testing::ValuesIn(kConventionCases), CaseName);

TEST_F(StartTest, NoOpenProjectIsToldAndLeavesTheListsEmpty)
{
    MakeProject(kPlant);
    // Must follow MakeProject, which has just made its project the open one.
    SetVariable("ENGSIM_PROJECTS", kNoProjects);
    Start();
    EXPECT_EQ(Ui().Text(IDC_PROJECT_PATH), "");
    EXPECT_TRUE(Ui().Items(IDC_PICTURE).empty());
    EXPECT_NE(afxtest::MessageBoxText().find("No project is open"), std::string::npos);
    // Information, not an error: the connection itself worked and there is just nothing open to
    // show. The failed connections above expect the error icon.
    EXPECT_EQ(afxtest::MessageBoxIcon(), UINT(MB_ICONINFORMATION));
    afxtest::CloseMessageBoxes();
}

// How the dialog ends, and whether the connection is given back.
TEST_F(StartTest, EscEnterAndTheCloseBox)
{
    // The three ways differ in two respects. Esc and the close box end with IDCANCEL, Enter with
    // IDOK, and of the three just the close box gives back the pointer and then the connection.
    const struct {
        const char* how;
        int endCode;
        bool disconnects;
    } cases[] = {{"Esc", IDCANCEL, false}, {"Enter", IDOK, false}, {"close box", IDCANCEL, true}};

    MakeProject(kPlant);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Start();
        // Must come after Start, or the calls of the connection would be counted as part of the
        // ending.
        ClearTrace();
        const std::string how = c.how;
        if (how == "Esc")
            Ui().Press(VK_ESCAPE);
        else if (how == "Enter")
            Ui().Press(VK_RETURN);
        else
            Ui().CloseWindow();
        EXPECT_TRUE(Dialog().IsEnded());
        EXPECT_EQ(Dialog().GetEndCode(), c.endCode);
        EXPECT_FALSE(Ui().IsOpen());
        const std::vector<std::string> disconnect = {"PDLCSDelOleAppPtr(0)", "DMDisConnectA(err)"};
        EXPECT_EQ(Calls(), c.disconnects ? disconnect : std::vector<std::string>{});
    }
}

TEST_F(StartTest, EnterOnTheEnabledChangeButtonPressesIt)
{
    MakeProject(kPlant);
    Start();
    Ui().Choose(IDC_PICTURE, "Tank.PDL");
    Ui().Choose(IDC_OBJECTS, "Level");
    Ui().Choose(IDC_PROPERTIES, "Value");
    // Works only because the three choices have enabled the button: a disabled one is passed over
    // by Tab, as the tab order test shows. With the focus on it, Enter goes to the button instead
    // of ending the dialog with IDOK.
    Ui().Press(VK_TAB);  // from the property list on to "Change"
    ASSERT_EQ(Ui().FocusedId(), IDC_CHANGE);
    ClearTrace();
    Ui().Press(VK_RETURN);
    EXPECT_FALSE(Dialog().IsEnded());
    // One link is set because the scope is "Object" by default and "Level" has a single property
    // with a tag.
    EXPECT_EQ(Calls("PDLCSSetLink").size(), 1u);
}

TEST_F(StartTest, F1OpensTheDialogsHelpTopic)
{
    MakeProject(kPlant);
    Start();
    Ui().Press(VK_F1);
    ASSERT_TRUE(afxtest::HelpViewerShown());
    const std::string topic = afxtest::HelpViewerTopic();
    EXPECT_NE(topic.find("changing the update cycles of tag links"), std::string::npos) << topic;
    EXPECT_EQ(theApp.m_helpFilePath, ProgramPath().replace_extension(".HLP").string());
    EXPECT_FALSE(Dialog().IsEnded());

    // It carries the safety advice whole, in the README's words: each
    // paragraph of that text, its lines joined, is a paragraph of the topic.
    std::ifstream safety(RETUNE_SAFETY_TEXT);
    // Starts with one empty paragraph, so that back() is valid for the first line. A blank line
    // opens the next paragraph and other lines are joined with a space: "a", "b", "", "c" become
    // "a b" and "c". Repeated blank lines leave empty entries, which are erased after the loop.
    std::vector<std::string> advice(1);
    for (std::string line; std::getline(safety, line);) {
        if (line.empty())
            advice.emplace_back();
        else
            advice.back() += (advice.back().empty() ? "" : " ") + line;
    }
    std::erase(advice, std::string());
    // A text that couldn't be opened would give no paragraphs, and the loop below would then pass
    // without having compared anything.
    ASSERT_GE(advice.size(), 3u);
    const std::vector<std::string> shown = afxtest::HelpViewerParagraphs();
    for (const std::string& paragraph : advice) {
        const bool found = std::any_of(shown.begin(), shown.end(), [&](const std::string& p) {
            // The topic may put a line such as a heading above the advice within one paragraph, so
            // a match after a line break counts as well.
            return p == paragraph || p.ends_with("\n" + paragraph);
        });
        EXPECT_TRUE(found) << paragraph;
    }
}

TEST_F(StartTest, TabVisitsTheControlsInTemplateOrder)
{
    MakeProject(kPlant);
    Start();
    // Presses Tab nine times and notes the control reached each time. If the focus lands on a
    // control not listed here nothing is noted, so the result comes out shorter than nine and the
    // comparison fails.
    auto tabRound = [&] {
        std::vector<int> visited;
        for (int i = 0; i < 9; ++i) {
            Ui().Press(VK_TAB);
            for (int id : {IDC_OBJECTS, IDC_PROPERTIES, IDC_CHANGE, IDC_PICTURE, IDC_FROM_CYCLE, IDC_SCOPE,
                           IDC_TO_CYCLE, IDC_TAG_NAME, IDC_PROPERTY_FILTER})
                if (Ui().FocusedId() == id) visited.push_back(id);
        }
        return visited;
    };
    // "Change" is disabled, which leaves eight stops. Starting at the object list, the eighth
    // press comes back to it and the ninth reaches the property list again.
    EXPECT_EQ(tabRound(), (std::vector<int>{IDC_PROPERTIES, IDC_PICTURE, IDC_FROM_CYCLE, IDC_SCOPE, IDC_TO_CYCLE,
                                            IDC_TAG_NAME, IDC_PROPERTY_FILTER, IDC_OBJECTS, IDC_PROPERTIES}));

    Ui().Choose(IDC_PICTURE, "Tank.PDL");
    Ui().Choose(IDC_OBJECTS, "Level");
    Ui().Choose(IDC_PROPERTIES, "Value");
    // With "Change" enabled there are nine stops, and the round starts from the property list just
    // clicked. It therefore begins with "Change" and ends where it started.
    EXPECT_EQ(tabRound(), (std::vector<int>{IDC_CHANGE, IDC_PICTURE, IDC_FROM_CYCLE, IDC_SCOPE, IDC_TO_CYCLE,
                                            IDC_TAG_NAME, IDC_PROPERTY_FILTER, IDC_OBJECTS, IDC_PROPERTIES}));
}

// The wheel turns only the control with the focus: over a closed list that
// lacks it, the list's choice stays.
TEST_F(StartTest, TheWheelActsOnlyOnTheFocusedControl)
{
    MakeProject(kPlant);
    Start();
    ASSERT_EQ(Ui().FocusedId(), IDC_OBJECTS);
    Ui().Wheel(IDC_SCOPE, -1);  // one notch towards the user
    EXPECT_EQ(Ui().Current(IDC_SCOPE), "Object");
    // Both the shown text and the control's own selection are checked, since the program acts on
    // the latter.
    EXPECT_EQ(Dialog().m_cbScope.GetCurSel(), 0);

    // Nine presses are a full round at most, so the loop ends even if the list can't be reached,
    // and the ASSERT after it reports that.
    for (int i = 0; i < 9 && Ui().FocusedId() != IDC_SCOPE; ++i) Ui().Press(VK_TAB);
    ASSERT_EQ(Ui().FocusedId(), IDC_SCOPE);
    Ui().Wheel(IDC_SCOPE, -1);
    EXPECT_EQ(Ui().Current(IDC_SCOPE), "Picture");
    EXPECT_EQ(Dialog().m_cbScope.GetCurSel(), 1);
}

// Assistive technology hears each list, field and bar by the label beside or
// above it, and the window as a dialog.
TEST_F(StartTest, ControlsAreNamedByTheirLabels)
{
    MakeProject(kPlant);
    Start();
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {IDC_OBJECTS, "Objects:"},   {IDC_PROPERTIES, "Properties:"},
        {IDC_PICTURE, "Picture:"},   {IDC_FROM_CYCLE, "From"},
        {IDC_TO_CYCLE, "To"},        {IDC_PROPERTY_FILTER, "For"},
        {IDC_SCOPE, "In"},           {IDC_TAG_NAME, "Name:"},
        {IDC_PROGRESS, "Progress1"}, {IDC_CHANGE, "Change"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ui().AccessibleName(c.id), c.name) << c.id;
    EXPECT_TRUE(Ui().IsAnnouncedAsDialog());
    EXPECT_EQ(Ui().Caption(), "Retune");
}

TEST_F(StartTest, RightEdgesLineUpAndTheWindowKeepsItsSize)
{
    MakeProject(kPlant);
    Start();
    const LONG right = Ui().Bounds(IDC_PROJECT_PATH).right;
    // One pixel of difference is allowed, because positions given in dialog units are rounded when
    // they are turned into pixels.
    for (int id : {IDC_LINK_TYPE, IDC_TAG_NAME, IDC_FROM_CYCLE, IDC_CHANGE, IDC_PROGRESS})
        EXPECT_NEAR(Ui().Bounds(id).right, right, 1) << id;
    const DWORD style = Ui().WindowStyle();
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    // Compared with the full mask, not just with zero: WS_CAPTION consists of two bits, and one of
    // them alone would be a mere border.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
}

TEST(IconPosition, CentredTruncatingTowardZero)
{
    // The expected values follow (size - 32 + 1) / 2 in C++ integer division. 36 gives 5 / 2 = 2,
    // 31 gives 0 / 2 = 0 and 29 gives -2 / 2 = -1. The telling case is 30: -1 / 2 is 0 when cut
    // toward zero, while rounding down would give -1. Width and height are varied separately, so
    // that swapped axes are noticed.
    const struct {
        int width, height, x, y;
    } cases[] = {
        {36, 36, 2, 2}, {31, 36, 0, 2}, {30, 36, 0, 2}, {29, 36, -1, 2}, {32, 32, 0, 0}, {36, 29, 2, -1},
    };
    for (const auto& c : cases) {
        const CPoint at = IconPosition(CRect{0, 0, c.width, c.height}, 32, 32);
        EXPECT_EQ(at.x, c.x) << c.width;
        EXPECT_EQ(at.y, c.y) << c.height;
    }
}

TEST_F(StartTest, OnQueryDragIconGivesTheProgramsIcon)
{
    MakeProject(kPlant);
    Start();
    // Needed for the next check, which two null handles would also pass.
    EXPECT_NE(Dialog().m_hIcon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(Dialog().SendMessage(WM_QUERYDRAGICON)), Dialog().m_hIcon);
}

// The catalogue is built from whatever project path the connection left.
class CatalogueTest : public RetuneTest {
protected:
    // Puts a project path in place as a connection would, rebuilds the catalogue from it and
    // returns the pictures shown. Start must have run, because it works on the live dialog. A
    // message box raised by the rebuild stays for the caller to read and close.
    Texts CatalogueOf(const std::string& projectFile)
    {
        g_szProjectFile = projectFile.c_str();
        Dialog().BuildPictureCatalogue();
        // Brings the dialog's members to the screen; until then the path field could still show
        // the previous project.
        Dialog().UpdateData(FALSE);
        // Whole as the program holds it and in the tooltip; shown shortened when long.
        EXPECT_EQ(Ui().Text(IDC_PROJECT_PATH), projectFile);
        EXPECT_EQ(Ui().ToolTip(IDC_PROJECT_PATH), projectFile);
        return Ui().Items(IDC_PICTURE);
    }
    // Creates the file together with its folders. The content doesn't matter, since the catalogue
    // goes by names.
    void Touch(const std::string& file)
    {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file) << "x";
    }
};

TEST_F(CatalogueTest, ListsThePictureFilesOfGraCS)
{
    MakeProject(kPlant);
    Start();
    const std::string folder = m_folder + "/Plant";
    EXPECT_EQ(CatalogueOf(folder + "/Plant.mcp"), Texts({"Alarms.pdl", "boiler.PDL", "Tank.PDL"}));

    fs::create_directories(m_folder + "/empty/GraCS");
    // The program adds "GraCS" with the system's own separator, while the paths made here use
    // forward slashes, so on Windows the expected text contains both kinds.
    const std::string separator(1, AfxFolderSeparator());
    // A missing picture folder is told with where it was looked for; an empty
    // one is a project without pictures.
    const struct {
        const char* name;
        std::string projectFile;
        std::string lookedFor;  // empty: nothing is told
    } cases[] = {
        {"missing project folder", m_folder + "/nowhere/X.mcp", m_folder + "/nowhere" + separator + "GraCS"},
        {"folder without GraCS", m_folder + "/X.mcp", m_folder + separator + "GraCS"},
        {"empty GraCS", m_folder + "/empty/X.mcp", ""},
        {"no separator", "Plant.mcp", ""},
        {"empty path", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatalogueOf(c.projectFile), Texts());
        const std::string told = afxtest::MessageBoxText();
        if (c.lookedFor.empty()) {
            EXPECT_EQ(told, "");
        } else {
            EXPECT_NE(told.find("The project's pictures folder is missing."), std::string::npos) << told;
            // The line breaks on both sides pin down the whole line: a longer path that merely
            // begins or ends the same way would not match.
            EXPECT_NE(told.find("Looked for:\n" + c.lookedFor + "\n"), std::string::npos) << told;
            EXPECT_TRUE(told.ends_with("then start Retune again.")) << told;
            EXPECT_EQ(afxtest::MessageBoxIcon(), UINT(MB_ICONWARNING));
        }
        // Without this, the text of one case would still be there when the next one expects none.
        afxtest::CloseMessageBoxes();
    }
}

// Only files whose own name ends in ".PDL" are pictures: not the copies and
// leftovers beside them that the system's "*.PDL" search also returns.
TEST_F(CatalogueTest, ListsOnlyNamesEndingInPDL)
{
    MakeProject(kPlant);
    Start();
    const std::string graCS = m_folder + "/kept/GraCS/";
    for (const char* file : {"X.PDL_old", "X.PDL.bak", "X.PDL-wal", "X.PDLX", "x.pdl", "Z.PDL"}) Touch(graCS + file);
    // The name passes the test on its ending, so what keeps it out is that it is a folder.
    fs::create_directories(graCS + "Y.PDL");
    EXPECT_EQ(CatalogueOf(m_folder + "/kept/P.mcp"), Texts({"x.pdl", "Z.PDL"}));
}

TEST(IsPictureFileName, TheOwnNameEndsInPDL)
{
    // "XPDL" and "PDL" show that the dot belongs to the ending, and the empty name that a name
    // shorter than the ending is handled. "-wal" and "-shm" are the side files SQLite keeps beside
    // an open database.
    const struct {
        const char* name;
        bool picture;
    } cases[] = {
        {"X.PDL", true},      {"x.pdl", true},      {"Tank.Pdl", true},   {"A.B.PDL", true},
        {"X.PDL_old", false}, {"X.PDL.bak", false}, {"X.PDL-wal", false}, {"X.PDL-shm", false},
        {"X.PDLX", false},    {"XPDL", false},      {"PDL", false},       {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPictureFileName(c.name), c.picture) << c.name;
}

TEST_F(CatalogueTest, FindsGraCSSpelledInOtherLetterCase)
{
    MakeProject(kPlant);
    Start();
    Touch(m_folder + "/other/gracs/One.PDL");
    EXPECT_EQ(CatalogueOf(m_folder + "/other/P.mcp"), Texts({"One.PDL"}));
    // Where letter case is ignored, the steps below would put their files into the one existing
    // folder, and there could never be two candidates.
    if (fs::exists(m_folder + "/other/GRACS"))
        GTEST_SKIP() << "file names ignore letter case here: gracs and GRACS are one folder";
    Touch(m_folder + "/other/GRACS/Two.PDL");  // two candidates: neither is the one
    EXPECT_EQ(CatalogueOf(m_folder + "/other/P.mcp"), Texts());
    EXPECT_NE(afxtest::MessageBoxText().find("missing"), std::string::npos);
    afxtest::CloseMessageBoxes();
    Touch(m_folder + "/other/GraCS/Three.PDL");  // the exact spelling wins
    EXPECT_EQ(CatalogueOf(m_folder + "/other/P.mcp"), Texts({"Three.PDL"}));
}

TEST_F(CatalogueTest, ABackslashIsPartOfAFolderName)
{
    MakeProject(kPlant);
    Start();
    // Asks the program's own function rather than the platform, so that the test follows the rule
    // it is about.
    if (AfxFindLastFolderSeparator("Back\\Slash") != std::string::npos)
        GTEST_SKIP() << "a backslash separates folders here";
    Touch(m_folder + "/Back\\Slash/GraCS/One.PDL");
    // A decoy: if the path were split at the backslash, the search would end up in "Back" and list
    // this file.
    Touch(m_folder + "/Back/GraCS/Wrong.PDL");
    EXPECT_EQ(CatalogueOf(m_folder + "/Back\\Slash/P.mcp"), Texts({"One.PDL"}));
    EXPECT_EQ(afxtest::MessageBoxText(), "");
    // A file beside Back, not in it: the test's folder, which has no GraCS.
    EXPECT_EQ(CatalogueOf(m_folder + "/Back\\Slash\\P.mcp"), Texts());
    EXPECT_NE(afxtest::MessageBoxText().find("Looked for:\n" + m_folder + "/GraCS\n"), std::string::npos);
    afxtest::CloseMessageBoxes();
}

// Deeper than the system takes a path at once: made and removed step by step.
class DeepFolder {
public:
    // Goes down one level at a time through the current folder, so that each call gets a short
    // relative name although the full path is beyond the limit. Each level adds 251 characters:
    // from a top of 20 characters, a length of 5000 takes 20 levels and gives a path of 5040. The
    // current folder belongs to the whole process, so it is put back at the end.
    DeepFolder(const std::string& top, std::size_t length) : m_top(top), m_path(top)
    {
        const fs::path back = fs::current_path();
        fs::current_path(top);
        for (; m_path.size() < length; ++m_levels) {
            fs::create_directory(m_name);
            fs::current_path(m_name);
            m_path += "/" + m_name;
        }
        fs::create_directory("GraCS");
        std::ofstream("GraCS/Deep.PDL") << "x";
        fs::current_path(back);
    }
    ~DeepFolder()
    {
        // Walks down the counted levels again and removes them from the bottom up, since remove()
        // takes a folder only when it is empty. As a local of the test body, the object does this
        // before TearDown runs.
        const fs::path back = fs::current_path();
        fs::current_path(m_top);
        for (int i = 0; i < m_levels; ++i) fs::current_path(m_name);
        fs::remove_all("GraCS");
        for (int i = 0; i < m_levels; ++i) {
            fs::current_path("..");
            fs::remove(m_name);
        }
        fs::current_path(back);
    }
    const std::string& Path() const { return m_path; }

private:
    // Close to the 255 characters that common file systems allow for one name, so that few levels
    // are needed.
    const std::string m_name = std::string(250, 'q');
    std::string m_top;
    std::string m_path;
    int m_levels = 0;
};

TEST_F(CatalogueTest, VeryDeepProjectFoldersAreKeptWhole)
{
    MakeProject(kPlant);
    Start();
    // 5000 is more than the 4096 that Linux accepts for a path in one call.
    const DeepFolder deep(m_folder, 5000);
    EXPECT_EQ(CatalogueOf(deep.Path() + "/Deep.mcp"), Texts({"Deep.PDL"}));
    EXPECT_EQ(afxtest::MessageBoxText(), "");
}

TEST_F(CatalogueTest, LongProjectFoldersAreKeptWhole)
{
    MakeProject(kPlant);
    Start();
    for (std::size_t length : {136u, 200u, 600u}) {
        std::string folder = m_folder + "/";
        // Builds the path from names of at most 100 characters, so that its length is what gets
        // tested and not that of a single name. From 30 characters to 136, the first step adds 100
        // and a slash, giving 131, and the second adds 5 and a slash, giving 137. Dropping the
        // last slash leaves 136.
        while (folder.size() < length)
            folder += std::string(std::min<std::size_t>(length - folder.size(), 100), 'p') + "/";
        folder.pop_back();
        Touch(folder + "/GraCS/Deep.PDL");
        EXPECT_EQ(CatalogueOf(folder + "/Deep.mcp"), Texts({"Deep.PDL"})) << length;
    }
}

// A project path the system cannot use is said on screen, not shown as an
// empty project.
TEST_F(CatalogueTest, AFolderThatCannotBeListedIsTold)
{
    MakeProject(kPlant);
    Start();
    // A single name of 300 characters exceeds what common file systems allow. The folder is never
    // created, so the failure must be told apart from a folder that is simply missing, and the
    // message must name the path.
    const std::string tooLong = m_folder + "/" + std::string(300, 'n');
    EXPECT_EQ(CatalogueOf(tooLong + "/P.mcp"), Texts());
    const std::string told = afxtest::MessageBoxText();
    EXPECT_NE(told.find("too long"), std::string::npos) << told;
    EXPECT_NE(told.find(tooLong), std::string::npos) << told;
    afxtest::CloseMessageBoxes();
}
