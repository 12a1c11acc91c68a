#include "batch/commands.h"

#include <optional>

#include "journal/csv.h"
#include "journal/journal.h"
#include "batch/output.h"
#include "batch/session.h"
#include "batch/summary.h"
#include "engsys/entry_points.h"
#include "journal/history.h"

namespace {

const std::vector<std::string> kLinkColumns = {"picture",        "object", "property",   "link type",
                                               "link type text", "cycle",  "cycle text", "tag name"};

// Plain CSV, header and rows only: the code page of the names is said on
// standard error with the project.
void WriteRecord(const std::vector<std::string>& fields)
{
    Out(CsvRecord(fields));
}

std::vector<std::string> LinkFields(const std::string& picture, const std::string& object, const std::string& property,
                                    const LinkRecord& link)
{
    return {picture,
            object,
            property,
            std::to_string(link.LinkType),
            LinkTypeText(link.LinkType),
            std::to_string(link.UpdateCycle),
            CycleText(link.UpdateCycle),
            TagName(link)};
}

std::vector<std::string> ChangedColumns()
{
    std::vector<std::string> columns = kLinkColumns;
    columns.push_back("new cycle");
    columns.push_back("new cycle text");
    return columns;
}

std::vector<std::string> ChangedFields(const JournalEntry& entry)
{
    LinkRecord link{};
    link.LinkType = entry.linkType;
    link.UpdateCycle = entry.oldCycle;
    std::vector<std::string> fields = LinkFields(entry.picture, entry.object, entry.property, link);
    fields.back() = entry.tagName;
    fields.push_back(std::to_string(entry.newCycle));
    fields.push_back(CycleText(entry.newCycle));
    return fields;
}

// Where the counts of a run go: beside a CSV list on standard output, to
// standard error.
FILE* CountsStream(const Options& options)
{
    return options.list ? stderr : stdout;
}

std::string Links(long count)
{
    return std::to_string(count) + (count == 1 ? " link" : " links");
}

// Runs that write take the project for themselves.
bool Writes(const Options& options)
{
    return options.command != "links" && !options.dryRun;
}

}  // namespace

int RunLinks(const Options& options)
{
    Session session;
    if (!session.Connect(options.project, Writes(options))) return kExitNotStarted;
    std::vector<std::string> pictures;
    if (!session.ChoosePictures(options.choice.picturePatterns, &pictures)) return kExitNotStarted;

    Progress progress(static_cast<long>(pictures.size()), "pictures", "listed");
    WriteRecord(kLinkColumns);
    long done = 0;
    long listed = 0;
    LinkRecord link;
    WalkLinks(
        session, pictures, options.choice, false,
        [&](const LinkPlace& place) {
            if (!ReadLink(place, &link, session.Account())) return;
            if (!options.choice.allLinks && !IsTagLink(link.LinkType)) return;
            if (options.choice.cycle && link.UpdateCycle != *options.choice.cycle) return;
            WriteRecord(LinkFields(place.picture, place.object, place.property, link));
            ++listed;
        },
        [&](const std::string&) { progress.Show(++done, listed); });
    session.TellMissedChoice(options.choice);
    return session.Finish("links", nullptr);
}

