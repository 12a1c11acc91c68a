// retune-batch undo: puts back the old cycle of every link of a journal that
// is still as the journal left it, itself recorded so that it can be undone.
#include "batch/command_steps.h"
#include "batch/commands.h"
#include "batch/link_fields.h"
#include "batch/output.h"
#include "batch/progress.h"
#include "batch/run_journal.h"
#include "journal/csv.h"
#include "journal/history.h"
#include "rules/undo_rule.h"

namespace {

// The journal's records of one picture, as they follow each other.
struct PictureRecords {
    // Indexes into the whole list of records, with end one past the last: three records from the
    // start are {0, 3}.
    std::size_t first;
    std::size_t end;
};

// RunUndo sets a range with NextRecords and then hands this object to the walk, once for each run
// of records of one picture. It keeps references to the session, the journal, the records and
// their lines, so they must outlive it.
class UndoSteps : public PictureSteps {
public:
    // With a list asked for, stdout carries the CSV records, so the closing counts go to stderr.
    UndoSteps(Session& session, const Options& options, RunJournal& journal, const std::vector<JournalEntry>& records,
              const std::vector<long>& lines)
        : m_session(session), m_options(options), m_journal(journal), m_records(records), m_lines(lines),
          m_counts(options.list ? stderr : stdout), m_verb(options.dryRun ? "would be put back" : "put back"),
          m_progress(static_cast<long>(records.size()), "links", m_verb)
    {}

    // Must come before each walk.Picture: InPicture gets no range of its own and would go over the
    // previous one again.
    void NextRecords(PictureRecords records) { m_picture = records; }
    void InPicture(PictureWalk&, OpenPicture& picture) override
    {
        for (std::size_t i = m_picture.first; i < m_picture.end && !Stop(); ++i) {
            // The index counts through the whole journal, not the picture, to match the total
            // given to m_progress.
            m_progress.Show(static_cast<long>(i), putBack);
            PutBack(m_records[i], m_lines[i], picture.Place(m_records[i].object, m_records[i].property));
        }
    }
    // Syncs the journal before the picture is saved, so that no saved change is without its
    // record.
    bool BeforeSave(const std::string&, std::string* why) override { return m_journal.Sync(why); }
    bool Stop() override { return StopAsked() || m_journal.Failed(); }
    void PictureDone(const std::string&) override { m_session.PictureDone(); }
    void End() { m_progress.Clear(); }
    FILE* Counts() const { return m_counts; }
    const char* Verb() const { return m_verb; }

    long putBack = 0;
    long alreadyBack = 0;
    long conflicts = 0;

private:
    // Compares the link as it is now with the journal's entry and acts on DecideUndo's answer.
    // When reading, recording or writing fails it returns early and none of the three counts
    // moves.
    void PutBack(const JournalEntry& entry, long line, const LinkPlace& place)
    {
        LinkRecord link;
        if (!ReadLink(place, &link, m_session.Account())) return;
        const std::string tagName = TagName(link);
        switch (DecideUndo({link.LinkType, tagName, link.UpdateCycle},
                           {entry.linkType, entry.tagName, entry.oldCycle, entry.newCycle})) {
        case UndoDecision::kPutBack: {
            // The entry with its cycles swapped: a change from 2 to 5 is recorded as 5 to 2, so
            // undoing this run brings the 5 back.
            const JournalEntry back{entry.picture, entry.object,   entry.property, entry.linkType,
                                    entry.tagName, entry.newCycle, entry.oldCycle};
            // Recorded before the write: a run that ends in between leaves a record without a
            // change, which a later undo finds already back. The other order could leave a change
            // that no journal knows.
            if (!m_journal.Record(back)) return;
            if (!m_options.dryRun) {
                // Only the cycle is replaced; the other fields go back as just read.
                link.UpdateCycle = entry.oldCycle;
                if (!WriteLink(place, link, m_session.Account())) return;
            }
            ++putBack;
            if (m_options.list) Out(CsvRecord(ChangedFields(back)));
            return;
        }
        case UndoDecision::kAlreadyBack: ++alreadyBack; return;  // the run ended between the record and the change
        // Both decisions leave the link alone, since putting the old cycle back could overwrite a
        // later change.
        case UndoDecision::kChangedSince:
        case UndoDecision::kGone:
            ++conflicts;
            Tell("Changed since the journal, left as it is (journal line " + std::to_string(line) + "): picture \"" +
                 entry.picture + "\", object \"" + entry.object + "\", property \"" + entry.property + "\": now " +
                 LinkTypeText(link.LinkType) + ", " + CycleText(link.UpdateCycle) + ", tag \"" + tagName +
                 "\"; the journal left it " + LinkTypeText(entry.linkType) + ", " + CycleText(entry.newCycle) +
                 ", tag \"" + entry.tagName + "\".");
            return;
        }
    }

