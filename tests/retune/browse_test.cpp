// Browsing from a picture to an object to a property, and the link display.

#include "tests/retune/fixture.h"

namespace {

using Texts = std::vector<std::string>;

// Objects and properties are stored out of order: the lists sort them.
const char* const kPlant = R"(
project "Plant.mcp"
picture "Boiler.PDL"
  object "Valve2"
    property "Speed" type 1 cycle 2 tag "Boiler/Valve2.Speed"
    property "Color" type 3 cycle 0 tag ""
  object "Ventil_\xE4"
    property "Position" type 1 cycle 2 tag "Boiler/Ventil"
  object "Valve10"
    property "Open" type 2 cycle 235 tag "Boiler/Valve10.Open"
  object "bypass"
  object "Empty"
picture "Empty.PDL"
)";

// Builds the start of the line on standard error for an injected failure. It stops where the error
// text begins, so a test can match it as a prefix or append the expected text.
std::string Diagnostic(const char* call)
{
    return std::string("Error in ") + call + ": E1= 0x0000fa11 ; E2= 0x00000000 ; ";
}

}  // namespace

using BrowseTest = RetuneTest;

// Walks one dialog forward and back through its stages: picture, object, property, then another
// object, then another picture. After a step back, whatever depended on the old choice must be
// gone: the lists below it, the three link texts and the enabled state of "Change".
TEST_F(BrowseTest, StagesFollowTheUsersChoices)
{
    MakeProject(kPlant);
    Start();
    afxtest::Driver& ui = Ui();
    auto linkTexts = [&] { return Texts{ui.Text(IDC_LINK_TYPE), ui.Text(IDC_CYCLE_TYPE), ui.Text(IDC_TAG_NAME)}; };
    const Texts none = {"", "", ""};

    ui.Choose(IDC_PICTURE, "Boiler.PDL");  // picture chosen
    EXPECT_EQ(ui.Current(IDC_PICTURE), "Boiler.PDL");
    // The order ignores case but compares digits as characters: "bypass" comes before "Empty", and
    // "Valve10" before "Valve2" because '1' sorts before '2'.
    EXPECT_EQ(ui.Items(IDC_OBJECTS), Texts({"bypass", "Empty", "Valve10", "Valve2", "Ventil_\xE4"}));
    EXPECT_EQ(ui.CurrentRow(IDC_OBJECTS), -1);
    EXPECT_TRUE(ui.Items(IDC_PROPERTIES).empty());
    EXPECT_EQ(linkTexts(), none);
    EXPECT_FALSE(ui.IsEnabled(IDC_CHANGE));

    ui.Choose(IDC_OBJECTS, "Valve2");  // object chosen
    EXPECT_EQ(ui.Items(IDC_PROPERTIES), Texts({"Color", "Speed"}));
    EXPECT_EQ(ui.CurrentRow(IDC_PROPERTIES), -1);
    EXPECT_EQ(linkTexts(), none);
    EXPECT_FALSE(ui.IsEnabled(IDC_CHANGE));

    ui.Choose(IDC_PROPERTIES, "Speed");  // property chosen
    EXPECT_EQ(linkTexts(), Texts({"Direct tag", "500 ms", "Boiler/Valve2.Speed"}));
    EXPECT_TRUE(ui.IsEnabled(IDC_CHANGE));

    ui.Choose(IDC_OBJECTS, "Valve10");  // another object: back to object chosen
    EXPECT_EQ(ui.Current(IDC_OBJECTS), "Valve10");
    EXPECT_EQ(ui.Items(IDC_OBJECTS).size(), 5);
    EXPECT_EQ(ui.Items(IDC_PROPERTIES), Texts({"Open"}));
    EXPECT_EQ(linkTexts(), none);
    EXPECT_FALSE(ui.IsEnabled(IDC_CHANGE));

    // A property is chosen first so that a link is on display and "Change" is enabled; otherwise
    // the checks after the picture changes would hold without anything being cleared.
    ui.Choose(IDC_PROPERTIES, "Open");
    ui.Choose(IDC_PICTURE, "Empty.PDL");  // a picture without objects
    EXPECT_TRUE(ui.Items(IDC_OBJECTS).empty());
    EXPECT_TRUE(ui.Items(IDC_PROPERTIES).empty());
    EXPECT_EQ(linkTexts(), none);
    EXPECT_FALSE(ui.IsEnabled(IDC_CHANGE));

    ui.Choose(IDC_PICTURE, "Boiler.PDL");
    ui.Choose(IDC_OBJECTS, "Empty");  // an object without properties
    EXPECT_TRUE(ui.Items(IDC_PROPERTIES).empty());
    EXPECT_FALSE(ui.IsEnabled(IDC_CHANGE));
}

