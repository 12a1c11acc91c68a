// The account of a run: how each failure is counted, and the text the user
// reads at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rules/account.h"

namespace {

// What a run met, as it tells its account.
struct Event {
    // The kind picks the ChangeAccount method that Account calls: LinkFailed for kLink, StepFailed
    // for kStep, PictureNotOpened for kNotOpened and Told for kTold.
    enum Kind { kLink, kStep, kNotOpened, kTold } kind;
    const char* call;  // the entry point; for kNotOpened, why the picture was not opened
    std::string picture;
    // Stays empty for kNotOpened, whose reason travels in call; Account does not read the text of
    // such an event.
    const char* text = "";  // the library's text
};

// Makes the record that a failed call hands over. Only the text varies between the cases, and no
// expectation here looks at E1.
ApiErrorRecord Error(const char* text)
{
    ApiErrorRecord err{};
    err.E1 = 0xFA11;
    // At most one byte less than the field is copied, so the last byte keeps the zero from the {}
    // above: a text too long for the field is cut but still terminated.
    std::strncpy(err.text, text, sizeof err.text - 1);
    return err;
}

// The account after the events, and the calls it said, each as call:picture.
ChangeAccount Account(const std::vector<Event>& events, std::vector<std::string>* said = nullptr)
{
    ChangeAccount account;
    // Set before the first event, since calls are told while the events are replayed. The lambda
    // holds the pointer by value because it leaves with the returned account and outlives this
    // function's parameters; the vector behind it must live for as long as the account may tell a
    // call.
    account.tellFailedCall = [said](const char* call, const ApiErrorRecord&, const std::string& picture) {
        if (said) said->push_back(std::string(call) + ":" + picture);
    };
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::kLink: account.LinkFailed(event.call, Error(event.text), event.picture); break;
        case Event::kStep: account.StepFailed(event.call, Error(event.text), event.picture); break;
        // The picture comes first and the reason second, the reverse of the other methods. Such an
        // event says no call: picture_not_tried has two of them and expects only the two calls
        // that follow.
        case Event::kNotOpened: account.PictureNotOpened(event.picture, event.call); break;
        // Told passes the call on to tellFailedCall but leaves the counts, the pictures and the
        // texts as they were, as told_only expects.
        case Event::kTold: account.Told(event.call, Error(event.text), event.picture); break;
        }
    }
    return account;
}

using Names = std::vector<std::string>;

struct CountCase {
    const char* name;
    std::vector<Event> events;
    int linksFailed;
    // Steps other than opening. A failed PDLCSOpenEx puts its picture among the unopened instead
    // of adding to this number.
    int otherFailures;
    Names unopened;
    // Each picture once, in the order of its first failure, with the unopened ones among them.
    Names failedPictures;
    // The texts of counted links and steps only, three at most. The reason a picture was not
    // opened is kept with that picture and takes no place here.
    Names firstErrors;
    Names said;
};

// GoogleTest finds this overload through the namespace of the type and prints the case's name in a
// failure message, where it would otherwise dump the bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.name;
}

