// "Change": which links a run rewrites, in which order it walks, what it
// leaves in the dialog and in the picture files.
#include <filesystem>
#include <regex>
#include <sys/stat.h>

#include "framework/afxtest.h"
#include "tests/retune/fixture.h"

namespace fs = std::filesystem;

namespace {

// Several entries sit next to a match without being one: "speed" and "Speed " differ from "Speed"
// by case or a trailing blank, "Color" has a type that a run leaves alone, and "Level" is at cycle
// 3. The type 1 and 2 links at cycle 2 number four in Pump, one in Fan and two in Motor: five in
// B.PDL, seven in the project.
const char* const kPlant = R"(
project "Plant.mcp"
picture "B.PDL"
  object "Pump"
    property "Speed" type 1 cycle 2 tag "B/Pump.Speed"
    property "speed" type 1 cycle 2 tag "B/Pump.speed"
    property "Speed " type 2 cycle 2 tag "B/Pump.Speed_"
    property "Flow" type 2 cycle 2 tag "B/Pump.Flow"
    property "Color" type 3 cycle 2 tag "not a tag"
    property "Level" type 1 cycle 3 tag "B/Pump.Level"
  object "Fan"
    property "Speed" type 2 cycle 2 tag "B/Fan.Speed"
  object "Idle"
picture "A.PDL"
  object "Motor"
    property "Torque" type 1 cycle 2 tag "A/Motor.Torque"
    property "Speed" type 1 cycle 2 tag "A/Motor.Speed"
picture "C.PDL"
)";

// Gives the trace line of one write, to be compared as a string. It spells out the whole record,
// because a run must pass on type and tag as it read them and alter nothing but the cycle.
std::string SetLink(const std::string& picture, const std::string& object, const std::string& property, int type,
                    int cycle, const std::string& tag)
{
    return "PDLCSSetLink(P, " + Q(picture) + ", " + Q(object) + ", " + Q(property) +
           ", {LinkType=" + std::to_string(type) + ", UpdateCycle=" + std::to_string(cycle) + ", TagName=" + Q(tag) +
           "}, err)";
}

// The object names of the property enumerations, in the order they ran.
std::vector<std::string> Walked(const std::vector<std::string>& enumerations)
{
    std::vector<std::string> objects;
    // The delimiter "re" is needed because the pattern itself contains )" and would end a plain
    // raw string there.
    const std::regex call(R"re(PDLCSEnumPropertyEx\(P, "([^"]*)", "([^"]*)")re");
    for (const std::string& line : enumerations) {
        std::smatch match;
        if (std::regex_search(line, match, call)) objects.push_back(match[1].str() + "/" + match[2].str());
    }
    return objects;
}

}  // namespace

class ChangeTest : public RetuneTest {
protected:
    // Chooses from the top down, because each choice fills the list the next one picks from. The
    // selection decides what the Object and Picture scopes and "Selected Property" refer to. The
    // recording starts last, after the browsing.
    void StartOnPumpSpeed()
    {
        MakeProject(kPlant);
        Start();
        Ui().Choose(IDC_PICTURE, "B.PDL");
        Ui().Choose(IDC_OBJECTS, "Pump");
        Ui().Choose(IDC_PROPERTIES, "Speed");
        Ui().RecordProgress(IDC_PROGRESS);
    }
    // Sets a run up and starts it. With the defaults, links go from cycle 2 ("500 ms") to cycle 4
    // ("2 s"). The trace is cleared just before the click, so Calls() then returns what the run
    // called and not the browsing before it.
    void Change(const char* scope, const char* filter, const char* from = "500 ms", const char* to = "2 s")
    {
        Ui().Choose(IDC_FROM_CYCLE, from);
        Ui().Choose(IDC_TO_CYCLE, to);
        Ui().Choose(IDC_SCOPE, scope);
        Ui().Choose(IDC_PROPERTY_FILTER, filter);
        ClearTrace();
        Ui().Click(IDC_CHANGE);
    }

