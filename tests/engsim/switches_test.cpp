// The switches for tests and diagnosis: ENGSIM_TRACE and ENGSIM_FAIL.
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "engsim/src/text.h"
#include "tests/engsim/support.h"

namespace engsim_test {
namespace {

// Checks what ENGSIM_TRACE writes and what ENGSIM_FAIL provokes, by changing the variable inside
// the running process and then calling the interface through api. A changed value counts from the
// next call on, so one test can go through many rules on the same connection. Where a test needs
// an open picture, it is prepared before the first rule is set, so that the rule cannot hit the
// preparation. Outcomes are read from the return value, the error record, the output arguments and
// the names that AddName collects.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct TraceCheck {
    std::string file;
    // Starts as true, so that the test also fails if the callback never runs.
    bool enumerationLineAlreadyWritten = true;
};

// Reads the trace file while PDLCSEnumObjList is still running. Each callback overwrites the flag,
// so the test sees what the last one found.
int32_t ENGSIM_CALL CheckTraceDuringEnumeration(const char*, void* user)
{
    auto* check = static_cast<TraceCheck*>(user);
    std::string text = ReadText(check->file);
    // A missing PDLCSOpenEx line also gives true. The flag becomes false only if the line of the
    // earlier call can already be read from the file and that of the running enumeration cannot,
    // so an empty trace does not pass.
    check->enumerationLineAlreadyWritten =
        text.find("PDLCSEnumObjList") != std::string::npos || text.find("PDLCSOpenEx") == std::string::npos;
    return 1;
}

TEST_F(EngsimTest, TraceHasOneLinePerCall)
{
    MakeProject(kProjectText);
    std::string trace = folder + "/trace.txt";
    SetVariable("ENGSIM_TRACE", trace.c_str());
    const char* p = project.c_str();
    ApiErrorRecord err{};
    uint32_t count = 0;
    std::vector<std::string> names;
    LinkRecord link{};
    char value[64];
    TraceCheck check{trace};
    // The test connects and opens the picture by direct calls, after the variable is set, because
    // the expected list must name every traced call from DMConnectA on.
    api->DMConnectA("c:\\", 0, nullptr, &err);
    api->DMEnumOpenedProjectsA(&count, AddName, &names, &err);
    api->PDLCSGetOleAppPtr(0, &err);
    api->PDLCSOpenEx(p, "Boiler.PDL", 0, &err);
    api->PDLCSEnumObjList(p, "Boiler.PDL", CheckTraceDuringEnumeration, &check, &err);
    api->PDLCSGetLink(p, "Boiler.PDL", "Ventil_\xE4", "Zustand", &link, &err);
    LinkRecord written = MakeLinkRecord({1, 4, "a\"b\\c\x01"});
    api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &written, &err);
    // The one call here that fails, so that the trace also shows the bracket with E1, E2 and the
    // message.
    api->PDLCSGetLink(p, "Boiler.PDL", "Pump1", "Nope", &link, &err);
    api->PDLCSGetPropertyEx(p, "Boiler.PDL", "Pump1", "Text", value, sizeof value, &err);
    api->PDLCSEnumPropertyEx(p, "Boiler.PDL", "Pump1", AddName, &names, 1, &err);
    api->PDLCSDelOleAppPtr(0);
    api->DMDisConnectA(&err);

