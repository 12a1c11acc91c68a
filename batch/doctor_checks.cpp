// What doctor checks: names against the code pages and against each other,
// codes against Retune's vocabulary, the project's path; and from all that,
// what would stop a change.
#include <algorithm>

#include "batch/doctor_parts.h"
#include "engsys/catalogue.h"
#include "framework/afx.h"
#include "framework/fold.h"

namespace doctor {

// Counts what is unusual about a name and keeps the first case of each kind as an example. Each
// counter is raised after it is compared with 0, so the example is stored once and later cases
// only count.
void Census::NoteUnusualName(NameStats& stats, std::string_view name, const At& at)
{
    if (name.empty() && stats.empty++ == 0) stats.firstEmpty = at;
    bool outside = false;
    bool control = false;
    for (const char c : name) {
        // The cast is needed where char is signed: the byte 0xE4 would be -28 there, missed by
        // this test and taken for a control character by the next.
        outside |= static_cast<unsigned char>(c) >= 0x80;
        control |= static_cast<unsigned char>(c) < 0x20;
    }
    if (control && stats.controlBytes++ == 0) stats.firstControlBytes = Shown(name) + " (" + ShownPlace(at) + ")";
    // Names of ASCII only are done here, which spares most projects' names the code page tests
    // below.
    if (!outside) return;
    if (stats.outsideAscii++ == 0) {
        stats.firstOutsideAscii = at;
        stats.firstOutsideAsciiName = name;
    }
    const std::string text(name);
    // The counter comes last in the condition, so it rises only for a name without a form. The two
    // tests are independent: one name can count in both.
    if (!HasFormInCodePage(text, systemCodePage, systemCodePage) && stats.noSystemForm++ == 0)
        stats.firstNoSystemForm = Shown(name) + " (" + ShownPlace(at) + ")";
    if (!HasFormInCodePage(text, systemCodePage, consoleCodePage) && stats.noConsoleForm++ == 0)
        stats.firstNoConsoleForm = Shown(name) + " (" + ShownPlace(at) + ")";
}

// Hashes of the folded names find equal ones without sorting copies of every list.
void Census::NoteList(const std::vector<std::string>& list, const At& at, const char* kind)
{
    // A list of one name cannot hold two that are equal.
    if (list.size() < 2) return;
    // A member used again for each list, so its memory need not be asked for anew; nothing may be
    // kept in it between calls.
    hashes.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Each byte is folded before it goes into the hash, so "Motor" and "MOTOR" get the same
        // value. The product wraps around, which is well defined for an unsigned type.
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : list[i]) hash = (hash ^ static_cast<unsigned char>(afx::FoldCase(c))) * 1099511628211ull;
        hashes.emplace_back(hash, i);
    }
    // Sorted by hash and then by index, so names with one hash stand side by side in the order of
    // the list.
    std::sort(hashes.begin(), hashes.end());
    bool caseOnly = false;
    bool twice = false;
    for (std::size_t i = 1; i < hashes.size(); ++i) {
        if (hashes[i].first != hashes[i - 1].first) continue;
        const std::string& a = list[hashes[i - 1].second];
        const std::string& b = list[hashes[i].second];
        // Different names can share a hash, so the names themselves have to confirm the match.
        if (CString(a).CompareNoCase(b.c_str()) != 0) continue;
        if (a == b) {
            // Only the first pair of the first such list is kept as the example: twice rules out
            // later pairs of this list, twiceLists later lists.
            if (!twice && twiceLists == 0)
                firstTwiceList = std::string(kind) + " of " + ShownPlace(at) + ": " + Shown(a);
            twice = true;
        } else {
            if (!caseOnly && caseLists == 0)
                firstCaseList = std::string(kind) + " of " + ShownPlace(at) + ": " + Shown(a) + " and " + Shown(b);
            caseOnly = true;
        }
    }
    // Adds 0 or 1, so these count lists and not names: a list with five pairs counts once.
    caseLists += caseOnly;
    twiceLists += twice;
}