    // A run over n items sets the positions 0 to n - 1 against the range 1 to n:
    // the bar shows empty for the first two and then fills.
    void ExpectProgressEndedAt(int position, int upper)
    {
        int lower = 0, top = 0;
        Dialog().m_progress.GetRange(lower, top);
        EXPECT_EQ(lower, 1);
        EXPECT_EQ(top, upper);
        EXPECT_EQ(Dialog().m_progress.GetPos(), position);
        // Recorded values count from the lower end of the range. For position 2 the loop runs once
        // and expects {1}: positions 0 and 1 draw an empty bar and add nothing.
        std::vector<int> shown;
        for (int p = 2; p <= position; ++p) shown.push_back(p - 1);
        EXPECT_EQ(Ui().RecordedProgress(), shown);
        // Drawn as (2 - 1) / (3 - 1) = 0.5. The figure is fixed, so this helper fits runs over
        // three items, ending at position 2.
        EXPECT_DOUBLE_EQ(Ui().ProgressShown(IDC_PROGRESS), 0.5);  // half way: 2 of 1..3
    }
};

// One combination of scope and property filter, run from the Pump "Speed" selection with the
// default cycles. Both lists are compared in order, so they fix the sequence of a run as well as
// its extent.
struct ScopeCase {
    const char* name;
    const char* scope;
    const char* filter;
    std::vector<std::string> written;
    std::vector<std::string> walked;  // picture/object, in the order the run visited them
};

// The order is that of the sorted lists, not of storage: A.PDL before B.PDL, "Fan" before "Pump",
// "Flow" before "Speed". "Selected Property" means the exact name, so neither "speed" nor "Speed "
// is written. "Idle" is visited although it has nothing to change. The Object scope enumerates no
// properties, so its walk is empty.
const ScopeCase kScopeCases[] = {
    {"object_selected", "Object", "Selected Property", {SetLink("B.PDL", "Pump", "Speed", 1, 4, "B/Pump.Speed")}, {}},
    {"object_all",
     "Object",
     "All Properties",
     {SetLink("B.PDL", "Pump", "Flow", 2, 4, "B/Pump.Flow"), SetLink("B.PDL", "Pump", "Speed", 1, 4, "B/Pump.Speed"),
      SetLink("B.PDL", "Pump", "speed", 1, 4, "B/Pump.speed"),
      SetLink("B.PDL", "Pump", "Speed ", 2, 4, "B/Pump.Speed_")},
     {}},
    {"picture_selected",
     "Picture",
     "Selected Property",
     {SetLink("B.PDL", "Fan", "Speed", 2, 4, "B/Fan.Speed"), SetLink("B.PDL", "Pump", "Speed", 1, 4, "B/Pump.Speed")},
     {"B.PDL/Fan", "B.PDL/Idle", "B.PDL/Pump"}},
    {"picture_all",
     "Picture",
     "All Properties",
     {SetLink("B.PDL", "Fan", "Speed", 2, 4, "B/Fan.Speed"), SetLink("B.PDL", "Pump", "Flow", 2, 4, "B/Pump.Flow"),
      SetLink("B.PDL", "Pump", "Speed", 1, 4, "B/Pump.Speed"), SetLink("B.PDL", "Pump", "speed", 1, 4, "B/Pump.speed"),
      SetLink("B.PDL", "Pump", "Speed ", 2, 4, "B/Pump.Speed_")},
     {"B.PDL/Fan", "B.PDL/Idle", "B.PDL/Pump"}},
    {"project_selected",
     "PROJECT",
     "Selected Property",
     {SetLink("A.PDL", "Motor", "Speed", 1, 4, "A/Motor.Speed"), SetLink("B.PDL", "Fan", "Speed", 2, 4, "B/Fan.Speed"),
      SetLink("B.PDL", "Pump", "Speed", 1, 4, "B/Pump.Speed")},
     {"A.PDL/Motor", "B.PDL/Fan", "B.PDL/Idle", "B.PDL/Pump"}},
    {"project_all",
     "PROJECT",
     "All Properties",
     {SetLink("A.PDL", "Motor", "Speed", 1, 4, "A/Motor.Speed"),
      SetLink("A.PDL", "Motor", "Torque", 1, 4, "A/Motor.Torque"),
      SetLink("B.PDL", "Fan", "Speed", 2, 4, "B/Fan.Speed"), SetLink("B.PDL", "Pump", "Flow", 2, 4, "B/Pump.Flow"),
      SetLink("B.PDL", "Pump", "Speed", 1, 4, "B/Pump.Speed"), SetLink("B.PDL", "Pump", "speed", 1, 4, "B/Pump.speed"),
      SetLink("B.PDL", "Pump", "Speed ", 2, 4, "B/Pump.Speed_")},
     {"A.PDL/Motor", "B.PDL/Fan", "B.PDL/Idle", "B.PDL/Pump"}},
};