// In a raw string \xE4 stays four characters, and that is how the trace writes the byte; in the
// ordinary literal passed to Choose it is the single byte 0xE4. A conversion to UTF-8 on the way
// would put two bytes in its place and fail here.
TEST_F(BrowseTest, NamesReachTheEngineeringSystemByteForByte)
{
    MakeProject(kPlant);
    Start();
    Ui().Choose(IDC_PICTURE, "Boiler.PDL");
    Ui().Choose(IDC_OBJECTS, "Ventil_\xE4");
    Ui().Choose(IDC_PROPERTIES, "Position");
    EXPECT_EQ(Calls("PDLCSEnumPropertyEx").back(),
              R"(PDLCSEnumPropertyEx(P, "Boiler.PDL", "Ventil_\xE4", callback, user, 1, err))");
    EXPECT_EQ(Calls("PDLCSGetLink").back(), R"(PDLCSGetLink(P, "Boiler.PDL", "Ventil_\xE4", "Position", link, err))");
    EXPECT_EQ(Ui().Text(IDC_TAG_NAME), "Boiler/Ventil");
}

// A repeated choice counts as a new one: the dialog calls the library again instead of keeping
// what it has read. "Speed" is read twice, and choosing the picture again opens and lists it a
// second time.
TEST_F(BrowseTest, ChoosingTheSameItemAgainReadsAfresh)
{
    MakeProject(kPlant);
    Start();
    Ui().Choose(IDC_PICTURE, "Boiler.PDL");
    Ui().Choose(IDC_OBJECTS, "Valve2");
    Ui().Choose(IDC_PROPERTIES, "Speed");
    Ui().Choose(IDC_PROPERTIES, "Speed");
    EXPECT_EQ(Calls("PDLCSGetLink").size(), 2u);

    Ui().Choose(IDC_PICTURE, "Boiler.PDL");
    EXPECT_EQ(Calls("PDLCSOpenEx"), std::vector<std::string>(2, R"(PDLCSOpenEx(P, "Boiler.PDL", 0, err))"));
    EXPECT_EQ(Calls("PDLCSEnumObjList").size(), 2u);
    EXPECT_EQ(Ui().Items(IDC_OBJECTS).size(), 5);
    EXPECT_EQ(Ui().CurrentRow(IDC_OBJECTS), -1);
    EXPECT_TRUE(Calls("PDLCSSave").empty());
    EXPECT_TRUE(Calls("PDLCSClose").empty());
}

TEST_F(BrowseTest, TheLinkDisplayShowsEachRecord)
{
    const std::string tag255(255, 't');
    MakeProject(R"(
project "Links.mcp"
picture "L.PDL"
  object "O"
    property "a_direct" type 1 cycle 2 tag "Tag.A"
    property "b_indirect" type 2 cycle 235 tag "Tag.B"
    property "c_action" type 3 cycle 255 tag "not a tag"
    property "d_dialog4" type 4 cycle 3
    property "e_connection" type 5 cycle 16
    property "f_dialog6" type 6 cycle 11
    property "g_unknown" type 7 cycle 15
    property "h_nolink"
    property "i_long" type 1 cycle 4 tag ")" +
                tag255 + R"("
)");
    Start();
    Ui().Choose(IDC_PICTURE, "L.PDL");
    Ui().Choose(IDC_OBJECTS, "O");

    // Types 4 and 6 share one text, and type 7 shows "N/A". Among the cycles, 11 gives "User cycle
    // 1" and 15 gives "User cycle 5", while 16 lies past them and shows "N/A". A property without
    // a link still shows a cycle text.
    const struct {
        const char* property;
        const char* type;
        const char* cycle;
        std::string tag;
    } cases[] = {
        {"a_direct", "Direct tag", "500 ms", "Tag.A"},
        {"b_indirect", "Indirect tag", "Window cycle", "Tag.B"},
        {"c_action", "C action", "Picture cycle", "not a tag"},
        {"d_dialog4", "Dynamic dialog", "1 s", ""},
        {"e_connection", "Direct connection", "N/A", ""},
        {"f_dialog6", "Dynamic dialog", "User cycle 1", ""},
        {"g_unknown", "N/A", "User cycle 5", ""},
        {"h_nolink", "No link", "When changed", ""},
        {"i_long", "Direct tag", "2 s", tag255},
    };
    for (const auto& c : cases) {
        Ui().Choose(IDC_PROPERTIES, c.property);
        EXPECT_EQ(Ui().Text(IDC_LINK_TYPE), c.type) << c.property;
        EXPECT_EQ(Ui().Text(IDC_CYCLE_TYPE), c.cycle) << c.property;
        EXPECT_EQ(Ui().Text(IDC_TAG_NAME), c.tag) << c.property;
        EXPECT_TRUE(Ui().IsEnabled(IDC_CHANGE)) << c.property;
    }
    // The field shows the name whole and takes no typing.
    const std::string shown = Ui().Text(IDC_TAG_NAME);
    // The last case left the 255-character tag on display. 'X' is tried after a click into the
    // field, and 'Y' after End.
    Ui().Click(IDC_TAG_NAME);
    Ui().Press('X');
    Ui().Press(VK_END);
    Ui().Press('Y');
    EXPECT_EQ(Ui().Text(IDC_TAG_NAME), shown);
}