int RunChange(const Options& options)
{
    Session session;
    if (!session.Connect(options.project, Writes(options))) return kExitNotStarted;
    std::vector<std::string> pictures;
    if (!session.ChoosePictures(options.choice.picturePatterns, &pictures)) return kExitNotStarted;
    JournalWriter journal;
    if (!StartJournal(options, session, journal)) return kExitNotStarted;
    // A journal that is not on disk stops the run before the next change.
    bool journalFailed = false;
    session.beforeSave = [&] {
        if (!journal.Sync()) journalFailed = true;
    };

    const UpdateCycle fromCycle = *options.choice.cycle;
    const UpdateCycle toCycle = *options.toCycle;
    FILE* counts = CountsStream(options);
    const char* verb = options.dryRun ? "would change" : "changed";
    Progress progress(static_cast<long>(pictures.size()), "pictures", verb);
    if (options.list) WriteRecord(ChangedColumns());

    ChangeAccount& account = session.Account();
    long inPicture = 0;
    long total = 0;
    long picturesWithChanges = 0;
    long done = 0;
    // What the tag links walked in the picture ask for, before and after the change.
    std::int64_t readsBefore = 0;
    std::int64_t readsAfter = 0;
    WalkLinks(
        session, pictures, options.choice, !options.dryRun,
        [&](const LinkPlace& place) {
            if (journalFailed) return;
            std::optional<JournalEntry> entry;
            LinkRecord read;
            const LinkStep step = RunLinkStep(place, fromCycle, toCycle, account, read, [&](const LinkRecord& link) {
                entry = JournalEntry{place.picture, place.object,     place.property, link.LinkType,
                                     TagName(link), link.UpdateCycle, toCycle};
                // A change that cannot be recorded is not made, nor any after it.
                if (journal.IsOpen() && !journal.Record(*entry)) journalFailed = true;
                return !journalFailed && !options.dryRun;
            });
            // Held back and recorded: the preview's count.
            const bool made = step == LinkStep::kChanged || (step == LinkStep::kHeld && !journalFailed);
            if (step != LinkStep::kNotRead) {
                // A link the step took was at fromCycle, whether or not it was written.
                const bool taken = step != LinkStep::kLeft;
                readsBefore += TagReadsPerHour(read.LinkType, taken ? fromCycle : read.UpdateCycle);
                readsAfter += TagReadsPerHour(read.LinkType, made ? toCycle : taken ? fromCycle : read.UpdateCycle);
            }
            if (!made) return;
            ++inPicture;
            ++total;
            if (options.list) WriteRecord(ChangedFields(*entry));
            progress.Show(done, total);
        },
        [&](const std::string& picture) {
            progress.Show(++done, total);
            const std::string reads = ", tag reads per second from " + ReadsPerSecondText(readsBefore) + " to " +
                                      ReadsPerSecondText(readsAfter);
            readsBefore = readsAfter = 0;
            if (inPicture == 0) return;
            Out(counts, picture + ": " + Links(inPicture) + " " + verb + (options.dryRun ? reads : "") + "\n");
            ++picturesWithChanges;
            inPicture = 0;
        });
    progress.Clear();
    session.TellMissedChoice(options.choice);
    const std::string inAll = "In all: " + Links(total) + " " + verb + " in " + std::to_string(picturesWithChanges) +
                              " of " + std::to_string(pictures.size()) + " pictures" +
                              (StopAsked() ? " before it stopped" : "") + ".\n";
    Out(counts, inAll);
    EndJournal(journal, journalFailed, total, "run", account);
    if (options.dryRun) account.linksChanged = static_cast<int>(total);
    return session.Finish(options.dryRun ? "change --dry-run" : "change",
                          options.dryRun ? "Links that would change" : "Links changed");
}