void PrintTo(const ScopeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScopeTest : public ChangeTest, public testing::WithParamInterface<ScopeCase> {};

TEST_P(ScopeTest, WritesWalksAndLeavesTheDialog)
{
    const ScopeCase& c = GetParam();
    StartOnPumpSpeed();
    const double barBefore = Ui().ProgressShown(IDC_PROGRESS);
    Change(c.scope, c.filter);

    EXPECT_EQ(Calls("PDLCSSetLink"), c.written);
    EXPECT_EQ(Walked(Calls("PDLCSEnumPropertyEx")), c.walked);
    EXPECT_TRUE(afxtest::MessageBoxes().empty());  // a run without failures says nothing

    const std::string scope = c.scope;
    const std::vector<std::string> pictures = {R"(P, "A.PDL", err)", R"(P, "B.PDL", err)", R"(P, "C.PDL", err)"};
    std::vector<std::string> saved, closed;
    // Cuts the call down to its arguments: "PDLCSSave(" has 10 characters and the closing
    // parenthesis is one more, hence 10 and size - 11. "PDLCSClose(" has 11, so the next line uses
    // 11 and size - 12.
    for (const std::string& call : Calls("PDLCSSave")) saved.push_back(call.substr(10, call.size() - 11));
    for (const std::string& call : Calls("PDLCSClose")) closed.push_back(call.substr(11, call.size() - 12));
    // A project run saves and closes all three pictures in order, even C.PDL, which has nothing to
    // change. The narrower scopes do neither.
    EXPECT_EQ(saved, scope == "PROJECT" ? pictures : std::vector<std::string>{});
    EXPECT_EQ(closed, scope == "PROJECT" ? pictures : std::vector<std::string>{});

    afxtest::Driver& ui = Ui();
    // The selection stays complete, and the link is read again after the write, so the display
    // shows the new cycle and another run can follow at once.
    if (scope == "Object") {
        EXPECT_EQ(ui.Current(IDC_PICTURE), "B.PDL");
        EXPECT_EQ(ui.Current(IDC_OBJECTS), "Pump");
        EXPECT_EQ(ui.Current(IDC_PROPERTIES), "Speed");
        EXPECT_EQ(ui.Text(IDC_CYCLE_TYPE), "2 s");  // read after the change
        EXPECT_EQ(ui.Text(IDC_TAG_NAME), "B/Pump.Speed");
        EXPECT_TRUE(ui.IsEnabled(IDC_CHANGE));
        EXPECT_EQ(ui.ProgressShown(IDC_PROGRESS), barBefore);
        EXPECT_TRUE(ui.RecordedProgress().empty());
    } else if (scope == "Picture") {
        // The property list holds its six entries but none is selected, so the link texts are
        // empty and "Change" waits for a new choice.
        EXPECT_EQ(ui.Current(IDC_PICTURE), "B.PDL");
        EXPECT_EQ(ui.Current(IDC_OBJECTS), "Pump");
        EXPECT_EQ(ui.Items(IDC_PROPERTIES).size(), 6);
        EXPECT_EQ(ui.CurrentRow(IDC_PROPERTIES), -1);
        EXPECT_EQ(ui.Text(IDC_CYCLE_TYPE), "");
        EXPECT_FALSE(ui.IsEnabled(IDC_CHANGE));
        ExpectProgressEndedAt(2, 3);
    } else {
        EXPECT_EQ(ui.CurrentRow(IDC_PICTURE), -1);
        EXPECT_TRUE(ui.Items(IDC_OBJECTS).empty());
        EXPECT_TRUE(ui.Items(IDC_PROPERTIES).empty());
        EXPECT_EQ(ui.Text(IDC_LINK_TYPE), "");
        EXPECT_FALSE(ui.IsEnabled(IDC_CHANGE));
        ExpectProgressEndedAt(2, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(ScopesAndFilters, ScopeTest, testing::ValuesIn(kScopeCases), CaseName);

// In the Object scope a run reads a property and then reads the selected one again for the
// display, whether or not anything was written. The display reads are therefore at the odd
// positions, 1 to 11.
TEST_F(ChangeTest, ObjectScopeShowsTheSelectedLinkAfterEachProperty)
{
    StartOnPumpSpeed();
    Change("Object", "All Properties");
    const std::vector<std::string> reads = Calls("PDLCSGetLink");
    ASSERT_EQ(reads.size(), 12u);  // each of the six properties, then the selected one
    for (std::size_t i = 1; i < reads.size(); i += 2)
        EXPECT_EQ(reads[i], R"(PDLCSGetLink(P, "B.PDL", "Pump", "Speed", link, err))");

    // Builds on the first run: "Speed" is now at "2 s", so that has to be the "From" cycle. One
    // property gives two reads, its own and the one for the display.
    Change("Object", "Selected Property", "2 s", "1 s");
    EXPECT_EQ(Calls("PDLCSGetLink").size(), 2u);
    EXPECT_EQ(Calls("PDLCSSetLink"), std::vector<std::string>{SetLink("B.PDL", "Pump", "Speed", 1, 3, "B/Pump.Speed")});
    EXPECT_EQ(Ui().Text(IDC_CYCLE_TYPE), "1 s");
}

TEST_F(ChangeTest, FromEqualToStillWritesTagLinksBack)
{
    StartOnPumpSpeed();
    const std::string before = Dump();
    Change("Picture", "All Properties", "500 ms", "500 ms");
    EXPECT_EQ(Calls("PDLCSSetLink").size(), 5u);
    EXPECT_EQ(Calls("PDLCSGetLink").size(), 7u);  // the non-tag and other-cycle links are only read
    EXPECT_EQ(Dump(), before);
}

// Types 0 to 7 at the same cycle isolate the type as the deciding factor: t1 and t2 are written,
// the rest not. u1 has a matching type at another cycle, so both conditions must hold.
TEST_F(ChangeTest, OnlyTagLinksAtTheFromCycleChange)
{
    MakeProject(R"(
project "Types.mcp"
picture "T.PDL"
  object "O"
    property "t0" type 0 cycle 2
    property "t1" type 1 cycle 2 tag "one"
    property "t2" type 2 cycle 2 tag "two"
    property "t3" type 3 cycle 2
    property "t4" type 4 cycle 2
    property "t5" type 5 cycle 2
    property "t6" type 6 cycle 2
    property "t7" type 7 cycle 2
    property "u1" type 1 cycle 235 tag "other cycle"
)");
    Start();
    Ui().Choose(IDC_PICTURE, "T.PDL");
    Ui().Choose(IDC_OBJECTS, "O");
    Ui().Choose(IDC_PROPERTIES, "t1");
    // Neither "From" nor the scope is chosen here, so the test relies on the dialog already
    // standing at cycle 2 and at a scope that covers object "O".
    Ui().Choose(IDC_TO_CYCLE, "Picture cycle");
    Ui().Choose(IDC_PROPERTY_FILTER, "All Properties");
    ClearTrace();
    Ui().Click(IDC_CHANGE);
    EXPECT_EQ(Calls("PDLCSSetLink"), (std::vector<std::string>{SetLink("T.PDL", "O", "t1", 1, 255, "one"),
                                                               SetLink("T.PDL", "O", "t2", 2, 255, "two")}));
}

TEST_F(ChangeTest, AProjectRunChangesOnlyTheLinksThatMatch)
{
    StartOnPumpSpeed();
    const std::string before = Dump();
    Change("PROJECT", "All Properties");
    // Derives the expected project from the dump taken before the run. $1 keeps the type, and the
    // blank after "cycle 2" keeps a number such as 235 from matching at its first digit.
    const std::string expected = std::regex_replace(before, std::regex("type ([12]) cycle 2 "), "type $1 cycle 4 ");
    // Without this, a pattern that matches nothing would leave both dumps equal, and the test
    // would pass on a run that did nothing.
    EXPECT_NE(expected, before);
    EXPECT_EQ(Dump(), expected);
}

// An Object run neither saves nor closes the picture itself, so the change is checked after the
// dialog has ended and a second one reads the picture afresh.
TEST_F(ChangeTest, AChangeSurvivesEndingWithEsc)
{
    StartOnPumpSpeed();
    Change("Object", "Selected Property");
    Ui().Press(VK_ESCAPE);
    ASSERT_TRUE(Dialog().IsEnded());

    Start();
    Ui().Choose(IDC_PICTURE, "B.PDL");
    Ui().Choose(IDC_OBJECTS, "Pump");
    Ui().Choose(IDC_PROPERTIES, "Speed");
    EXPECT_EQ(Ui().Text(IDC_CYCLE_TYPE), "2 s");
    EXPECT_NE(Dump("B.PDL").find(R"(property "Speed" type 1 cycle 4 tag "B/Pump.Speed")"), std::string::npos);
}

// Faults in single pictures and links leave the rest of a project run whole.
TEST_F(ChangeTest, AProjectRunGoesOnPastFailures)
{
    // Adds two faulty pictures to the plant: D.PDL has a matching link but is made read-only
    // below, and E.PDL is a file the library cannot open as a picture.
    MakeProject(std::string(kPlant) + R"(
picture "D.PDL"
  object "Gauge"
    property "Value" type 1 cycle 2 tag "D/Gauge"
file "E.PDL" "not a picture database"
)");
    chmod((m_folder + "/Plant/GraCS/D.PDL").c_str(), 0444);
    Start();
    Ui().Choose(IDC_PICTURE, "B.PDL");
    Ui().Choose(IDC_OBJECTS, "Pump");
    Ui().Choose(IDC_PROPERTIES, "Speed");
    const std::string before = Dump("D.PDL");
    // Colons narrow a rule from the call to picture, object and property; a semicolon separates
    // rules.
    FailCalls("PDLCSGetLink:A.PDL:Motor:Speed;PDLCSSetLink:B.PDL:Fan:Speed");

    testing::internal::CaptureStderr();
    Change("PROJECT", "All Properties");
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    for (const char* call : {"PDLCSGetLink: E1= 0x0000fa11", "PDLCSSetLink: E1= 0x0000fa11",
                             "PDLCSSetLink: E1=", "PDLCSOpenEx: E1=", "PDLCSEnumObjList: E1="})
        EXPECT_NE(diagnostics.find(std::string("Error in ") + call), std::string::npos) << call << "\n" << diagnostics;

    // Every picture is saved and closed, the faulty ones too.
    const std::vector<std::string> saved = Calls("PDLCSSave");
    const std::vector<std::string> closed = Calls("PDLCSClose");
    for (const char* picture : {"A.PDL", "B.PDL", "C.PDL", "D.PDL", "E.PDL"}) {
        const std::string call = std::string("(P, \"") + picture + "\", err)";
        EXPECT_EQ(std::count(saved.begin(), saved.end(), "PDLCSSave" + call), 1) << picture;
        EXPECT_EQ(std::count(closed.begin(), closed.end(), "PDLCSClose" + call), 1) << picture;
    }
    // The failed read is not written back; everything else that matches is.
    const std::vector<std::string> written = Calls("PDLCSSetLink");
    // The read of Motor's "Speed" fails, so there is no record to write; its neighbour "Torque" in
    // the same object is still changed.
    EXPECT_EQ(std::count(written.begin(), written.end(), SetLink("A.PDL", "Motor", "Speed", 1, 4, "A/Motor.Speed")), 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), SetLink("A.PDL", "Motor", "Torque", 1, 4, "A/Motor.Torque")),
              1);
    EXPECT_EQ(std::count(written.begin(), written.end(), SetLink("B.PDL", "Pump", "Flow", 2, 4, "B/Pump.Flow")), 1);
    EXPECT_EQ(Dump("D.PDL"), before);
    EXPECT_EQ(Ui().CurrentRow(IDC_PICTURE), -1);
}

// A failed read may leave a plausible link in the record: a tag link at the
// "From" cycle. None of it is written back, in any scope.
TEST_F(ChangeTest, WhatAFailedReadLeftIsNeverWrittenBack)
{
    StartOnPumpSpeed();
    // The suffix +garbage makes the failing call leave such a link in the record. The contents
    // then do not show that the read failed, so the run has to go by the result of the call.
    FailCalls("PDLCSGetLink:B.PDL:Pump:Speed+garbage");
    // The order matters, as a project run ends with no selection. The Object run moves Pump's
    // other three matching links to cycle 4; the PROJECT run still finds Motor's two and Fan's
    // one, so both rounds have writes to check.
    for (const char* scope : {"Object", "PROJECT"}) {
        SCOPED_TRACE(scope);
        testing::internal::CaptureStderr();
        Change(scope, "All Properties");
        testing::internal::GetCapturedStderr();
        const std::vector<std::string> written = Calls("PDLCSSetLink");
        EXPECT_FALSE(written.empty());  // the other links were changed
        for (const std::string& call : written)
            EXPECT_EQ(call.find(R"(, "B.PDL", "Pump", "Speed", )"), std::string::npos) << call;
        EXPECT_NE(Dump("B.PDL").find(R"(property "Speed" type 1 cycle 2 tag "B/Pump.Speed")"), std::string::npos);
    }
}

TEST_F(ChangeTest, InputThatArrivesDuringARunWaitsForItsEnd)
{
    StartOnPumpSpeed();
    Ui().Choose(IDC_SCOPE, "PROJECT");
    Ui().Choose(IDC_PROPERTY_FILTER, "All Properties");
    // Esc is waiting in the queue when the click starts the run.
    Ui().QueueKey(VK_ESCAPE);
    // Clicks directly and not through Change(), whose choices would come between the queued key
    // and the run.
    Ui().Click(IDC_CHANGE);
    EXPECT_FALSE(Dialog().IsEnded());
    EXPECT_EQ(Calls("PDLCSClose").size(), 3u);  // the run went to its end
    afxtest::ProcessEvents();
    EXPECT_TRUE(Dialog().IsEnded());
}

// Each repaint during a run shows the object list as it then holds it, and
// between repaints nothing of it moves on screen: no rows scrolled out of
// date, no current row copied down the list.
TEST_F(ChangeTest, TheObjectListShowsWhatItHoldsDuringARun)
{
    // Six pictures of 40 objects with 3 properties each give 720 links to change. The object
    // numbers 10 to 49 have two digits, so sorting as text keeps them in numeric order.
    std::string text = "project \"Plant.mcp\"\n";
    for (int picture = 1; picture <= 6; ++picture) {
        text += "picture \"P" + std::to_string(picture) + ".PDL\"\n";
        for (int object = 10; object < 50; ++object) {
            text += "  object \"Object " + std::to_string(object) + "\"\n";
            for (int property = 1; property <= 3; ++property)
                text += "    property \"Value" + std::to_string(property) + "\" type 1 cycle 2 tag \"T\"\n";
        }
    }
    MakeProject(text);
    Start();
    Ui().Choose(IDC_PICTURE, "P1.PDL");
    Ui().Choose(IDC_OBJECTS, "Object 10");
    Ui().Choose(IDC_PROPERTIES, "Value1");
    Ui().Choose(IDC_SCOPE, "PROJECT");
    Ui().Choose(IDC_PROPERTY_FILTER, "All Properties");
    Ui().WatchListOnRepaints(IDC_OBJECTS);
    Ui().Click(IDC_CHANGE);

    const afxtest::Driver::ListWatch watch = Ui().WatchedList();
    EXPECT_GE(watch.made, 1);
    EXPECT_GE(watch.left, 1);
    // The message is evaluated when the expectation fails, and then faults has an entry, so
    // front() is not called on an empty list.
    EXPECT_TRUE(watch.faults.empty()) << watch.faults.size() << " faults, the first: " << watch.faults.front();
    EXPECT_EQ(Calls("PDLCSSetLink").size(), 6u * 40u * 3u);
}

// The longest account a run gives is shown whole: more pictures than it
// names, each with a long name, more than it names that could not be opened,
// and the library's texts at their longest.
TEST_F(ChangeTest, TheLongestAccountIsShownWhole)
{
    auto words = [](const std::string& word, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i > 0 ? " " : "") + word + std::to_string(i);
        return text;
    };
    const std::string object = words("object", 18);
    const std::string property = words("value", 21);
    std::string text = "project \"Plant.mcp\"\n";
    std::string rules = "PDLCSSetLink";
    std::string first;
    // Fourteen pictures, 10 to 23. The last four, 20 to 23, get a rule against opening; in the
    // other ten the opening works and the one matching link fails to be written.
    for (int picture = 10; picture < 24; ++picture) {
        const std::string name = "Picture " + std::to_string(picture) + " " + words("feed", 20) + ".PDL";
        text += "picture \"" + name + "\"\n  object \"" + object + "\"\n    property \"" + property +
                "\" type 1 cycle 2 tag \"T\"\n";
        if (picture >= 20) rules += ";PDLCSOpenEx:" + name;
        if (first.empty()) first = name;
    }
    MakeProject(text);
    Start();
    Ui().Choose(IDC_PICTURE, first);
    Ui().Choose(IDC_OBJECTS, object);
    Ui().Choose(IDC_PROPERTIES, property);
    FailCalls(rules);
    testing::internal::CaptureStderr();
    Change("PROJECT", "All Properties");
    testing::internal::GetCapturedStderr();

    ASSERT_EQ(afxtest::MessageBoxes().size(), 1u);
    const std::string account = afxtest::MessageBoxText();
    // Ten of the fourteen pictures are named, which leaves 4 more; of the four that could not be
    // opened three are named, which leaves 1 more.
    EXPECT_NE(account.find(" and 4 more\n"), std::string::npos) << account;
    EXPECT_NE(account.find("\nand 1 more\n"), std::string::npos) << account;
    EXPECT_NE(account.find("keep the cycle they had."), std::string::npos) << account;
    EXPECT_TRUE(account.ends_with("then run it again.")) << account;
    EXPECT_EQ(afxtest::MessageBoxIcon(), UINT(MB_ICONWARNING));
    EXPECT_TRUE(afxtest::MessageBoxShownWhole()) << account.size() << " bytes:\n" << account;
    afxtest::CloseMessageBoxes();
}

// A picture the run changed nothing in loses nothing when it cannot be
// saved: the call is told on standard error, and the run says nothing.
// What an earlier Object or Picture run left unsaved in the open picture is
// lost with a failed save, so it is a failure wherever this run changed nothing.
TEST_F(ChangeTest, AFailedSaveWhereNothingChangedIsCountedToo)
{
    MakeProject(kPlant);
    chmod((m_folder + "/Plant/GraCS/C.PDL").c_str(), 0444);
    Start();
    Ui().Choose(IDC_PICTURE, "B.PDL");
    Ui().Choose(IDC_OBJECTS, "Pump");
    Ui().Choose(IDC_PROPERTIES, "Speed");

    testing::internal::CaptureStderr();
    Change("PROJECT", "All Properties");
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    EXPECT_NE(diagnostics.find("Error in PDLCSSave: E1= 0x00000005"), std::string::npos) << diagnostics;
    ASSERT_EQ(afxtest::MessageBoxes().size(), 1u);
    const std::string text = afxtest::MessageBoxText();
    for (const char* line : {"Other failed steps (listing, saving or closing): 1\n", "In the pictures: C.PDL\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    afxtest::CloseMessageBoxes();
}

// A run in which calls failed ends with one message that gives its account.
struct FailureCase {
    const char* name;
    const char* scope;
    const char* filter;
    const char* failRules;
    const char* readOnly;  // a picture whose file the run may not write
    const char* locked;    // a picture another connection holds for writing
    int changed;
    int failed;
    // A negative value means that the test does not look at this line.
    int other;  // 0: the line is left out
    const char* pictures;
    const char* firstError;
    const char* diagnostic;
    int unopened = 0;  // pictures that could not be opened
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// The counts follow from eight matching links: two in A.PDL, five in B.PDL, one in D.PDL. A
// read-only D.PDL gives 7 changed and 1 failed. Links in a picture that could not be opened count
// as neither: without D.PDL and with A.PDL's writes failing, 5 are changed and 2 failed. With
// "Selected Property" three matching links are called "Speed", so 3 are changed.
const FailureCase kFailureCases[] = {
    {"read_only_picture", "PROJECT", "All Properties", "", "D.PDL", nullptr, 7, 1, -1, "D.PDL",
     "PDLCSSetLink: picture \"D.PDL\", object \"Gauge\", property \"Value\": ",
     "Error in PDLCSSetLink: E1= 0x00000005"},
    {"injected_write", "Picture", "All Properties", "PDLCSSetLink:B.PDL:Pump:Flow", nullptr, nullptr, 4, 1, 0, "B.PDL",
     "injected failure in PDLCSSetLink: picture \"B.PDL\", object \"Pump\", property \"Flow\"",
     "Error in PDLCSSetLink: E1= 0x0000fa11"},
    {"injected_read_and_write", "PROJECT", "All Properties", "PDLCSGetLink:A.PDL;PDLCSSetLink:B.PDL:Fan", nullptr,
     nullptr, 5, 3, 0, "A.PDL, B.PDL", "injected failure in PDLCSGetLink: picture \"A.PDL\", object \"Motor\"",
     "Error in PDLCSGetLink: E1= 0x0000fa11"},
    {"save_and_close", "PROJECT", "All Properties", "PDLCSSave:A.PDL;PDLCSClose:C.PDL", nullptr, nullptr, 8, 0, 2,
     "A.PDL, C.PDL", "injected failure in PDLCSSave: picture \"A.PDL\"", "Error in PDLCSClose: E1= 0x0000fa11"},
    // Told once, with the library's text; the listing, saving and closing
    // that fail with it are not counted again.
    {"picture_not_opened", "PROJECT", "Selected Property", "PDLCSOpenEx:C.PDL", nullptr, nullptr, 3, 0, 0, "C.PDL",
     "Could not be opened:\nC.PDL: injected failure in PDLCSOpenEx: picture \"C.PDL\"",
     "Error in PDLCSOpenEx: E1= 0x0000fa11", 1},
    {"picture_not_opened_among_others", "PROJECT", "All Properties", "PDLCSOpenEx:D.PDL;PDLCSSetLink:A.PDL", nullptr,
     nullptr, 5, 2, 0, "A.PDL, D.PDL",
     "Could not be opened:\nD.PDL: injected failure in PDLCSOpenEx: picture \"D.PDL\"",
     "Error in PDLCSEnumObjList: E1=", 1},
    {"busy_picture", "Object", "Selected Property", "", nullptr, "B.PDL", 0, 1, 0, "B.PDL",
     "PDLCSSetLink: picture \"B.PDL\", object \"Pump\", property \"Speed\": the picture is locked",
     "Error in PDLCSSetLink: E1= 0x00000006"},
};

class FailureTest : public ChangeTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, TheRunEndsWithOneAccountOfWhatFailed)
{
    const FailureCase& c = GetParam();
    MakeProject(std::string(kPlant) + R"(
picture "D.PDL"
  object "Gauge"
    property "Value" type 1 cycle 2 tag "D/Gauge"
)");
    if (c.readOnly) chmod((m_folder + "/Plant/GraCS/" + c.readOnly).c_str(), 0444);
    Start();
    Ui().Choose(IDC_PICTURE, "B.PDL");
    Ui().Choose(IDC_OBJECTS, "Pump");
    Ui().Choose(IDC_PROPERTIES, "Speed");
    // Set after the browsing, so that the rules meet the run and not the choices that lead to it.
    FailCalls(c.failRules);
    std::string diagnostics;
    {
        // The picture is held until the end of the block: the run happens under the lock, which is
        // gone before the checks. Cases without a lock get a null pointer.
        const auto held = c.locked ? std::make_unique<HeldPicture>(m_folder + "/Plant/GraCS/" + c.locked) : nullptr;
        testing::internal::CaptureStderr();
        Change(c.scope, c.filter);
        diagnostics = testing::internal::GetCapturedStderr();
    }

    EXPECT_NE(diagnostics.find(c.diagnostic), std::string::npos) << diagnostics;
    ASSERT_EQ(afxtest::MessageBoxes().size(), 1u);
    const std::string text = afxtest::MessageBoxText();
    EXPECT_NE(text.find("Links changed: " + std::to_string(c.changed) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Links that could not be read or written: " + std::to_string(c.failed) + "\n"),
              std::string::npos)
        << text;
    const std::string other = "Other failed steps (listing, saving or closing): ";
    // Above 0 the count must appear, at 0 the whole line must be missing, and below 0 nothing is
    // checked.
    if (c.other > 0) {
        EXPECT_NE(text.find(other + std::to_string(c.other) + "\n"), std::string::npos) << text;
    } else if (c.other == 0) {
        EXPECT_EQ(text.find(other), std::string::npos) << text;
    }
    EXPECT_NE(text.find(std::string("In the pictures: ") + c.pictures + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(c.firstError), std::string::npos) << text;
    const std::string unopened = "Pictures that could not be opened: ";
    if (c.unopened > 0) {
        EXPECT_NE(text.find(unopened + std::to_string(c.unopened) + "\n"), std::string::npos) << text;
        // First and last position agree, so the library's text for the failed opening appears
        // once.
        EXPECT_EQ(text.find("injected failure in PDLCSOpenEx"), text.rfind("injected failure in PDLCSOpenEx")) << text;
    } else {
        EXPECT_EQ(text.find(unopened), std::string::npos) << text;
    }
    const std::size_t said = text.find("The engineering system said:\n");
    // Where the sole failure is a picture that could not be opened, its text stands under a
    // heading of its own. The section with the library's other texts must then be missing, and
    // there are no lines to count.
    if (c.failed == 0 && c.other <= 0) {
        EXPECT_EQ(said, std::string::npos) << text;
        afxtest::CloseMessageBoxes();
        return;
    }
    ASSERT_NE(said, std::string::npos) << text;
    // Between the line that introduces them and the blank line: at most three.
    const auto errorLines = std::count(text.begin() + static_cast<std::ptrdiff_t>(said), text.end(), '\n') - 2;
    // The subtraction removes the break after the introducing line and that of the blank line.
    // With two errors there are four breaks, and 4 - 2 = 2. This needs a closing paragraph without
    // a break in it.
    EXPECT_LE(errorLines, 3) << text;
    EXPECT_GE(errorLines, 1) << text;
    afxtest::CloseMessageBoxes();
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest, testing::ValuesIn(kFailureCases), CaseName);
