// pdlcsapi.dll: the calls on pictures, their main paths and their refusals.
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/engsim/support.h"

namespace engsim_test {
namespace {

// The picture files a picture list would show: names ending in .PDL in any case.
std::vector<std::string> PictureLikeFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // The size check keeps the pointer to the last four characters inside the name. Folders
        // are not filtered out, so one named like a picture is listed too.
        if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".pdl") == 0) names.push_back(name);
    }
    // A directory iterator gives no fixed order. Sorting lets two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

// Reads a link straight from a picture file with SQLite, without the libraries.
Link ReadLinkFromFile(const std::string& file, const char* object, const char* property)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Returned as it is when the file cannot be read or has no such row. No link in these tests
    // has type -1, so a failed lookup cannot pass for a match.
    Link link{-1, -1, ""};
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The names are stored as blobs, and SQLite never finds a text equal to a blob. Without the
    // casts the bound names would match no row.
    sqlite3_prepare_v2(db,
                       "SELECT p.link_type, p.update_cycle, p.tag_name FROM property p JOIN object o"
                       " ON p.object = o.id WHERE o.name = CAST(?1 AS BLOB) AND p.name = CAST(?2 AS BLOB)",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, object, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, property, -1, SQLITE_STATIC);
    if (sqlite3_step(statement) == SQLITE_ROW)
        link = {sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1),
                std::string(static_cast<const char*>(sqlite3_column_blob(statement, 2)),
                            static_cast<size_t>(sqlite3_column_bytes(statement, 2)))};
    // The statement has to go first, since sqlite3_close refuses to close a connection that still
    // has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return link;
}