    Session& m_session;
    const Options& m_options;
    RunJournal& m_journal;
    const std::vector<JournalEntry>& m_records;
    // Runs parallel to m_records: the same index in both means the same entry.
    const std::vector<long>& m_lines;  // where each record is in the journal
    FILE* m_counts;
    // Must stay declared before m_progress, whose initializer reads it; members are initialized in
    // the order of declaration.
    const char* m_verb;
    Progress m_progress;
    PictureRecords m_picture{0, 0};
};

// Reads the whole journal before anything is written, so that a damaged one
// changes nothing; FALSE, told, when it is refused.
bool ReadJournal(const std::string& file, const Session& session, const Options& options,
                 std::vector<JournalEntry>* records, std::vector<long>* lines, JournalReader& reader)
{
    if (const std::string problem = reader.Open(file, session.Project(), options.otherProject); !problem.empty()) {
        Tell(problem);
        return false;
    }
    JournalEntry entry;
    while (reader.Next(&entry)) {
        records->push_back(entry);
        lines->push_back(reader.Line());
    }
    // Next returns false at the end and on damage alike; only the problem text tells them apart.
    if (!reader.Problem().empty()) {
        Tell(reader.Problem());
        return false;
    }
    return true;
}

}  // namespace

int RunUndo(const Options& options)
{
    Session session;
    if (!session.Connect(options.project, !options.dryRun)) return kExitNotStarted;

    std::string undone = options.undoJournal;
    // The choice needs the connected project, so it follows Connect. Its message is told even when
    // no journal was found.
    if (options.last) {
        const UndoLastChoice last = ChooseUndoLast(session.Project());
        Tell(last.told);
        if (last.journal.empty()) return kExitNotStarted;
        undone = last.journal;
    }
    std::vector<JournalEntry> records;
    std::vector<long> lines;
    JournalReader reader;
    // Read to the end before this run's own journal starts, so a refused journal does not leave a
    // new one behind.
    if (!ReadJournal(undone, session, options, &records, &lines, reader)) return kExitNotStarted;
    RunJournal journal;
    if (!journal.Start(options, session.Project(), undone)) return kExitNotStarted;
    if (options.list) Out(CsvRecord(ChangedColumns()));

    UndoSteps steps(session, options, journal, records, lines);
    PictureWalk walk(session.Project(), session.Account(), !options.dryRun);
    // Takes neighbouring records of one picture together: pictures A, A, B give {0, 2} and {2, 3}.
    // An A that returns after B is walked again, which keeps the journal's order.
    for (std::size_t first = 0; first < records.size() && !walk.Vetoed() && !steps.Stop();) {
        std::size_t end = first + 1;
        while (end < records.size() && records[end].picture == records[first].picture) ++end;
        steps.NextRecords({first, end});
        walk.Picture(records[first].picture, steps);
        first = end;
    }
    steps.End();
    const bool stopped = StopAsked() || journal.Failed();
    // Held back after a stop, because it says that every whole record was undone.
    if (const long torn = reader.TornLines(); torn > 0 && !stopped)
        Tell("The journal's last " + (torn == 1 ? std::string("line") : std::to_string(torn) + " lines") +
             " from line " + std::to_string(reader.TornLine()) + (torn == 1 ? " is" : " are") +
             " torn (cut short or never written whole): passed over; every whole record before " +
             (torn == 1 ? "it" : "them") + (options.dryRun ? " would be" : " is") + " undone.");
    Out(steps.Counts(), "In all: " + Links(steps.putBack) + " " + steps.Verb() + ", " + Links(steps.alreadyBack) +
                            " already back, " + Links(steps.conflicts) +
                            " changed since the journal and left as they are" + (stopped ? ", before it stopped" : "") +
                            ".\n");
    ChangeAccount& account = session.Account();
    journal.End(steps.putBack, StopAsked(), account, steps.conflicts + account.linksFailed);
    // A dry run writes no link, so the count for Finish is set here, after journal.End and before
    // Finish reads the account.
    if (options.dryRun) account.linksChanged = static_cast<int>(steps.putBack);
    const int status = session.Finish(options.dryRun ? "undo --dry-run" : "undo",
                                      options.dryRun ? "Links that would be put back" : "Links put back");
    // Conflicts only turn a fully done run into a partly done one; any other status from Finish
    // stands.
    return steps.conflicts > 0 && status == kExitDone ? kExitPartly : status;
}