    std::string q = engsim::Quoted(project);  // a Windows path has backslashes to escape
    // The expected lines are mostly raw strings, as a sequence like \xE4 must stand in the file as
    // four characters and not as one byte. A record passed in is spelled out among the arguments,
    // while a result follows "->" behind the return value. q brings its own quotes.
    EXPECT_EQ(Lines(ReadText(trace)),
              (std::vector<std::string>{
                  R"(DMConnectA("c:\\", 0, NULL, err) = 1)",
                  R"(DMEnumOpenedProjectsA(count, callback, user, err) = 1)",
                  R"(PDLCSGetOleAppPtr(0, err) = 1)",
                  "PDLCSOpenEx(" + q + R"(, "Boiler.PDL", 0, err) = 1)",
                  "PDLCSEnumObjList(" + q + R"(, "Boiler.PDL", callback, user, err) = 1)",
                  "PDLCSGetLink(" + q + R"(, "Boiler.PDL", "Ventil_\xE4", "Zustand", link, err) = 1)" +
                      R"( -> {LinkType=2, UpdateCycle=255, TagName="Ventil/Zust\xC3\xA4nde"})",
                  "PDLCSSetLink(" + q + R"(, "Boiler.PDL", "Pump1", "Speed", )" +
                      R"({LinkType=1, UpdateCycle=4, TagName="a\"b\\c\x01"}, err) = 1)",
                  "PDLCSGetLink(" + q + R"(, "Boiler.PDL", "Pump1", "Nope", link, err) = 0)" +
                      R"( [E1=0x00000003, E2=0x00000000, "PDLCSGetLink: picture \"Boiler.PDL\", )" +
                      R"(object \"Pump1\", property \"Nope\": no such property"])",
                  "PDLCSGetPropertyEx(" + q + R"(, "Boiler.PDL", "Pump1", "Text", value, 64, err) = 1 -> "Hello")",
                  "PDLCSEnumPropertyEx(" + q + R"(, "Boiler.PDL", "Pump1", callback, user, 1, err) = 1)",
                  R"(PDLCSDelOleAppPtr(0) = 1)",
                  R"(DMDisConnectA(err) = 1)",
              }));
    EXPECT_FALSE(check.enumerationLineAlreadyWritten);  // written when the call returns, lines before at once

    // A new name takes effect at the next call; no name, no trace.
    std::string second = folder + "/second.txt";
    SetVariable("ENGSIM_TRACE", second.c_str());
    // Without a record the caller sees only the 0, yet the trace line still carries E1 and the
    // message.
    api->DMDisConnectA(nullptr);
    ClearVariable("ENGSIM_TRACE");
    api->DMDisConnectA(&err);
    // Still the twelve lines of the calls above: neither the call traced to the second file nor
    // the untraced one was added here.
    EXPECT_EQ(Lines(ReadText(trace)).size(), 12u);
    EXPECT_EQ(Lines(ReadText(second)),
              (std::vector<std::string>{R"(DMDisConnectA(NULL) = 0 [E1=0x00000001, E2=0x00000000, )"
                                        R"("DMDisConnectA: the argument err is NULL"])"}));
}