// Turns the counts gathered during the walk into totals by code, type and cycle. It adds to the
// totals, so it may run only once, after the last link: a second run would double them.
void Census::Tally()
{
    // The common codes lie in one flat table, a row of kCommonCycles cells for each type: type 2
    // with cycle 3 is cell 2 * kCommonCycles + 3. Cells at 0 are skipped, so linksByCode holds
    // only pairs that were met.
    for (int type = 0; type < kCommonTypes; ++type)
        for (int cycle = 0; cycle < kCommonCycles; ++cycle)
            if (const long count =
                    commonCodes[static_cast<std::size_t>(type) * kCommonCycles + static_cast<std::size_t>(cycle)])
                linksByCode[{type, cycle}] = count;
    for (const auto& [code, count] : otherCodes) linksByCode[code] = count;
    // The first place of a code is the first of the pairs it is in.
    std::map<LinkType, long> typeTurn;
    // Tag links get a turn of their own, because the first link at an unknown cycle may be no tag
    // link while the verdict has to name one that is.
    std::map<UpdateCycle, long> cycleTurn, tagCycleTurn;
    for (const auto& [code, count] : linksByCode) {
        const auto& [type, cycle] = code;
        // at() throws for a pair without an entry, so each pair that is counted must also have its
        // first place noted.
        const auto& [turn, place] = firstSeen.at(code);
        const bool tagLink = IsTagLink(type);
        links += count;
        tagLinks += tagLink ? count : 0;
        if (!IsKnownLinkType(type)) {
            CodeSeen& seen = unknownTypes[type];
            seen.count += count;
            // The map goes by code and not by time, so the turns decide: a type met with one cycle
            // at turn 9 and another at turn 4 keeps the place of turn 4. Without the count test,
            // typeTurn[type] would start at 0 and no turn would be lower.
            if (!typeTurn.count(type) || turn < typeTurn[type]) {
                typeTurn[type] = turn;
                seen.first = place;
            }
        }
        if (!IsListedCycle(cycle)) {
            CodeSeen& seen = unknownCycles[cycle];
            seen.count += count;
            if (!cycleTurn.count(cycle) || turn < cycleTurn[cycle]) {
                cycleTurn[cycle] = turn;
                seen.first = place;
            }
            if (tagLink) {
                seen.tagLinks += count;
                if (!tagCycleTurn.count(cycle) || turn < tagCycleTurn[cycle]) {
                    tagCycleTurn[cycle] = turn;
                    seen.firstTagLink = place;
                }
            }
        }
    }
}

// Gives the first thing that would stop a change, or an empty text. Pictures not read whole come
// before unknown cycles; unknown link types alone give no verdict.
std::string CensusVerdict(const Census& census)
{
    if (!census.unreadPictures.empty()) {
        // Relies on a failure being noted under the name of each unread picture; the earliest one
        // is quoted.
        const Failure& first =
            *std::find_if(census.failures.begin(), census.failures.end(),
                          [&](const Failure& failure) { return failure.picture == census.unreadPictures.front(); });
        return Counted(static_cast<long>(census.unreadPictures.size()), "picture", "pictures") +
               " cannot be read whole, the first " + first.picture + " (" + first.call + ": " + first.text +
               "): a change would leave links there as they are. Close the picture in the engineering system or "
               "repair it, then run retune-batch doctor again.";
    }
    // Goes by ascending code, so the lowest unknown cycle with tag links is named. Unknown cycles
    // on other links are passed over, since a change rewrites tag links only.
    for (const auto& [cycle, seen] : census.unknownCycles)
        if (seen.tagLinks)
            return "the cycle " + std::to_string(cycle) + " of " + Counted(seen.tagLinks, "tag link", "tag links") +
                   " is unknown to Retune (the first at " + ShownPlace(seen.firstTagLink) +
                   "): a change cannot choose them. Send this report (retune-batch doctor --report FILE) to "
                   "support before changing cycles.";
    return {};
}

// Where 8-bit texts have a code page, the engineering system gives the
// project's path in it, each character that the code page cannot write
// replaced by "?", which no file name there may hold. No 8-bit call, of
// Retune or of the engineering system, reaches a file by such a path.
std::string UnnamedProjectPath(const std::string& projectFile)
{
    // An empty result lets the caller go on to list the pictures. Without a code page "?" is a
    // character like any other, so there is nothing to check.
    const UINT codePage = TextCodePage();
    if (codePage == 0 || projectFile.find('?') == std::string::npos) return {};
    // A "?" alone is not enough: if the file answers under this path, the path is usable.
    if (GetFileAttributesA(projectFile.c_str()) != INVALID_FILE_ATTRIBUTES) return {};
    const std::string cause = kPathWithoutFormCause;
    return "The pictures of the project cannot be listed: " + cause + " (code page " + std::to_string(codePage) +
           "; each such character shows as \"?\").\nPath:\n" + projectFile +
           "\nMove or rename the project's folder (or the folder above it that holds such characters) to a name "
           "of characters of the code page, open the project there in the engineering system, then run "
           "retune-batch doctor again.";
}

}  // namespace doctor
