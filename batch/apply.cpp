#include "batch/apply.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "batch/output.h"
#include "batch/session.h"
#include "engsys/entry_points.h"
#include "journal/journal.h"

namespace {

std::string Links(long count)
{
    return std::to_string(count) + (count == 1 ? " link" : " links");
}

std::string Rows(long count)
{
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

std::int32_t ENGSIM_CALL AddObject(const char* name, void* objects)
{
    static_cast<std::vector<std::string>*>(objects)->emplace_back(name);
    return 1;
}

std::int32_t ENGSIM_CALL AddProperty(const char* name, void* properties)
{
    static_cast<std::vector<std::string>*>(properties)->emplace_back(name);
    return 1;
}

}  // namespace

int RunApply(const Options& options)
{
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
    std::vector<std::string> all;
    if (!session.ChoosePictures({}, &all)) return kExitNotStarted;
    JournalWriter journal;
    if (!StartJournal(options, session, journal)) return kExitNotStarted;
    bool journalFailed = false;

    long left = 0;
    const auto leave = [&](const ApplyRow& row, const std::string& why) {
        Tell("Left as it is (line " + std::to_string(row.line) + "): " + Place(row) + ": " + why + ".");
        ++left;
    };
    // The rows by picture, in the order of the dialog's list; a picture that
    // the project lacks leaves its rows.
    std::vector<std::vector<const ApplyRow*>> byPicture(all.size());
    std::map<std::string, std::size_t> pictureAt;
    for (std::size_t i = 0; i < all.size(); ++i) pictureAt.emplace(all[i], i);
    for (const ApplyRow& row : rows) {
        if (const auto at = pictureAt.find(row.picture); at != pictureAt.end())
            byPicture[at->second].push_back(&row);
        else
            leave(row, "the project has no such picture");
    }
    const long named = static_cast<long>(
        std::count_if(byPicture.begin(), byPicture.end(), [](const auto& inPicture) { return !inPicture.empty(); }));

    const char* project = session.Project().c_str();
    const char* verb = options.dryRun ? "would change" : "changed";
    Progress progress(named, "pictures", verb);
    ChangeAccount& account = session.Account();
    long total = 0;
    long already = 0;
    long picturesWithChanges = 0;
    long done = 0;
    std::vector<std::string> objects;
    std::map<std::string, std::vector<std::string>> properties;  // of each object met, sorted
    ApiErrorRecord err{};
    for (std::size_t p = 0; p < all.size() && !journalFailed && !StopAsked(); ++p) {
        if (byPicture[p].empty()) continue;
        const std::string& picture = all[p];
        err = {};
        if (!PDLCSOpenEx(project, picture.c_str(), 0, &err)) {
            account.StepFailed("PDLCSOpenEx", err, picture);
            account.linksFailed += static_cast<int>(byPicture[p].size());
            session.PictureDone();
            progress.Show(++done, total);
            continue;
        }
        const int changedBefore = account.linksChanged;
        long inPicture = 0;
        // Which links exist, from the picture's own lists, as the dialog knows them.
        objects.clear();
        properties.clear();
        err = {};
        const bool objectsListed = PDLCSEnumObjList(project, picture.c_str(), AddObject, &objects, &err);
        if (!objectsListed) account.StepFailed("PDLCSEnumObjList", err, picture);
        std::sort(objects.begin(), objects.end());
        for (const ApplyRow* row : byPicture[p]) {
            if (journalFailed || StopAsked()) break;
            if (objectsListed && !std::binary_search(objects.begin(), objects.end(), row->object)) {
                leave(*row, "the picture has no such object");
                continue;
            }
            auto [names, first] = properties.try_emplace(row->object);
            if (first) {
                err = {};
                // Told as PDLCSEnumPropList, as the dialog tells it.
                if (!PDLCSEnumPropertyEx(project, picture.c_str(), row->object.c_str(), AddProperty, &names->second, 1,
                                         &err)) {
                    account.StepFailed("PDLCSEnumPropList", err, picture);
                    properties.erase(names);
                    names = properties.end();
                } else {
                    std::sort(names->second.begin(), names->second.end());
                }
            }
            if (names != properties.end() &&
                !std::binary_search(names->second.begin(), names->second.end(), row->property)) {
                leave(*row, "the object has no such property");
                continue;
            }
            const LinkPlace place{project, picture.c_str(), row->object.c_str(), row->property.c_str()};
            LinkRecord read;
            bool same = false;
            const LinkStep step =
                RunLinkStep(place, row->cycle, row->newCycle, account, read, [&](const LinkRecord& link) {
                    // Already at its new cycle: nothing to write, nothing to record.
                    if (row->newCycle == row->cycle) {
                        same = true;
                        return false;
                    }
                    // A change that cannot be recorded is not made, nor any after it.
                    if (journal.IsOpen() && !journal.Record({picture, row->object, row->property, link.LinkType,
                                                             TagName(link), link.UpdateCycle, row->newCycle}))
                        journalFailed = true;
                    return !journalFailed && !options.dryRun;
                });
            if (step == LinkStep::kLeft) {
                const std::string now =
                    std::string("now ") + LinkTypeText(read.LinkType) + ", " + CycleText(read.UpdateCycle);
                if (!IsTagLink(read.LinkType))
                    leave(*row, now + ": not a tag link");
                else
                    leave(*row, now + "; the file says " + CycleText(row->cycle));
            } else if (same) {
                ++already;
            } else if (step == LinkStep::kChanged || (step == LinkStep::kHeld && !journalFailed)) {
                ++inPicture;
                ++total;
            }
        }
        // Only a picture in which a link changed is saved, its journal on disk first.
        const bool changed = account.linksChanged > changedBefore;
        if (changed && !journal.Sync()) journalFailed = true;
        SaveAndClosePicture(project, picture.c_str(), changed, changed, account);
        session.PictureDone();
        progress.Show(++done, total);
        if (inPicture > 0) {
            Out(picture + ": " + Links(inPicture) + " " + verb + "\n");
            ++picturesWithChanges;
        }
    }
    progress.Clear();
    std::string inAll = "In all: " + Links(total) + " " + verb + " in " + std::to_string(picturesWithChanges) + " of " +
                        std::to_string(named) + (named == 1 ? " picture" : " pictures") + " of the file";
    if (already > 0) inAll += ", " + Links(already) + " already at " + (already == 1 ? "its" : "their") + " new cycle";
    inAll += ", " + Rows(left) + " left as " + (left == 1 ? "it is" : "they are") + ", " + Rows(without) +
             " without a new cycle" + (StopAsked() || journalFailed ? ", before it stopped" : "") + ".\n";
    Out(inAll);
    EndJournal(journal, journalFailed, total, "run", account);
    if (options.dryRun) account.linksChanged = static_cast<int>(total);
    const int status = session.Finish(options.dryRun ? "apply --dry-run" : "apply",
                                      options.dryRun ? "Links that would change" : "Links changed");
    return left > 0 && status == kExitDone ? kExitPartly : status;
}