// A rule names a function, then optionally picture, object and property, separated by colons.
// Parts left out match everything, as does "*": "PDLCSGetLink:*:*:Speed" hits Speed of any object,
// while "PDLCSGetLink:Other.PDL" leaves Boiler.PDL alone. Semicolons separate rules, and spaces
// around a rule do not count. Names are written with escapes, so the text \xE4 in a rule matches
// the single byte 0xE4 in the call.
TEST_F(EngsimTest, FaultRulesFailChosenCalls)
{
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    const char* p = project.c_str();
    std::vector<std::string> names;
    LinkRecord link{};
    // Differs from the stored link in every field, so a write that got through in spite of its
    // rule would show in the read after the loop.
    LinkRecord written = MakeLinkRecord({2, 6, "Injected"});
    // The returned function runs long after getLink has returned, so it copies the pointers object
    // and property. Only link, which lives as long as the test, is held by reference.
    auto getLink = [&](const char* object, const char* property) {
        return [this, p, object, property, &link](ApiErrorRecord* err) {
            return api->PDLCSGetLink(p, "Boiler.PDL", object, property, &link, err);
        };
    };
    // In an enumeration @N counts the names delivered, not the calls: "PDLCSEnumObjList@2" fails
    // after two names, and without @ none is delivered. "PDLCSEnumProperty@9" lies beyond the
    // three properties of Pump1, so all three arrive and the call fails all the same.
    struct Case {
        const char* rules;
        std::function<int32_t(ApiErrorRecord*)> call;
        bool fails;
        size_t delivered;
    } cases[] = {
        {"PDLCSGetLink", getLink("Pump1", "Speed"), true, 0},
        {"PDLCSGetLink:Boiler.PDL:Pump1:Color", getLink("Pump1", "Speed"), false, 0},
        {"PDLCSGetLink:Boiler.PDL:Pump1:Color", getLink("Pump1", "Color"), true, 0},
        {"PDLCSGetLink:*:*:Speed", getLink("Pump1", "Speed"), true, 0},
        {"PDLCSGetLink:Other.PDL", getLink("Pump1", "Speed"), false, 0},
        {"PDLCSGetLink:Boiler.PDL:Ventil_\\xE4", getLink("Ventil_\xE4", "Zustand"), true, 0},
        {"PDLCSSetLink:Boiler.PDL:Pump1", getLink("Pump1", "Speed"), false, 0},
        {"*:Boiler.PDL", [&](auto err) { return api->PDLCSOpenEx(p, "Boiler.PDL", 0, err); }, true, 0},
        {" PDLCSSave ; PDLCSClose ", [&](auto err) { return api->PDLCSClose(p, "Boiler.PDL", err); }, true, 0},
        {"PDLCSSetLink", [&](auto err) { return api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &written, err); },
         true, 0},
        {"PDLCSEnumObjList@2", [&](auto err) { return api->PDLCSEnumObjList(p, "Boiler.PDL", AddName, &names, err); },
         true, 2},
        {"PDLCSEnumPropertyEx",
         [&](auto err) { return api->PDLCSEnumPropertyEx(p, "Boiler.PDL", "Pump1", AddName, &names, 1, err); }, true,
         0},
        {"PDLCSEnumProperty@9",
         [&](auto err) { return api->PDLCSEnumProperty(p, "Boiler.PDL", "Pump1", AddName, &names, err); }, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        SetVariable("ENGSIM_FAIL", c.rules);
        // The enumerations share this list, so without clearing it the count would include names
        // from earlier cases.
        names.clear();
        ApiErrorRecord err{};
        int32_t result = c.call(&err);
        if (c.fails) {
            // The text stops at PDLCS because the cases call different functions. The full message
            // is compared after the loop.
            EXPECT_TRUE(Failed(result, err, ENGSIM_E_INJECTED, "injected failure in PDLCS"));
            EXPECT_EQ(err.E2, 0u);
        } else {
            EXPECT_NE(result, 0) << err.text;
        }
        EXPECT_EQ(names.size(), c.delivered);
    }
    ClearVariable("ENGSIM_FAIL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"),
              (Link{1, 2, "Boiler/Speed"}));  // the injected write wrote nothing

    SetVariable("ENGSIM_FAIL", "PDLCSGetLink");
    ApiErrorRecord err{};
    EXPECT_FALSE(api->PDLCSGetLink(p, "Boiler.PDL", "Pump1", "Speed", &link, &err));
    EXPECT_STREQ(err.text,
                 "injected failure in PDLCSGetLink: picture \"Boiler.PDL\", object \"Pump1\", property \"Speed\"");

    // @N lets the first N matching calls pass.
    SetVariable("ENGSIM_FAIL", "PDLCSSetLink@2");
    // The rule goes on failing once its two calls are used up: the third and the fourth call both
    // return 0.
    std::vector<int32_t> results;
    for (int i = 0; i < 4; ++i) results.push_back(api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &written, &err));
    EXPECT_EQ(results, (std::vector<int32_t>{1, 1, 0, 0}));
}

