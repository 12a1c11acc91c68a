// retune-batch apply: sets update cycles link by link from the CSV of
// `links` with one more column, "new cycle", as a spreadsheet leaves it.
#include "batch/apply_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "batch/commands.h"
#include "batch/link_fields.h"
#include "batch/load_report.h"
#include "batch/output.h"
#include "batch/progress.h"
#include "batch/run_journal.h"
#include "batch/session.h"
#include "rules/picture_walk.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"
#include "journal/csv.h"
#include "journal/journal.h"

namespace {

// Zero takes the plural too: "0 rows", "1 row", "2 rows".
std::string Rows(long count)
{
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

}  // namespace

namespace {

// One object serves the whole run. NextRows must be called before each picture is walked;
// InPicture then puts each row through Apply or Leave, and PictureDone reports the picture and
// resets what was counted for it. The public counters run on to the end, where RunApply reads
// them.
class ApplySteps : public PictureSteps {
public:
    ApplySteps(Session& session, const Options& options, RunJournal& journal, long pictures,
               std::vector<PictureLoad>* loads)
        : m_session(session), m_options(options), m_journal(journal), m_loads(loads),
          m_verb(options.dryRun ? "would change" : "changed"), m_progress(pictures, "pictures", m_verb)
    {}

    // The rows of the picture next walked.
    void NextRows(const std::vector<const ApplyRow*>& rows) { m_rows = &rows; }
    // Needs no open picture, so RunApply also calls it for rows whose picture the project lacks.
    // Each call raises `left`, and one is enough to turn a finished run into kExitPartly.
    void Leave(const ApplyRow& row, const std::string& why)
    {
        Tell("Left as it is (line " + std::to_string(row.line) + "): " + Place(row) + ": " + why + ".");
        ++left;
    }

    void InPicture(PictureWalk&, OpenPicture& picture) override
    {
        // Which links exist, from the picture's own lists, as the dialog knows them.
        const bool objectsListed = picture.ListObjects(&m_objects);
        // The binary search below needs sorted names. When the listing failed the names are not
        // consulted at all, and the row goes on to Apply, where reading the link decides.
        std::sort(m_objects.begin(), m_objects.end());
        // The lists hold for one picture only: an object of the same name in the next picture may
        // have other properties.
        m_properties.clear();
        for (const ApplyRow* row : *m_rows) {
            // The rows not reached after a stop are counted nowhere, neither as changed nor as
            // left.
            if (Stop()) break;
            if (objectsListed && !std::binary_search(m_objects.begin(), m_objects.end(), row->object)) {
                Leave(*row, "the picture has no such object");
                continue;
            }
            // `first` is true only where the object has no entry yet, so ten rows on one object
            // ask for its properties once.
            auto [names, first] = m_properties.try_emplace(row->object);
            if (first) {
                if (picture.ListProperties(row->object, &names->second)) {
                    std::sort(names->second.begin(), names->second.end());
                } else {
                    // An empty list kept here would make the next row on this object fail as
                    // having no such property. Without the entry that row asks again, and end()
                    // lets the present row pass the check unchecked.
                    m_properties.erase(names);
                    names = m_properties.end();
                }
            }
            if (names != m_properties.end() &&
                !std::binary_search(names->second.begin(), names->second.end(), row->property)) {
                Leave(*row, "the object has no such property");
                continue;
            }
            Apply(*row, picture.Place(row->object, row->property));
        }
    }
    bool BeforeSave(const std::string&, std::string* why) override { return m_journal.Sync(why); }
    // A journal failure counts as a stop, so both the loop over rows and the loop over pictures in
    // RunApply end on it.
    bool Stop() override { return StopAsked() || m_journal.Failed(); }
    void PictureDone(const std::string& picture) override
    {
        m_session.PictureDone();
        m_progress.Show(++m_done, total);
        // A picture that could not be opened has no links to show, so it is kept out of the
        // report.
        if (m_loads && !m_session.Account().IsUnopened(picture)) {
            m_load.name = picture;
            m_loads->push_back(std::move(m_load));
        }
        // Needed whether or not the load was handed over: a moved-from object has no dependable
        // content, and one not handed over would add its counts to the next picture.
        m_load = {};
        // A picture with nothing changed gets no line and does not count in picturesWithChanges.
        if (m_inPicture == 0) return;
        Out(picture + ": " + Links(m_inPicture) + " " + m_verb + "\n");
        ++picturesWithChanges;
        m_inPicture = 0;
    }
    void End() { m_progress.Clear(); }
    const char* Verb() const { return m_verb; }