// Follows one picture through its whole life: open, list, read, write, save, save as, close. The
// steps build on each other, so the link written last before the save is the one expected in the
// saved file and in the copy.
TEST_F(EngsimTest, BrowsesReadsAndWritesAPicture)
{
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    Open("Boiler.PDL");  // again, without harm
    // Taken while the picture is open, and compared after the save, so that any extra file with a
    // picture's ending would show up.
    std::vector<std::string> before = PictureLikeFiles(pictures);

    // Stored order, not alphabetical; the user value comes back unchanged.
    EXPECT_EQ(Objects("Boiler.PDL"), (std::vector<std::string>{"Pump1", "Ventil_\xE4", "Empty"}));
    EXPECT_EQ(Properties("Boiler.PDL", "Pump1"), (std::vector<std::string>{"Speed", "Color", "Text"}));
    EXPECT_EQ(Properties("Boiler.PDL", "Empty"), std::vector<std::string>{});
    std::vector<std::string> older;
    ApiErrorRecord err{};
    // The older enumeration, without the additional argument of PDLCSEnumPropertyEx, has to work
    // as well.
    ASSERT_TRUE(api->PDLCSEnumProperty(project.c_str(), "Boiler.PDL", "Ventil_\xE4", AddName, &older, &err));
    EXPECT_EQ(older, std::vector<std::string>{"Zustand"});

    // The object name carries a single byte E4 and the tag name the two bytes C3 A4. Both come
    // through as stored, with no conversion between character sets.
    EXPECT_EQ(GetLink("Boiler.PDL", "Ventil_\xE4", "Zustand"), (Link{2, 255, "Ventil/Zust\xC3\xA4nde"}));
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Color"), (Link{3, 5, ""}));
    // No link: zeros, and the whole tag name field cleared behind its NUL.
    LinkRecord record;
    // Filled with a pattern, so that every byte the call fails to clear stays visible.
    std::memset(&record, 0xAB, sizeof record);
    ASSERT_TRUE(api->PDLCSGetLink(project.c_str(), "Boiler.PDL", "Pump1", "Text", &record, &err));
    EXPECT_EQ(record.LinkType, 0);
    EXPECT_EQ(record.UpdateCycle, 0);
    EXPECT_EQ(std::string(record.TagName, sizeof record.TagName), std::string(sizeof record.TagName, '\0'));

    // 255 characters and the NUL fill the 256 bytes of the tag name field exactly, which makes
    // this the longest name that can be written.
    std::string longest(255, 'T');
    SetLink("Boiler.PDL", "Pump1", "Speed", {2, 4, longest});
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{2, 4, longest}));
    // A short name over the longest one: a remainder of the old name would show in the checks
    // after the save.
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 235, "Boiler/Speed"});

    // Just enough for "Hello" and its NUL, which proves that a value may fill the buffer to the
    // last byte.
    char value[6];
    ASSERT_TRUE(api->PDLCSGetPropertyEx(project.c_str(), "Boiler.PDL", "Pump1", "Text", value, sizeof value, &err));
    EXPECT_STREQ(value, "Hello");
    ASSERT_TRUE(api->PDLCSSetPropertyEx(project.c_str(), "Boiler.PDL", "Pump1", "Text", "Good bye", &err));
    // Copies the NUL along with the five dashes, so the buffer is a valid string for the
    // comparison below. "Good bye" has 8 characters and needs 9 bytes with its NUL, so it is
    // refused, and the buffer must not receive a shortened value.
    std::memcpy(value, "-----", 6);
    EXPECT_TRUE(
        Failed(api->PDLCSGetPropertyEx(project.c_str(), "Boiler.PDL", "Pump1", "Text", value, sizeof value, &err), err,
               ENGSIM_E_ARGUMENT, "needs 9 bytes"));
    EXPECT_STREQ(value, "-----");

    // After Save the picture file alone holds every change, its journal not needed.
    ASSERT_TRUE(api->PDLCSSave(project.c_str(), "Boiler.PDL", &err)) << err.text;
    // Copies only the picture file and leaves behind whatever lies beside it. The copy goes to the
    // folder above, so it does not disturb the listing compared below.
    std::filesystem::copy_file(pictures + "/Boiler.PDL", folder + "/Alone.PDL");
    EXPECT_EQ(ReadLinkFromFile(folder + "/Alone.PDL", "Pump1", "Speed"), (Link{1, 235, "Boiler/Speed"}));
    EXPECT_EQ(PictureLikeFiles(pictures), before);  // journals never look like pictures

    // The ending is accepted in lower case too. Saving under a new name does not open the new
    // picture, hence the Open that follows.
    ASSERT_TRUE(api->PDLCSSaveAs(project.c_str(), "Boiler.PDL", "Copy.pdl", &err)) << err.text;
    Open("Copy.pdl");
    EXPECT_EQ(GetLink("Copy.pdl", "Pump1", "Speed"), (Link{1, 235, "Boiler/Speed"}));
    EXPECT_EQ(Objects("Copy.pdl"), Objects("Boiler.PDL"));

    ASSERT_TRUE(api->PDLCSClose(project.c_str(), "Boiler.PDL", &err));
    EXPECT_TRUE(Failed(api->PDLCSGetLink(project.c_str(), "Boiler.PDL", "Pump1", "Speed", &record, &err), err,
                       ENGSIM_E_STATE, "not open"));
    // A second close is an error, unlike the second open above.
    EXPECT_TRUE(Failed(api->PDLCSClose(project.c_str(), "Boiler.PDL", &err), err, ENGSIM_E_STATE, "not open"));
    // Closing the original leaves its copy open: each picture is held by its own name.
    EXPECT_EQ(GetLink("Copy.pdl", "Pump1", "Speed").cycle, 235);
}