TEST_F(BrowseTest, FailedCallsAreReportedAndBrowsingGoesOn)
{
    MakeProject(kPlant);
    Start();
    Ui().Choose(IDC_PICTURE, "Boiler.PDL");  // open already: a failed reopening leaves it so

    // The number after @ is how many entries arrive before the call fails: @2 leaves "Valve2" and
    // "Ventil_\xE4", the first two as stored, and @1 leaves "Speed". The call has a field of its
    // own because a failing PDLCSEnumPropertyEx is reported as PDLCSEnumPropList.
    const struct {
        const char* rules;
        const char* call;
        Texts objects;
        Texts properties;
    } cases[] = {
        {"PDLCSOpenEx", "PDLCSOpenEx", {"bypass", "Empty", "Valve10", "Valve2", "Ventil_\xE4"}, {"Color", "Speed"}},
        // What was enumerated before the failure stays listed.
        {"PDLCSEnumObjList@2", "PDLCSEnumObjList", {"Valve2", "Ventil_\xE4"}, {"Color", "Speed"}},
        {"PDLCSEnumPropertyEx@1",
         "PDLCSEnumPropList",
         {"bypass", "Empty", "Valve10", "Valve2", "Ventil_\xE4"},
         {"Speed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        FailCalls(c.rules);
        testing::internal::CaptureStderr();
        Ui().Choose(IDC_PICTURE, "Boiler.PDL");
        Ui().Choose(IDC_OBJECTS, "Valve2");
        const std::vector<std::string> diagnostics = Diagnostics(testing::internal::GetCapturedStderr());
        EXPECT_EQ(Ui().Items(IDC_OBJECTS), c.objects);
        EXPECT_EQ(Ui().Items(IDC_PROPERTIES), c.properties);
        // An assertion rather than an expectation, because the next line reads element 0.
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].rfind(Diagnostic(c.call), 0), 0u) << diagnostics[0];
        EXPECT_FALSE(Ui().IsEnabled(IDC_CHANGE));
    }
    // One listing from the first choice and one from each of the three rounds make four, so even a
    // failed opening does not keep the objects from being listed again.
    EXPECT_EQ(Calls("PDLCSEnumObjList").size(), 4u);  // once more after each failure

    // A failed read shows the record as the call left it, and still offers "Change".
    FailCalls("PDLCSGetLink");
    // The last round left "Speed" as the one listed property, so it can be chosen here without
    // choosing the object again.
    testing::internal::CaptureStderr();
    Ui().Choose(IDC_PROPERTIES, "Speed");
    const std::vector<std::string> diagnostics = Diagnostics(testing::internal::GetCapturedStderr());
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0],
              Diagnostic("PDLCSGetLink") +
                  R"(injected failure in PDLCSGetLink: picture "Boiler.PDL", object "Valve2", property "Speed")");
    EXPECT_EQ(Ui().Text(IDC_LINK_TYPE), "No link");
    EXPECT_EQ(Ui().Text(IDC_CYCLE_TYPE), "When changed");
    EXPECT_EQ(Ui().Text(IDC_TAG_NAME), "");
    EXPECT_TRUE(Ui().IsEnabled(IDC_CHANGE));
}

// A picture the user chooses that cannot be opened or read is said to be so,
// not shown as a picture without objects.
TEST_F(BrowseTest, APictureThatCannotBeOpenedIsTold)
{
    MakeProject(kPlant);
    // The part of a rule after the colon limits it to one picture. The first rule stops the
    // opening, the second the listing after one object has arrived; the message tells the two
    // apart as "opened" and "read".
    const struct {
        const char* rules;
        const char* told;
        const char* error;
    } cases[] = {
        {"PDLCSOpenEx:Boiler.PDL", "\"Boiler.PDL\" could not be opened",
         "injected failure in PDLCSOpenEx: picture \"Boiler.PDL\""},
        {"PDLCSEnumObjList:Boiler.PDL@1", "\"Boiler.PDL\" could not be read",
         "injected failure in PDLCSEnumObjList: picture \"Boiler.PDL\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        // A new start for each case: one box is expected each time, so none may remain from the
        // case before.
        Start();
        FailCalls(c.rules);
        testing::internal::CaptureStderr();
        Ui().Choose(IDC_PICTURE, "Boiler.PDL");
        // Ends the capture and drops the text. GoogleTest allows one capture of standard error at
        // a time, so leaving it open would abort the next case.
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(afxtest::MessageBoxes().size(), 1u);
        const std::string text = afxtest::MessageBoxText();
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("then choose the picture again.")) << text;
        EXPECT_EQ(afxtest::MessageBoxIcon(), UINT(MB_ICONWARNING));
    }
    Start();
    FailCalls("");
    Ui().Choose(IDC_PICTURE, "Empty.PDL");  // a picture without objects is no failure
    EXPECT_TRUE(afxtest::MessageBoxes().empty());
}