TEST_F(EngsimTest, FaultRulesReachTheConnection)
{
    // The projects are only names in the variable, no such files are created, and the enumeration
    // still delivers them.
    SetVariable("ENGSIM_PROJECTS", std::string("/a/A.mcp") + kListSeparator + "/b/B.mcp");
    ApiErrorRecord err{};
    uint32_t count = 0;
    SetVariable("ENGSIM_FAIL", "DMConnectA");
    EXPECT_TRUE(
        Failed(api->DMConnectA("c:\\", 0, nullptr, &err), err, ENGSIM_E_INJECTED, "injected failure in DMConnectA"));
    ClearVariable("ENGSIM_FAIL");
    std::vector<std::string> names;
    EXPECT_FALSE(api->DMEnumOpenedProjectsA(&count, AddName, &names, &err));  // still not connected
    ASSERT_TRUE(api->DMConnectA("c:\\", 0, nullptr, &err));

    // Unlike the picture enumerations above, this one delivers every project before it fails if
    // the rule has no @N. With @1 it stops after the first name.
    struct Case {
        const char* rules;
        std::vector<std::string> delivered;
    } cases[] = {{"DMEnumOpenedProjectsA", {"/a/A.mcp", "/b/B.mcp"}}, {"DMEnumOpenedProjectsA@1", {"/a/A.mcp"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        SetVariable("ENGSIM_FAIL", c.rules);
        names.clear();
        // Otherwise the record of the case before, which holds the same message, could satisfy the
        // check.
        err = {};
        EXPECT_TRUE(Failed(api->DMEnumOpenedProjectsA(&count, AddName, &names, &err), err, ENGSIM_E_INJECTED,
                           "injected failure in DMEnumOpenedProjectsA"));
        EXPECT_EQ(names, c.delivered);
    }

    SetVariable("ENGSIM_FAIL", "PDLCSGetOleAppPtr");
    EXPECT_TRUE(Failed(api->PDLCSGetOleAppPtr(0, &err), err, ENGSIM_E_INJECTED, "PDLCSGetOleAppPtr"));
    ClearVariable("ENGSIM_FAIL");
    // The pointer is really obtained first, so that the 0 from PDLCSDelOleAppPtr below comes from
    // the rule and not from a missing pointer.
    ASSERT_TRUE(api->PDLCSGetOleAppPtr(0, &err));
    SetVariable("ENGSIM_FAIL", "PDLCSDelOleAppPtr;DMDisConnectA");
    // This function takes no error record, so the return value is all that shows the failure.
    EXPECT_EQ(api->PDLCSDelOleAppPtr(0), 0);
    EXPECT_TRUE(Failed(api->DMDisConnectA(&err), err, ENGSIM_E_INJECTED, "DMDisConnectA"));
}

// "+garbage": the injected failure leaves a wrong but plausible output behind,
// as a caller must never trust the output of a failed call.
TEST_F(EngsimTest, GarbageRulesSpoilTheOutputOfTheFailedCall)
{
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    const char* p = project.c_str();
    // The length 8 takes in the NUL that ends the literal. With 248 filler bytes that makes 256,
    // the whole TagName field: a caller reading it as a C string sees a harmless "garbage".
    std::string garbageName = std::string("garbage", 8) + std::string(248, '\xA5');
    // Fills the record with 0x5A before each call, so that fields the call did not touch can be
    // told from fields it wrote.
    auto read = [&](LinkRecord* link, ApiErrorRecord* err) {
        std::memset(link, 0x5A, sizeof *link);
        return api->PDLCSGetLink(p, "Boiler.PDL", "Pump1", "Speed", link, err);
    };
    LinkRecord link;
    ApiErrorRecord err{};

    SetVariable("ENGSIM_FAIL", "PDLCSGetLink:Boiler.PDL:Pump1:Speed+garbage");
    EXPECT_TRUE(Failed(read(&link, &err), err, ENGSIM_E_INJECTED, "injected failure in PDLCSGetLink"));
    // Type and cycle are the true values of Speed. Only the tag name is wrong, which makes the
    // record look plausible.
    EXPECT_EQ(link.LinkType, 1);
    EXPECT_EQ(link.UpdateCycle, 2);
    EXPECT_EQ(std::string(link.TagName, sizeof link.TagName), garbageName);
    EXPECT_TRUE(api->PDLCSGetLink(p, "Boiler.PDL", "Pump1", "Color", &link, &err));  // other properties read

    // Both suffixes together: the first read passes and gives the true tag, the second fails and
    // leaves garbage.
    SetVariable("ENGSIM_FAIL", "PDLCSGetLink:*:*:Speed@1+garbage");
    ASSERT_TRUE(read(&link, &err));
    EXPECT_EQ(std::string(link.TagName), "Boiler/Speed");
    EXPECT_FALSE(read(&link, &err));
    EXPECT_EQ(std::string(link.TagName, sizeof link.TagName), garbageName);

    SetVariable("ENGSIM_FAIL", "PDLCSGetLink:*:*:Speed@1");  // without: the record stays as it was
    ASSERT_TRUE(read(&link, &err));
    EXPECT_FALSE(read(&link, &err));
    // Four bytes of 0x5A from the fill in read, so the failed call wrote nothing here.
    EXPECT_EQ(link.LinkType, 0x5A5A5A5A);

    SetVariable("ENGSIM_FAIL", "PDLCSGetPropertyEx+garbage;DMEnumOpenedProjectsA+garbage");
    char value[8];
    EXPECT_FALSE(api->PDLCSGetPropertyEx(p, "Boiler.PDL", "Pump1", "Text", value, sizeof value, &err));
    // The whole buffer is spoiled, not just the room "Hello" needs, but the eighth byte stays NUL,
    // so the text is still terminated.
    EXPECT_EQ(std::string(value, sizeof value), std::string(7, '\xA5') + '\0');
    uint32_t count = 0;
    std::vector<std::string> names;
    EXPECT_FALSE(api->DMEnumOpenedProjectsA(&count, AddName, &names, &err));
    EXPECT_EQ(count, 0xA5A5A5A5u);
    ClearVariable("ENGSIM_FAIL");
    // The garbage went only to the caller's record. The link in the picture is unchanged.
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
}

}  // namespace
}  // namespace engsim_test