    long total = 0;
    long already = 0;
    long left = 0;
    long picturesWithChanges = 0;

private:
    // Sorts one row by the outcome of its step: made, already at the new cycle, or left with a
    // reason. A link that could not be read falls in none of these and raises no counter here.
    void Apply(const ApplyRow& row, const LinkPlace& place)
    {
        LinkRecord read;
        const LinkStep step =
            RunLinkStep(place, row.cycle, row.newCycle, m_session.Account(), read, [&](const LinkRecord& link) {
                // Already at its new cycle: nothing to write, nothing to record.
                if (row.newCycle == row.cycle) return false;
                // A change that cannot be recorded is not made, nor any after it.
                return m_journal.Record({place.picture, row.object, row.property, link.LinkType, TagName(link),
                                         link.UpdateCycle, row.newCycle}) &&
                       !m_options.dryRun;
            });
        // In a dry run the callback returns false for every link, so a would-be change comes back
        // as kHeld. Equal cycles and a failed journal hold a link back as well, and the two
        // further conditions keep those out of the count.
        const bool made =
            step == LinkStep::kChanged || (step == LinkStep::kHeld && !m_journal.Failed() && row.newCycle != row.cycle);
        // Each link read counts once on both sides, so the two totals agree. For a row from "500
        // ms" to "Upon Change" that is made, `before` gains one at 500 ms and `after` one at Upon
        // Change; a link left alone gains one at its present cycle in both.
        if (m_loads && step != LinkStep::kNotRead && !IsNoLink(read)) {
            ++m_load.before[{read.UpdateCycle, read.LinkType}];
            ++m_load.after[{made ? row.newCycle : read.UpdateCycle, read.LinkType}];
        }
        // Applied before, or asking for the cycle it has: the file asks for what is there.
        const bool atNewCycle =
            (step == LinkStep::kLeft && IsTagLink(read.LinkType) && read.UpdateCycle == row.newCycle) ||
            (step == LinkStep::kHeld && row.newCycle == row.cycle);
        // Running the same file twice ends here: the row says "500 ms" to "Upon Change", the link
        // is already at Upon Change, and the step leaves it because it is not at 500 ms. That is
        // no failure, so it must not reach Leave.
        if (atNewCycle) {
            ++already;
        } else if (step == LinkStep::kLeft) {
            const std::string now =
                std::string("now ") + LinkTypeText(read.LinkType) + ", " + CycleText(read.UpdateCycle);
            if (!IsTagLink(read.LinkType))
                Leave(row, now + ": not a tag link");
            else
                Leave(row, now + "; the file says " + CycleText(row.cycle));
        } else if (made) {
            ++m_inPicture;
            ++total;
        }
    }