int RunUndo(const Options& options)
{
    Session session;
    if (!session.Connect(options.project, Writes(options))) return kExitNotStarted;

    std::string undoJournalFile = options.undoJournal;
    if (options.last) {
        const UndoLastChoice last = ChooseUndoLast(session.Project());
        Tell(last.told);
        if (last.journal.empty()) return kExitNotStarted;
        undoJournalFile = last.journal;
    }
    // The whole journal is read once before anything is written, so that a
    // damaged one changes nothing.
    long records = 0;
    long tornLine = 0;
    long tornLines = 0;
    {
        JournalReader check;
        if (const std::string problem = check.Open(undoJournalFile, session.Project(), options.otherProject);
            !problem.empty()) {
            Tell(problem);
            return kExitNotStarted;
        }
        JournalEntry entry;
        while (check.Next(&entry)) ++records;
        if (!check.Problem().empty()) {
            Tell(check.Problem());
            return kExitNotStarted;
        }
        tornLine = check.TornLine();
        tornLines = check.TornLines();
    }
    JournalReader journal;
    journal.Open(undoJournalFile, session.Project(), options.otherProject);
    JournalWriter undoJournal;
    if (!StartJournal(options, session, undoJournal, undoJournalFile)) return kExitNotStarted;

    const char* project = session.Project().c_str();
    FILE* counts = CountsStream(options);
    Progress progress(records, "links", options.dryRun ? "would be put back" : "put back");
    if (options.list) WriteRecord(ChangedColumns());

    ChangeAccount& account = session.Account();
    long putBack = 0;
    long alreadyBack = 0;
    long conflicts = 0;
    long done = 0;
    bool journalFailed = false;
    std::string picture;      // the picture of the records being undone
    std::string openPicture;  // the same, once it is open
    int changedBefore = 0;    // links put back before it
    ApiErrorRecord err{};
    const auto finishPicture = [&] {
        if (openPicture.empty()) return;
        // Only a picture with links put back is saved, its journal on disk first.
        const bool changed = account.linksChanged > changedBefore;
        if (changed && !undoJournal.Sync()) journalFailed = true;
        SaveAndClosePicture(project, openPicture.c_str(), changed, changed, account);
        openPicture.clear();
        session.PictureDone();
    };

    JournalEntry entry;
    while (!journalFailed && !StopAsked() && journal.Next(&entry)) {
        progress.Show(done++, putBack);
        if (entry.picture != picture) {
            finishPicture();
            changedBefore = account.linksChanged;
            picture = entry.picture;
            err = {};
            if (!PDLCSOpenEx(project, picture.c_str(), 0, &err))
                account.StepFailed("PDLCSOpenEx", err, picture);
            else
                openPicture = picture;
        }
        if (openPicture.empty()) {
            ++account.linksFailed;  // in a picture that could not be opened
            continue;
        }
        const LinkPlace place{project, entry.picture.c_str(), entry.object.c_str(), entry.property.c_str()};
        LinkRecord link;
        if (!ReadLink(place, &link, account)) continue;
        const bool sameLink = link.LinkType == entry.linkType && TagName(link) == entry.tagName;
        if (sameLink && link.UpdateCycle == entry.newCycle) {
            const JournalEntry back{entry.picture, entry.object,   entry.property, entry.linkType,
                                    entry.tagName, entry.newCycle, entry.oldCycle};
            if (undoJournal.IsOpen() && !undoJournal.Record(back)) {
                journalFailed = true;
                break;
            }
            if (!options.dryRun) {
                link.UpdateCycle = entry.oldCycle;
                if (!WriteLink(place, link, account)) continue;
            }
            ++putBack;
            if (options.list) WriteRecord(ChangedFields(back));
        } else if (sameLink && link.UpdateCycle == entry.oldCycle) {
            ++alreadyBack;  // the run ended between the record and the change
        } else {
            ++conflicts;
            Tell("Changed since the journal, left as it is (journal line " + std::to_string(journal.Line()) +
                 "): picture \"" + entry.picture + "\", object \"" + entry.object + "\", property \"" + entry.property +
                 "\": now " + LinkTypeText(link.LinkType) + ", " + CycleText(link.UpdateCycle) + ", tag \"" +
                 TagName(link) + "\"; the journal left it " + LinkTypeText(entry.linkType) + ", " +
                 CycleText(entry.newCycle) + ", tag \"" + entry.tagName + "\".");
        }
    }
    finishPicture();
    progress.Clear();
    if (tornLines > 0 && !journalFailed && !StopAsked())
        Tell("The journal's last " + (tornLines == 1 ? std::string("line") : std::to_string(tornLines) + " lines") +
             " from line " + std::to_string(tornLine) + (tornLines == 1 ? " is" : " are") +
             " torn (cut short or never written whole): passed over; every whole "
             "record before " +
             (tornLines == 1 ? "it" : "them") + (options.dryRun ? " would be" : " is") + " undone.");
    Out(counts, "In all: " + Links(putBack) + " " + (options.dryRun ? "would be put back" : "put back") + ", " +
                    Links(alreadyBack) + " already back, " + Links(conflicts) +
                    " changed since the journal and left as they are" + (StopAsked() ? ", before it stopped" : "") +
                    ".\n");
    EndJournal(undoJournal, journalFailed, putBack, "undo", account, conflicts + account.linksFailed);
    if (options.dryRun) account.linksChanged = static_cast<int>(putBack);
    const int status = session.Finish(options.dryRun ? "undo --dry-run" : "undo",
                                      options.dryRun ? "Links that would be put back" : "Links put back");
    return conflicts > 0 && status == kExitDone ? kExitPartly : status;
}
