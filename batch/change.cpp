// retune-batch change: rewrites the update cycle of the tag links at --from
// to --to, as the dialog's "Change" does, each change recorded first.
#include <optional>
#include <utility>
#include <vector>

#include "batch/command_steps.h"
#include "batch/commands.h"
#include "batch/link_fields.h"
#include "batch/load_report.h"
#include "batch/output.h"
#include "batch/progress.h"
#include "batch/run_journal.h"
#include "journal/csv.h"

namespace {

// Handles the walk link by link: Link changes or previews one link and adds to the picture's sums,
// and Done reports those sums and clears them for the next picture. `total` and
// picturesWithChanges run on for RunChange's closing line.
class ChangeSteps : public CommandSteps {
public:
    ChangeSteps(Session& session, const Options& options, RunJournal& journal, long pictures,
                std::vector<PictureLoad>* loads)
        : CommandSteps(session, options.choice), m_options(options), m_journal(journal), m_loads(loads),
          m_counts(options.list ? stderr : stdout),  // beside a CSV list, to standard error
          m_verb(options.dryRun ? "would change" : "changed"), m_progress(pictures, "pictures", m_verb)
    {}

    void Link(const LinkPlace& place) override
    {
        // Both cycles are optional values read without a check, so they must be set before the
        // walk begins.
        const UpdateCycle fromCycle = *m_choice.cycle;
        const UpdateCycle toCycle = *m_options.toCycle;
        // Lives outside the callback because the CSV line is written from it after the step. It is
        // filled whenever the callback runs, which a made change requires.
        std::optional<JournalEntry> entry;
        LinkRecord read;
        const LinkStep step =
            RunLinkStep(place, fromCycle, toCycle, m_session.Account(), read, [&](const LinkRecord& link) {
                entry = JournalEntry{place.picture, place.object,     place.property, link.LinkType,
                                     TagName(link), link.UpdateCycle, toCycle};
                // A change that cannot be recorded is not made, nor any after it.
                return m_journal.Record(*entry) && !m_options.dryRun;
            });
        // Held back and recorded: the preview's count.
        const bool made = step == LinkStep::kChanged || (step == LinkStep::kHeld && !m_journal.Failed());
        // Nothing is known of a link that was not read, so it enters neither the sums nor the
        // load.
        if (step != LinkStep::kNotRead) {
            // A link the step took was at fromCycle, whether or not it was written.
            const bool taken = step != LinkStep::kLeft;
            // With 500 ms to Upon Change, a link that was taken counts at 500 ms before and, once
            // made, at Upon Change after. A link that was left counts at its own cycle on both
            // sides, so it adds no difference.
            const UpdateCycle before = taken ? fromCycle : read.UpdateCycle;
            const UpdateCycle after = made ? toCycle : before;
            // Links that stay as they are count too: the preview compares what all the links read
            // in the picture ask for, not just the changed ones.
            m_readsBefore += TagReadsPerHour(read.LinkType, before);
            m_readsAfter += TagReadsPerHour(read.LinkType, after);
            if (m_loads && !IsNoLink(read)) {
                ++m_load.before[{before, read.LinkType}];
                ++m_load.after[{after, read.LinkType}];
            }
        }
        // Leaves out links left, links not read, and those held back because the journal failed.
        if (!made) return;
        ++m_inPicture;
        ++total;
        // Written only after the step, so the list never names a change that was not made or, in a
        // dry run, not recorded.
        if (m_options.list) Out(CsvRecord(ChangedFields(*entry)));
        // m_done stays the same here: within a picture only the count of links moves on.
        m_progress.Show(m_done, total);
    }
    bool BeforeSave(const std::string&, std::string* why) override { return m_journal.Sync(why); }
    bool Stop() override { return CommandSteps::Stop() || m_journal.Failed(); }
    void Done(const std::string& picture) override
    {
        m_progress.Show(++m_done, total);
        // The text has to be built before the sums are cleared on the next line, although only a
        // dry run prints it.
        const std::string reads = ", tag reads per second from " + ReadsPerSecondText(m_readsBefore) + " to " +
                                  ReadsPerSecondText(m_readsAfter);
        // Cleared ahead of the early return below, or a picture without changes would pass its
        // sums on to the next one.
        m_readsBefore = m_readsAfter = 0;
        if (m_loads && !m_session.Account().IsUnopened(picture)) {
            m_load.name = picture;
            m_loads->push_back(std::move(m_load));
        }
        m_load = {};
        if (m_inPicture == 0) return;
        Out(m_counts, picture + ": " + Links(m_inPicture) + " " + m_verb + (m_options.dryRun ? reads : "") + "\n");
        ++picturesWithChanges;
        m_inPicture = 0;
    }
    void End() { m_progress.Clear(); }
    // RunChange writes its closing line to the same stream, which keeps standard output pure CSV
    // when a list is asked for.
    FILE* Counts() const { return m_counts; }
    const char* Verb() const { return m_verb; }