// Every refusal leaves the caller's records and the project as they were.
TEST_F(EngsimTest, RefusesBadRequestsTouchingNothing)
{
    MakeProject(kProjectText);
    // A SQLite file of another kind, and a picture whose pages behind the first are damaged.
    sqlite3* db = nullptr;
    // A sound database that lacks the tables of a picture, so it has to be refused for its
    // contents and not for its file format.
    sqlite3_open((pictures + "/Foreign.PDL").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string damaged = ReadText(pictures + "/Boiler.PDL");
    // The first 4096 bytes stay intact, so the picture still opens below. The damage comes to
    // light only when a link is read.
    for (size_t i = 4096; i < damaged.size(); ++i) damaged[i] = static_cast<char>(0xFF);
    WriteText(pictures + "/Damaged.PDL", damaged);
    Connect();
    Open("Boiler.PDL");
    Open("Damaged.PDL");
    // The state to compare with at the end. It is taken after both pictures are open, so that only
    // the refused calls lie between the two dumps.
    std::string dumped = Dump();

    const char* p = project.c_str();
    std::string tooLong(256, 'T');
    LinkRecord longTag{};
    // Fills the whole field and leaves no room for a NUL. The call has to notice this within the
    // field and not read on behind it.
    std::memcpy(longTag.TagName, tooLong.data(), sizeof longTag.TagName);
    // A record that could be written as it is, so the wrong property name is the only reason left
    // for the refusal.
    LinkRecord good = MakeLinkRecord({1, 4, "X"});
    std::vector<std::string> names;
    LinkRecord out;
    // One refusal: the call, with everything but the error record bound in, the expected code in
    // `e1`, and words its message must carry. Names have to match exactly: "speed" and "Speed "
    // with a trailing blank are both unknown, although "Speed" exists.
    struct Case {
        const char* name;
        std::function<int32_t(ApiErrorRecord*)> call;
        uint32_t e1;
        const char* text;
    } cases[] = {
        {"parent", [&](auto err) { return api->PDLCSOpenEx(p, "../Boiler.PDL", 0, err); }, ENGSIM_E_ARGUMENT,
         "path separator"},
        {"slash", [&](auto err) { return api->PDLCSOpenEx(p, "sub/Boiler.PDL", 0, err); }, ENGSIM_E_ARGUMENT,
         "path separator"},
        {"backslash", [&](auto err) { return api->PDLCSOpenEx(p, "sub\\Boiler.PDL", 0, err); }, ENGSIM_E_ARGUMENT,
         "path separator"},
        {"dots", [&](auto err) { return api->PDLCSOpenEx(p, "...PDL", 0, err); }, ENGSIM_E_ARGUMENT, "\"..\""},
        {"empty", [&](auto err) { return api->PDLCSOpenEx(p, "", 0, err); }, ENGSIM_E_ARGUMENT, "empty"},
        {"missing", [&](auto err) { return api->PDLCSOpenEx(p, "Missing.PDL", 0, err); }, ENGSIM_E_NOT_FOUND,
         "PDLCSOpenEx: picture \"Missing.PDL\": no such picture file"},
        {"not a picture name", [&](auto err) { return api->PDLCSOpenEx(p, "notes.txt", 0, err); }, ENGSIM_E_NOT_FOUND,
         "not a picture of the project"},
        {"folder", [&](auto err) { return api->PDLCSOpenEx(p, "Old.PDL", 0, err); }, ENGSIM_E_NOT_FOUND, "a folder"},
        {"not a database", [&](auto err) { return api->PDLCSOpenEx(p, "Broken.PDL", 0, err); }, ENGSIM_E_NOT_PICTURE,
         "not a picture database"},
        {"other database", [&](auto err) { return api->PDLCSOpenEx(p, "Foreign.PDL", 0, err); }, ENGSIM_E_NOT_PICTURE,
         "not a picture database"},
        {"damaged", [&](auto err) { return api->PDLCSGetLink(p, "Damaged.PDL", "Pump1", "Speed", &out, err); },
         ENGSIM_E_NOT_PICTURE, "damaged"},
        {"project not open", [&](auto err) { return api->PDLCSOpenEx("/elsewhere/P.mcp", "Boiler.PDL", 0, err); },
         ENGSIM_E_STATE, "the project \"/elsewhere/P.mcp\" is not open"},
        {"picture not open", [&](auto err) { return api->PDLCSEnumObjList(p, "Empty.PDL", AddName, &names, err); },
         ENGSIM_E_STATE, "not open"},
        {"unknown object", [&](auto err) { return api->PDLCSGetLink(p, "Boiler.PDL", "Pump9", "Speed", &out, err); },
         ENGSIM_E_NOT_FOUND, "object \"Pump9\", property \"Speed\": no such object"},
        {"unknown property", [&](auto err) { return api->PDLCSGetLink(p, "Boiler.PDL", "Pump1", "speed", &out, err); },
         ENGSIM_E_NOT_FOUND, "no such property"},
        {"write unknown property",
         [&](auto err) { return api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed ", &good, err); },
         ENGSIM_E_NOT_FOUND, "no such property"},
        {"enumerate unknown object",
         [&](auto err) { return api->PDLCSEnumPropertyEx(p, "Boiler.PDL", "Pump9", AddName, &names, 1, err); },
         ENGSIM_E_NOT_FOUND, "no such object"},
        {"tag name of 256 bytes",
         [&](auto err) { return api->PDLCSSetLink(p, "Boiler.PDL", "Pump1", "Speed", &longTag, err); },
         ENGSIM_E_ARGUMENT, "no NUL within its 256 bytes"},
        {"save as existing", [&](auto err) { return api->PDLCSSaveAs(p, "Boiler.PDL", "Empty.PDL", err); },
         ENGSIM_E_EXISTS, "exists already"},
        {"save as elsewhere", [&](auto err) { return api->PDLCSSaveAs(p, "Boiler.PDL", "../X.PDL", err); },
         ENGSIM_E_ARGUMENT, "path separator"},
        {"save as other kind", [&](auto err) { return api->PDLCSSaveAs(p, "Boiler.PDL", "X.txt", err); },
         ENGSIM_E_ARGUMENT, "end in .PDL"},
    };
    // The cases share one open project and must not depend on each other. Since each call is
    // refused, the two pictures opened above stay open for all of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record sits between guards that must stay untouched.
        struct {
            char before[16];
            ApiErrorRecord err;
            char after[16];
        } guarded;
        // The pattern covers the error record as well as the guards, so the code and text checked
        // below must have been written by this call.
        std::memset(&guarded, 0x5A, sizeof guarded);
        std::memset(&out, 0x5A, sizeof out);
        EXPECT_TRUE(Failed(c.call(&guarded.err), guarded.err, c.e1, c.text));
        // A message written past either end of the error record would overwrite these bytes.
        EXPECT_EQ(std::string(guarded.before, 16), std::string(16, 0x5A));
        EXPECT_EQ(std::string(guarded.after, 16), std::string(16, 0x5A));
        EXPECT_EQ(out.LinkType, 0x5A5A5A5A);  // a failed read leaves the link record alone
        // A refused enumeration must not have called AddName even once.
        EXPECT_TRUE(names.empty());
    }
    // Besides the links, this would show a picture created by one of the refused save calls.
    EXPECT_EQ(Dump(), dumped);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
}

// A tag name written into the file by other means than the libraries: one
// byte too long for the record. Cut short, the next change would write it back cut.
TEST_F(EngsimTest, StoredTagNameTooLongForTheRecordIsADamagedProperty)
{
    MakeProject(kProjectText);
    // "Boiler/" has 7 characters, and 249 more make 256. With its NUL the name would need 257
    // bytes, one more than the field has.
    const std::string tooLong = "Boiler/" + std::string(249, 'T');
    ASSERT_EQ(tooLong.size(), 256u);
    sqlite3* db = nullptr;
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_open((pictures + "/Boiler.PDL").c_str(), &db), SQLITE_OK);
    // "Speed" alone could match properties of several objects, so the inner query limits the
    // update to Pump1.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "UPDATE property SET tag_name = ?1 WHERE name = CAST('Speed' AS BLOB)"
                                 " AND object = (SELECT id FROM object WHERE name = CAST('Pump1' AS BLOB))",
                                 -1, &update, nullptr),
              SQLITE_OK);
    // Bound as a blob with its length given, because the name is stored by its bytes.
    // SQLITE_STATIC makes no copy, which is sound as `tooLong` outlives the statement.
    sqlite3_bind_blob(update, 1, tooLong.data(), static_cast<int>(tooLong.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);
    sqlite3_close(db);
    std::string dumped = Dump();
    // Confirms that the file really holds all 256 bytes. Otherwise the refusal below could have
    // some other cause.
    EXPECT_NE(dumped.find("property \"Speed\" type 1 cycle 2 tag \"" + tooLong + "\"\n"), std::string::npos);

    Connect();
    Open("Boiler.PDL");
    LinkRecord link;
    // Prepares the comparison below, which covers the whole record: type and cycle must not be
    // filled in either when only the tag name is at fault.
    std::memset(&link, 0x5A, sizeof link);
    ApiErrorRecord err{};
    EXPECT_TRUE(Failed(api->PDLCSGetLink(project.c_str(), "Boiler.PDL", "Pump1", "Speed", &link, &err), err,
                       ENGSIM_E_NOT_PICTURE,
                       "property \"Speed\": the picture is damaged: the stored tag name has 256 bytes, a link "
                       "record holds 255 at most"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&link), sizeof link), std::string(sizeof link, 0x5A));
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Color"), (Link{3, 5, ""}));  // the rest reads as before
    // Reading a damaged property must not repair or shorten what is stored.
    EXPECT_EQ(Dump(), dumped);
}