// In unopened_beside_failed_links, B.PDL's link counts 1, the failed open moves C.PDL to the
// unopened, C.PDL's link then counts nothing, and A.PDL's link makes 2. The pictures come out as
// B, C, A and the texts as a and b, without "locked". In the_first_three_texts all four links
// count, but text d is dropped and A.PDL is listed once.
const CountCase kCountCases[] = {
    {"read_and_write",
     {{Event::kLink, "PDLCSGetLink", "A.PDL", "a"}, {Event::kLink, "PDLCSSetLink", "A.PDL", "b"}},
     2,
     0,
     {},
     {"A.PDL"},
     {"a", "b"},
     {"PDLCSGetLink:A.PDL", "PDLCSSetLink:A.PDL"}},
    {"listing_saving_closing",
     {{Event::kStep, "PDLCSEnumObjList", "A.PDL", "a"},
      {Event::kStep, "PDLCSSave", "B.PDL", "b"},
      {Event::kStep, "PDLCSClose", "B.PDL", "c"}},
     0,
     3,
     {},
     {"A.PDL", "B.PDL"},
     {"a", "b", "c"},
     {"PDLCSEnumObjList:A.PDL", "PDLCSSave:B.PDL", "PDLCSClose:B.PDL"}},
    // Counted once as a picture, never as links or steps: what the run still
    // does on it fails with it. Every call is still said.
    {"picture_not_opened",
     {{Event::kStep, "PDLCSOpenEx", "C.PDL", "locked"},
      {Event::kStep, "PDLCSEnumObjList", "C.PDL", "not open"},
      {Event::kLink, "PDLCSGetLink", "C.PDL", "not open"},
      {Event::kStep, "PDLCSOpenEx", "C.PDL", "again"},
      {Event::kStep, "PDLCSClose", "C.PDL", "not open"}},
     0,
     0,
     {"C.PDL"},
     {"C.PDL"},
     {},
     {"PDLCSOpenEx:C.PDL", "PDLCSEnumObjList:C.PDL", "PDLCSGetLink:C.PDL", "PDLCSOpenEx:C.PDL", "PDLCSClose:C.PDL"}},
    {"picture_not_tried",
     {{Event::kNotOpened, "its name has no form in the code page", "D.PDL"},
      {Event::kNotOpened, "its name has no form in the code page", "D.PDL"},
      {Event::kLink, "PDLCSGetLink", "D.PDL", "not open"},
      {Event::kStep, "PDLCSOpenEx", "D.PDL", "not open"}},
     0,
     0,
     {"D.PDL"},
     {"D.PDL"},
     {},
     {"PDLCSGetLink:D.PDL", "PDLCSOpenEx:D.PDL"}},
    {"unopened_beside_failed_links",
     {{Event::kLink, "PDLCSGetLink", "B.PDL", "a"},
      {Event::kStep, "PDLCSOpenEx", "C.PDL", "locked"},
      {Event::kLink, "PDLCSGetLink", "C.PDL", "not open"},
      {Event::kLink, "PDLCSSetLink", "A.PDL", "b"}},
     2,
     0,
     {"C.PDL"},
     {"B.PDL", "C.PDL", "A.PDL"},
     {"a", "b"},
     {"PDLCSGetLink:B.PDL", "PDLCSOpenEx:C.PDL", "PDLCSGetLink:C.PDL", "PDLCSSetLink:A.PDL"}},
    {"the_first_three_texts",
     {{Event::kLink, "PDLCSGetLink", "A.PDL", "a"},
      {Event::kLink, "PDLCSGetLink", "A.PDL", "b"},
      {Event::kLink, "PDLCSGetLink", "A.PDL", "c"},
      {Event::kLink, "PDLCSGetLink", "A.PDL", "d"}},
     4,
     0,
     {},
     {"A.PDL"},
     {"a", "b", "c"},
     {"PDLCSGetLink:A.PDL", "PDLCSGetLink:A.PDL", "PDLCSGetLink:A.PDL", "PDLCSGetLink:A.PDL"}},
    // A failed call that costs the run nothing, such as the save of a picture
    // in which nothing changed.
    {"told_only", {{Event::kTold, "PDLCSSave", "C.PDL", "read-only"}}, 0, 0, {}, {}, {}, {"PDLCSSave:C.PDL"}},
};

class AccountCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(AccountCountTest, CountsEachFailureOnce)
{
    const CountCase& c = GetParam();
    // Declared before the account, so that it is destroyed after it: the account's callback keeps
    // a pointer to this vector.
    Names said;
    const ChangeAccount account = Account(c.events, &said);
    EXPECT_EQ(account.linksFailed, c.linksFailed);
    EXPECT_EQ(account.otherFailures, c.otherFailures);
    Names unopened;
    for (const auto& [picture, why] : account.unopenedPictures) unopened.push_back(picture);
    EXPECT_EQ(unopened, c.unopened);
    EXPECT_EQ(account.failedPictures, c.failedPictures);
    EXPECT_EQ(account.firstErrors, c.firstErrors);
    EXPECT_EQ(said, c.said);
    // Worked out from the expected counts, so told_only must give false although a call was said.
    EXPECT_EQ(account.HasFailures(), c.linksFailed > 0 || c.otherFailures > 0 || !c.unopened.empty());
    // Failures leave the number of changed links alone; it is set from outside, as the report test
    // below does.
    EXPECT_EQ(account.linksChanged, 0);
}