    Session& m_session;
    const Options& m_options;
    RunJournal& m_journal;
    std::vector<PictureLoad>* m_loads;  // for --html; nullptr: none
    PictureLoad m_load;                 // of the picture walked
    // Must stay declared before m_progress, whose constructor is given it: members are initialised
    // in the order of declaration.
    const char* m_verb;
    Progress m_progress;
    // Borrowed from the caller and null until NextRows; InPicture uses it without a check.
    const std::vector<const ApplyRow*>* m_rows = nullptr;
    std::vector<std::string> m_objects;
    std::map<std::string, std::vector<std::string>> m_properties;  // of each object met, sorted
    long m_inPicture = 0;
    long m_done = 0;
};

}  // namespace

// Everything that can refuse the run comes first and returns kExitNotStarted; only then are the
// rows grouped by picture, walked and summed up.
int RunApply(const Options& options)
{
    // Before anything is read: a report must never take the place of what is not its own.
    LoadReportFile htmlFile(options);
    if (!htmlFile.Check()) return kExitNotStarted;
    // The whole file is read and checked before any picture is opened, so
    // that a malformed one changes nothing.
    std::vector<ApplyRow> rows;
    long without = 0;
    ApplyFileText text{};
    if (const std::vector<std::string> problems = ReadApplyFile(options.applyFile, &rows, &without, &text);
        !problems.empty()) {
        for (const std::string& problem : problems) Tell(problem);
        Tell("The file " + options.applyFile + " is refused" +
             (problems.size() > 1 ? " (" + std::to_string(problems.size()) + " lines)" : std::string()) +
             ": nothing was changed.");
        return kExitNotStarted;
    }
    if (options.dryRun) Tell(ApplyFileTextLine(text, TextCodePage()));

    Session session;
    if (!session.Connect(options.project, !options.dryRun)) return kExitNotStarted;
    if (!htmlFile.CheckOutsideProject(session.Project())) return kExitNotStarted;
    std::vector<std::string> all;
    if (!session.ChoosePictures({}, &all)) return kExitNotStarted;
    RunJournal journal;
    if (!journal.Start(options, session.Project())) return kExitNotStarted;

    // The rows by picture, in the order of the dialog's list; a picture that
    // the project lacks leaves its rows.
    std::vector<std::vector<const ApplyRow*>> byPicture(all.size());
    // Gives the index shared by `all` and `byPicture`. With pictures A, B, C and rows for B, A, B,
    // byPicture holds one row for A, two for B and none for C, and `named` is 2. Names must match
    // exactly, letter case included.
    std::map<std::string, std::size_t> pictureAt;
    for (std::size_t i = 0; i < all.size(); ++i) pictureAt.emplace(all[i], i);
    std::vector<const ApplyRow*> unknown;
    // The groups point into `rows`, which must therefore not grow or be reordered from here on.
    for (const ApplyRow& row : rows) {
        if (const auto at = pictureAt.find(row.picture); at != pictureAt.end())
            byPicture[at->second].push_back(&row);
        else
            unknown.push_back(&row);
    }
    const long named = static_cast<long>(
        std::count_if(byPicture.begin(), byPicture.end(), [](const auto& inPicture) { return !inPicture.empty(); }));

    // Must outlive `steps`, which adds to its list of pictures during the walk.
    LoadReport report = StartLoadReport(session.Project(), options);
    ApplySteps steps(session, options, journal, named, htmlFile.Wanted() ? &report.pictures : nullptr);
    for (const ApplyRow* row : unknown) steps.Leave(*row, "the project has no such picture");
    PictureWalk walk(session.Project(), session.Account(), !options.dryRun);
    for (std::size_t p = 0; p < all.size() && !walk.Vetoed() && !steps.Stop(); ++p) {
        // A picture the file does not name is never handed to the walk.
        if (byPicture[p].empty()) continue;
        steps.NextRows(byPicture[p]);
        walk.Picture(all[p], steps);
    }
    steps.End();
    const long total = steps.total;
    const long already = steps.already;
    const long left = steps.left;
    // With one row left and four without a new cycle the line ends "1 row left as it is, 4 rows
    // without a new cycle."
    std::string inAll = "In all: " + Links(total) + " " + steps.Verb() + " in " +
                        std::to_string(steps.picturesWithChanges) + " of " + std::to_string(named) +
                        (named == 1 ? " picture" : " pictures") + " of the file";
    if (already > 0) inAll += ", " + Links(already) + " already at " + (already == 1 ? "its" : "their") + " new cycle";
    inAll += ", " + Rows(left) + " left as " + (left == 1 ? "it is" : "they are") + ", " + Rows(without) +
             " without a new cycle" + (StopAsked() || journal.Failed() ? ", before it stopped" : "") + ".\n";
    Out(inAll);
    report.stopped = StopAsked() || journal.Failed();
    const bool written = htmlFile.Write(report);
    ChangeAccount& account = session.Account();
    journal.End(total, StopAsked(), account);
    // Nothing was written in a dry run, so the account is given the would-be count for Finish to
    // report. This comes after journal.End, which still sees the account as the walk left it.
    if (options.dryRun) account.linksChanged = static_cast<int>(total);
    const int status = session.Finish(options.dryRun ? "apply --dry-run" : "apply",
                                      options.dryRun ? "Links that would change" : "Links changed");
    // Only kExitDone is lowered to kExitPartly; any other status stands. Rows already at their new
    // cycle or without one do not lower it.
    return (left > 0 || !written) && status == kExitDone ? kExitPartly : status;
}