    long total = 0;
    long picturesWithChanges = 0;

private:
    const Options& m_options;
    RunJournal& m_journal;
    std::vector<PictureLoad>* m_loads;  // for --html; nullptr: none
    PictureLoad m_load;                 // of the picture walked
    FILE* m_counts;
    // Comes before m_progress because that member's constructor takes it, and members are
    // initialised in declaration order.
    const char* m_verb;
    Progress m_progress;
    long m_inPicture = 0;
    long m_done = 0;
    // What the tag links walked in the picture ask for, before and after the change.
    std::int64_t m_readsBefore = 0;
    std::int64_t m_readsAfter = 0;
};

}  // namespace

int RunChange(const Options& options)
{
    // Before anything is read: a report must never take the place of what is not its own.
    LoadReportFile htmlFile(options);
    if (!htmlFile.Check()) return kExitNotStarted;
    Session session;
    if (!session.Connect(options.project, !options.dryRun)) return kExitNotStarted;
    if (!htmlFile.CheckOutsideProject(session.Project())) return kExitNotStarted;
    std::vector<std::string> pictures;
    if (!session.ChoosePictures(options.choice.picturePatterns, &pictures)) return kExitNotStarted;
    RunJournal journal;
    if (!journal.Start(options, session.Project())) return kExitNotStarted;
    // The header waits until every check has passed, so a run that does not start puts no CSV on
    // standard output.
    if (options.list) Out(CsvRecord(ChangedColumns()));

    LoadReport report = StartLoadReport(session.Project(), options);
    ChangeSteps steps(session, options, journal, static_cast<long>(pictures.size()),
                      htmlFile.Wanted() ? &report.pictures : nullptr);
    // The walk is a temporary and is destroyed at the end of this statement, before the closing
    // steps below.
    PictureWalk(session.Project(), session.Account(), !options.dryRun).Run(pictures, steps);
    steps.End();
    session.TellMissedChoice(options.choice);
    // Taken once, so that the report and the closing line agree even if a stop is asked for
    // between them.
    const bool stopped = StopAsked() || journal.Failed();
    report.stopped = stopped;
    const bool written = htmlFile.Write(report);
    // The second number counts all pictures chosen, including those without a link to change.
    Out(steps.Counts(), "In all: " + Links(steps.total) + " " + steps.Verb() + " in " +
                            std::to_string(steps.picturesWithChanges) + " of " + std::to_string(pictures.size()) +
                            " pictures" + (stopped ? " before it stopped" : "") + ".\n");
    ChangeAccount& account = session.Account();
    journal.End(steps.total, StopAsked(), account);
    // The account has no written links to show after a dry run, so the previewed total takes their
    // place for Finish; journal.End has been given the account before that.
    if (options.dryRun) account.linksChanged = static_cast<int>(steps.total);
    const int status = session.Finish(options.dryRun ? "change --dry-run" : "change",
                                      options.dryRun ? "Links that would change" : "Links changed");
    // A report that could not be written lowers only a run that was otherwise done; any other
    // status is kept.
    return !written && status == kExitDone ? kExitPartly : status;
}