// The case's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Failures, AccountCountTest, testing::ValuesIn(kCountCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The first reason wins whichever method brings it: a failed open, then PictureNotOpened, then a
// second failed open on C.PDL leave one entry with the first text.
TEST(Account, AnUnopenedPictureKeepsItsFirstReason)
{
    const ChangeAccount account = Account({{Event::kStep, "PDLCSOpenEx", "C.PDL", "locked by another program"},
                                           {Event::kNotOpened, "no form in the code page", "C.PDL"},
                                           {Event::kStep, "PDLCSOpenEx", "C.PDL", "again"}});
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(account.unopenedPictures.size(), 1u);
    EXPECT_EQ(account.unopenedPictures[0].second, "locked by another program");
}

struct ReportCase {
    const char* name;
    std::vector<Event> events;
    int linksChanged;
    // Why the journal is missing, quoted in the report; empty when there is nothing to say about
    // it.
    const char* notRecorded;
    const char* run;
    const char* done;  // nullptr: a run that only reads links
    std::string text;
};

void PrintTo(const ReportCase& c, std::ostream* out)
{
    *out << c.name;
}

// A failed write in each of `pictures` pictures, P1.PDL on.
std::vector<Event> LinksFailedIn(int pictures)
{
    std::vector<Event> events;
    // Every picture has a name of its own, so 12 events fill the list with 12 entries, of which
    // the report names ten and adds "and 2 more". The equal texts are not merged: "refused"
    // appears three times.
    for (int i = 1; i <= pictures; ++i)
        events.push_back({Event::kLink, "PDLCSSetLink", "P" + std::to_string(i) + ".PDL", "refused"});
    return events;
}