TEST_F(EngsimTest, ErrorTextIsCutToItsRecord)
{
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    // The message quotes the object name, so a name this long makes it outgrow the record's text
    // field.
    std::string object(2000, 'O');
    LinkRecord link{};
    ApiErrorRecord err;
    // With no zero byte in the record beforehand, a NUL found in the text must have been put there
    // by the call.
    std::memset(&err, 0x5A, sizeof err);
    EXPECT_TRUE(Failed(api->PDLCSGetLink(project.c_str(), "Boiler.PDL", object.c_str(), "Speed", &link, &err), err,
                       ENGSIM_E_NOT_FOUND, "PDLCSGetLink: picture \"Boiler.PDL\", object \"OOOO"));
    // The text uses the field up to its last byte, which holds the NUL. A shorter result would
    // mean that more was cut than necessary, and the full size that the NUL is missing.
    EXPECT_EQ(strnlen(err.text, sizeof err.text), sizeof err.text - 1);
}

// Each pointer argument of each entry point, NULL in turn: refused, nothing else happens.
TEST_F(EngsimTest, RefusesNullPointers)
{
    MakeProject(kProjectText);
    Connect();
    Open("Boiler.PDL");
    const char* p = project.c_str();
    uint32_t count = 0;
    std::vector<std::string> names;
    // Differs from the stored link in both cycle and tag name, so a write that went through by
    // mistake would show in the checks at the end.
    LinkRecord link = MakeLinkRecord({1, 9, "Nulled"});
    char value[64];
    // Replaces the pointer at position `index` with NULL when that is the one to be nulled, and
    // passes it on otherwise. With `nulled` at -1 no position matches and all pointers stay valid.
    auto N = [](int nulled, int index, auto* pointer) { return nulled == index ? nullptr : pointer; };
    // `pointers` counts the arguments that must not be NULL. The user value and the error record
    // are not among them: the error record gets its own check in the loop.
    struct Case {
        const char* entry;
        int pointers;
        std::function<int32_t(int nulled, ApiErrorRecord* err)> call;
    } cases[] = {
        {"DMConnectA", 1, [&](int k, auto err) { return api->DMConnectA(N(k, 0, "c:\\"), 0, nullptr, err); }},
        {"DMEnumOpenedProjectsA", 2,
         [&](int k, auto err) {
             return api->DMEnumOpenedProjectsA(N(k, 0, &count), k == 1 ? nullptr : AddName, &names, err);
         }},
        {"DMDisConnectA", 0, [&](int, auto err) { return api->DMDisConnectA(err); }},
        {"PDLCSGetOleAppPtr", 0, [&](int, auto err) { return api->PDLCSGetOleAppPtr(0, err); }},
        {"PDLCSOpenEx", 2, [&](int k, auto err) { return api->PDLCSOpenEx(N(k, 0, p), N(k, 1, "Empty.PDL"), 0, err); }},
        {"PDLCSSetPropertyEx", 5,
         [&](int k, auto err) {
             return api->PDLCSSetPropertyEx(N(k, 0, p), N(k, 1, "Boiler.PDL"), N(k, 2, "Pump1"), N(k, 3, "Text"),
                                            N(k, 4, "Nulled"), err);
         }},
        {"PDLCSGetPropertyEx", 5,
         [&](int k, auto err) {
             return api->PDLCSGetPropertyEx(N(k, 0, p), N(k, 1, "Boiler.PDL"), N(k, 2, "Pump1"), N(k, 3, "Text"),
                                            N(k, 4, value), sizeof value, err);
         }},
        {"PDLCSSave", 2, [&](int k, auto err) { return api->PDLCSSave(N(k, 0, p), N(k, 1, "Boiler.PDL"), err); }},
        {"PDLCSClose", 2, [&](int k, auto err) { return api->PDLCSClose(N(k, 0, p), N(k, 1, "Boiler.PDL"), err); }},
        {"PDLCSSaveAs", 3,
         [&](int k, auto err) {
             return api->PDLCSSaveAs(N(k, 0, p), N(k, 1, "Boiler.PDL"), N(k, 2, "Nulled.PDL"), err);
         }},
        {"PDLCSEnumObjList", 3,
         [&](int k, auto err) {
             return api->PDLCSEnumObjList(N(k, 0, p), N(k, 1, "Boiler.PDL"), k == 2 ? nullptr : AddName, &names, err);
         }},
        {"PDLCSEnumProperty", 4,
         [&](int k, auto err) {
             return api->PDLCSEnumProperty(N(k, 0, p), N(k, 1, "Boiler.PDL"), N(k, 2, "Pump1"),
                                           k == 3 ? nullptr : AddName, &names, err);
         }},
        {"PDLCSEnumPropertyEx", 4,
         [&](int k, auto err) {
             return api->PDLCSEnumPropertyEx(N(k, 0, p), N(k, 1, "Boiler.PDL"), N(k, 2, "Pump1"),
                                             k == 3 ? nullptr : AddName, &names, 1, err);
         }},
        {"PDLCSGetLink", 5,
         [&](int k, auto err) {
             return api->PDLCSGetLink(N(k, 0, p), N(k, 1, "Boiler.PDL"), N(k, 2, "Pump1"), N(k, 3, "Speed"),
                                      N(k, 4, &link), err);
         }},
        {"PDLCSSetLink", 5,
         [&](int k, auto err) {
             return api->PDLCSSetLink(N(k, 0, p), N(k, 1, "Boiler.PDL"), N(k, 2, "Pump1"), N(k, 3, "Speed"),
                                      N(k, 4, &link), err);
         }},
    };
    std::string dumped = Dump();
    for (const Case& c : cases) {
        // The round at -1 nulls no argument, so that entry points without other pointers are
        // tested too. PDLCSClose with 2 pointers runs with -1, 0 and 1, and DMDisConnectA with 0
        // pointers runs with -1 only.
        for (int nulled = -1; nulled < c.pointers; ++nulled) {
            SCOPED_TRACE(std::string(c.entry) + " NULL argument " + std::to_string(nulled));
            ApiErrorRecord err{};
            // At -1 every argument is valid, and with a proper error record the call would be
            // carried out: it would disconnect, close the picture or save a copy. So that round
            // makes only the call below.
            if (nulled >= 0) {
                EXPECT_TRUE(Failed(c.call(nulled, &err), err, ENGSIM_E_ARGUMENT, "is NULL"));
            }
            // In the round at -1 the missing error record is the only reason to refuse. If
            // DMDisConnectA or PDLCSClose acted before checking it, the later cases would fail for
            // want of a connection or an open picture.
            EXPECT_EQ(c.call(nulled, nullptr), 0);  // a NULL error record as well
        }
    }
    // The enumerations share this list, so one name reported by any of them would be noticed here.
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Dump(), dumped);
    // Succeeds only while the connection, the application pointer and the picture are all still
    // there, so it also shows that the refused disconnect and close had no effect.
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
    // The target name of the PDLCSSaveAs case, whose round at -1 names a valid source and target.
    EXPECT_FALSE(std::filesystem::exists(pictures + "/Nulled.PDL"));
}

}  // namespace
}  // namespace engsim_test
