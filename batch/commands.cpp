#include "batch/commands.h"

#include <optional>

#include "batch/csv.h"
#include "batch/journal.h"
#include "batch/session.h"
#include "engsys/entry_points.h"

namespace {

const std::vector<std::string> kLinkColumns = {"picture",        "object", "property",   "link type",
                                               "link type text", "cycle",  "cycle text", "tag name"};

// A comment line that says which code page the names are in, where the
// system has one.
void WriteCodePageLine()
{
    if (const UINT codePage = TextCodePage()) std::printf("# names in code page %u\r\n", codePage);
}

void WriteRecord(const std::vector<std::string>& fields)
{
    const std::string record = CsvRecord(fields);
    std::fwrite(record.data(), 1, record.size(), stdout);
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

}  // namespace

int RunLinks(const Options& options)
{
    Session session;
    if (!session.Connect()) return kExitNotStarted;
    std::vector<std::string> pictures;
    if (!session.ChoosePictures(options.choice.picturePatterns, &pictures)) return kExitNotStarted;

    Progress progress(static_cast<long>(pictures.size()), "pictures");
    session.ShowProgress(&progress);
    WriteCodePageLine();
    WriteRecord(kLinkColumns);
    long done = 0;
    LinkRecord link;
    WalkLinks(
        session, pictures, options.choice, false,
        [&](const LinkPlace& place) {
            if (!ReadLink(place, &link, session.Account())) return;
            if (!options.choice.allLinks && !IsTagLink(link.LinkType)) return;
            if (options.choice.cycle && link.UpdateCycle != *options.choice.cycle) return;
            WriteRecord(LinkFields(place.picture, place.object, place.property, link));
        },
        [&](const std::string&) { progress.Show(++done, 0); });
    std::fflush(stdout);
    return session.Finish("links");
}

int RunChange(const Options& options)
{
    Session session;
    if (!session.Connect()) return kExitNotStarted;
    std::vector<std::string> pictures;
    if (!session.ChoosePictures(options.choice.picturePatterns, &pictures)) return kExitNotStarted;
    JournalWriter journal;
    if (!options.journal.empty()) {
        if (const std::string problem = journal.Create(options.journal, session.Project(), options.commandLine);
            !problem.empty()) {
            Tell(problem);
            return kExitNotStarted;
        }
        session.beforeSave = [&] { journal.Sync(); };
    }

    const UpdateCycle fromCycle = *options.choice.cycle;
    const UpdateCycle toCycle = *options.toCycle;
    FILE* counts = CountsStream(options);
    const char* verb = options.dryRun ? "would change" : "changed";
    Progress progress(static_cast<long>(pictures.size()), "pictures");
    session.ShowProgress(&progress);
    if (options.list) {
        WriteCodePageLine();
        WriteRecord(ChangedColumns());
    }

    long inPicture = 0;
    long total = 0;
    long picturesWithChanges = 0;
    long done = 0;
    bool journalFailed = false;
    WalkLinks(
        session, pictures, options.choice, !options.dryRun,
        [&](const LinkPlace& place) {
            if (journalFailed) return;
            std::optional<JournalEntry> entry;
            const LinkStep step =
                RunLinkStep(place, fromCycle, toCycle, session.Account(), [&](const LinkRecord& link) {
                    entry = JournalEntry{place.picture, place.object,     place.property, link.LinkType,
                                         TagName(link), link.UpdateCycle, toCycle};
                    // A change that cannot be recorded is not made, nor any after it.
                    if (journal.IsOpen() && !journal.Record(*entry)) journalFailed = true;
                    return !journalFailed && !options.dryRun;
                });
            // Held back and recorded: the preview's count.
            const bool made = step == LinkStep::kChanged || (step == LinkStep::kHeld && !journalFailed);
            if (!made) return;
            ++inPicture;
            ++total;
            if (options.list) WriteRecord(ChangedFields(*entry));
            progress.Show(done, total);
        },
        [&](const std::string& picture) {
            progress.Show(++done, total);
            if (inPicture == 0) return;
            progress.Clear();
            std::fprintf(counts, "%s: %s %s\n", picture.c_str(), Links(inPicture).c_str(), verb);
            ++picturesWithChanges;
            inPicture = 0;
        });
    progress.Clear();
    const std::string inAll = "In all: " + Links(total) + " " + verb + " in " + std::to_string(picturesWithChanges) +
                              " of " + std::to_string(pictures.size()) + " pictures.\n";
    std::fputs(inAll.c_str(), counts);
    std::fflush(stdout);
    if (journal.IsOpen() && !journal.Close()) journalFailed = true;
    if (journalFailed) {
        Tell("The journal " + options.journal +
             " could not be written: the run stopped at the first link it could not record.");
        ++session.Account().otherFailures;
    }
    return session.Finish(options.dryRun ? "change --dry-run" : "change");
}

int RunUndo(const Options& options)
{
    Session session;
    if (!session.Connect()) return kExitNotStarted;

    // The whole journal is read once before anything is written, so that a
    // damaged one changes nothing.
    long records = 0;
    {
        JournalReader check;
        if (const std::string problem = check.Open(options.undoJournal, session.Project()); !problem.empty()) {
            Tell(problem);
            return kExitNotStarted;
        }
        JournalEntry entry;
        while (check.Next(&entry)) ++records;
        if (!check.Problem().empty()) {
            Tell(check.Problem());
            return kExitNotStarted;
        }
    }
    JournalReader journal;
    journal.Open(options.undoJournal, session.Project());
    JournalWriter undoJournal;
    if (!options.journal.empty()) {
        if (const std::string problem = undoJournal.Create(options.journal, session.Project(), options.commandLine);
            !problem.empty()) {
            Tell(problem);
            return kExitNotStarted;
        }
    }

    const char* project = session.Project().c_str();
    FILE* counts = CountsStream(options);
    Progress progress(records, "links");
    session.ShowProgress(&progress);
    if (options.list) {
        WriteCodePageLine();
        WriteRecord(ChangedColumns());
    }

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
        if (!options.dryRun) undoJournal.Sync();
        SaveAndClosePicture(project, openPicture.c_str(), !options.dryRun, account.linksChanged > changedBefore,
                            account);
        openPicture.clear();
    };

    JournalEntry entry;
    while (!journalFailed && journal.Next(&entry)) {
        progress.Show(done++, putBack);
        if (entry.picture != picture) {
            finishPicture();
            picture = entry.picture;
            err = {};
            changedBefore = account.linksChanged;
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
            progress.Clear();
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
    if (journal.EndedShort())
        Tell("The journal's last line is incomplete: the run that wrote it ended before making that change.");
    std::fprintf(counts, "In all: %s %s, %s already back, %s changed since the journal and left as they are.\n",
                 Links(putBack).c_str(), options.dryRun ? "would be put back" : "put back", Links(alreadyBack).c_str(),
                 Links(conflicts).c_str());
    std::fflush(stdout);
    if (undoJournal.IsOpen() && !undoJournal.Close()) journalFailed = true;
    if (journalFailed) {
        Tell("The journal " + options.journal +
             " could not be written: the undo stopped at the first link it could not record.");
        ++account.otherFailures;
    }
    const int status = session.Finish(options.dryRun ? "undo --dry-run" : "undo");
    return conflicts > 0 ? kExitPartly : status;
}