// The three texts are shared out. In unopened_pictures_and_other_steps, "locked" and "damaged"
// take two, "disk full" the last, and "read-only" is left out. In more_unopened_than_texts the
// unopened pictures take all three, so the section of the engineering system's texts disappears
// although a link failed. The line of failed links stays even at 0, while those for unopened
// pictures and other steps appear only when they have something to count. A null done also removes
// the words on writing and on the kept cycle.
const ReportCase kReportCases[] = {
    {"failed_links",
     {{Event::kLink, "PDLCSSetLink", "B.PDL", "write refused"},
      {Event::kLink, "PDLCSGetLink", "A.PDL", "read refused"}},
     6,
     "",
     "Change",
     "Links changed",
     "\"Change\" did not complete everywhere.\n\n"
     "Links changed: 6\n"
     "Links that could not be read or written: 2\n"
     "\nIn the pictures: B.PDL, A.PDL\n"
     "\nThe engineering system said:\nwrite refused\nread refused\n"
     "\nLinks that could not be read or written keep the cycle they had. "
     "Mend what the engineering system says, then run it again."},
    {"a_run_that_only_reads",
     {{Event::kLink, "PDLCSGetLink", "A.PDL", "read refused"}},
     0,
     "",
     "links",
     nullptr,
     "\"links\" did not complete everywhere.\n\n"
     "Links that could not be read: 1\n"
     "\nIn the pictures: A.PDL\n"
     "\nThe engineering system said:\nread refused\n"
     "\nMend what the engineering system says, then run it again."},
    // The library's texts are three in all, the unopened pictures' first.
    {"unopened_pictures_and_other_steps",
     {{Event::kStep, "PDLCSOpenEx", "A.PDL", "locked"},
      {Event::kStep, "PDLCSOpenEx", "B.PDL", "damaged"},
      {Event::kStep, "PDLCSSave", "C.PDL", "disk full"},
      {Event::kLink, "PDLCSSetLink", "C.PDL", "read-only"},
      {Event::kLink, "PDLCSGetLink", "A.PDL", "not open"}},
     3,
     "",
     "Change",
     "Links changed",
     "\"Change\" did not complete everywhere.\n\n"
     "Links changed: 3\n"
     "Links that could not be read or written: 1\n"
     "Pictures that could not be opened: 2\n"
     "Other failed steps (listing, saving or closing): 1\n"
     "\nIn the pictures: A.PDL, B.PDL, C.PDL\n"
     "\nCould not be opened:\nA.PDL: locked\nB.PDL: damaged\n"
     "\nThe engineering system said:\ndisk full\n"
     "\nLinks that could not be read or written keep the cycle they had. "
     "Mend what the engineering system says, then run it again."},
    {"more_unopened_than_texts",
     {{Event::kNotOpened, "a", "A.PDL"},
      {Event::kNotOpened, "b", "B.PDL"},
      {Event::kNotOpened, "c", "C.PDL"},
      {Event::kNotOpened, "d", "D.PDL"},
      {Event::kLink, "PDLCSSetLink", "E.PDL", "e"}},
     0,
     "",
     "change",
     "Links changed",
     "\"change\" did not complete everywhere.\n\n"
     "Links changed: 0\n"
     "Links that could not be read or written: 1\n"
     "Pictures that could not be opened: 4\n"
     "\nIn the pictures: A.PDL, B.PDL, C.PDL, D.PDL, E.PDL\n"
     "\nCould not be opened:\nA.PDL: a\nB.PDL: b\nC.PDL: c\nand 1 more\n"
     "\nLinks that could not be read or written keep the cycle they had. "
     "Mend what the engineering system says, then run it again."},
    {"more_than_ten_pictures", LinksFailedIn(12), 0, "", "Change", "Links changed",
     "\"Change\" did not complete everywhere.\n\n"
     "Links changed: 0\n"
     "Links that could not be read or written: 12\n"
     "\nIn the pictures: P1.PDL, P2.PDL, P3.PDL, P4.PDL, P5.PDL, P6.PDL, P7.PDL, P8.PDL, P9.PDL, P10.PDL and 2 more\n"
     "\nThe engineering system said:\nrefused\nrefused\nrefused\n"
     "\nLinks that could not be read or written keep the cycle they had. "
     "Mend what the engineering system says, then run it again."},
    {"not_recorded",
     {},
     8,
     "The folder of the journals cannot be made",
     "Change",
     "Links changed",
     "\"Change\" was not recorded for undo.\n\n"
     "Links changed: 8\n"
     "Links that could not be read or written: 0\n"
     "\nThe change was not recorded, so retune-batch undo cannot put it back: The folder of the journals cannot be "
     "made\nKeep a copy of the project's GraCS folder before the next change."},
    {"failed_and_not_recorded",
     {{Event::kLink, "PDLCSSetLink", "B.PDL", "write refused"}},
     7,
     "The journal could not be written",
     "Change",
     "Links changed",
     "\"Change\" did not complete everywhere.\n\n"
     "Links changed: 7\n"
     "Links that could not be read or written: 1\n"
     "\nIn the pictures: B.PDL\n"
     "\nThe engineering system said:\nwrite refused\n"
     "\nLinks that could not be read or written keep the cycle they had. "
     "Mend what the engineering system says, then run it again.\n\n"
     "The change was not recorded, so retune-batch undo cannot put it back: The journal could not be written\n"
     "Keep a copy of the project's GraCS folder before the next change."},
};

class FailureReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(FailureReportTest, TellsWhatWasDoneAndWhatFailed)
{
    const ReportCase& c = GetParam();
    ChangeAccount account = Account(c.events);
    // Replaying events yields failures only, so the changed links and the missing record are
    // filled in by hand before the report is made.
    account.linksChanged = c.linksChanged;
    account.notRecorded = c.notRecorded;
    // Must hold for not_recorded too, which has no failure at all: a change without a journal is
    // reason enough for a report.
    EXPECT_TRUE(account.HasSomethingToTell());
    // The whole text is compared, so wording, order of sections and blank lines are all fixed by
    // the table; a changed sentence in the report has to be changed in each case that shows it.
    EXPECT_EQ(FailureReport(account, c.run, c.done), c.text);
}

INSTANTIATE_TEST_SUITE_P(Runs, FailureReportTest, testing::ValuesIn(kReportCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
