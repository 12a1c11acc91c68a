#include "batch/apply.h"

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

// The columns the file needs, as `links` names them; others are passed over.
enum Column { kPicture, kObject, kProperty, kCycle, kNewCycle, kColumnCount };
constexpr const char* kColumnNames[kColumnCount] = {"picture", "object", "property", "cycle", "new cycle"};
constexpr const char* kNameColumns[] = {"picture", "object", "property"};

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Where each needed column is in the header; empty when one is missing.
std::optional<std::vector<std::size_t>> FindColumns(const std::vector<std::string>& header)
{
    std::vector<std::size_t> at(kColumnCount, header.size());
    for (std::size_t i = header.size(); i-- > 0;)
        for (std::size_t column = 0; column < kColumnCount; ++column)
            if (CString(Trimmed(header[i]).c_str()).CompareNoCase(kColumnNames[column]) == 0) at[column] = i;
    if (std::find(at.begin(), at.end(), header.size()) != at.end()) return {};
    return at;
}

class FileCloser {
public:
    explicit FileCloser(FILE* file) : m_file(file) {}
    ~FileCloser()
    {
        if (m_file) std::fclose(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    FILE* m_file;
};

std::string Rows(long count)
{
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

std::string Place(const ApplyRow& row)
{
    return "picture \"" + row.picture + "\", object \"" + row.object + "\", property \"" + row.property + "\"";
}

}  // namespace

std::vector<std::string> ReadApplyFile(const std::string& file, std::vector<ApplyRow>* rows, long* without)
{
    *without = 0;
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return {"The file cannot be opened: " + file + ": " + std::strerror(errno)};
    FileCloser closer(in);
    // A spreadsheet's UTF-8 file begins with a byte-order mark; its names are
    // then matched in the engineering system's code page. Without one, the
    // file is in that code page, as `links` writes it.
    char mark[3] = {};
    const bool utf8 = std::fread(mark, 1, 3, in) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0;
    if (!utf8) std::rewind(in);
    const long start = std::ftell(in);

    std::vector<std::pair<long, std::string>> problems;  // each with its line
    const auto bad = [&](long line, const std::string& why) {
        problems.emplace_back(line, "Line " + std::to_string(line) + ": " + why);
    };
    const auto said = [&] {
        // Each bad line in the order of the file.
        std::stable_sort(problems.begin(), problems.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> lines;
        lines.reserve(problems.size());
        for (auto& problem : problems) lines.push_back(std::move(problem.second));
        return lines;
    };
    // Comma or semicolon: the one by which the header names the columns.
    std::vector<std::string> fields;
    std::optional<std::vector<std::size_t>> columns;
    char separator = ',';
    for (const char tried : {',', ';'}) {
        std::fseek(in, start, SEEK_SET);
        CsvReader header(in, tried);
        if (header.Next(&fields) && (columns = FindColumns(fields))) {
            separator = tried;
            break;
        }
    }
    if (!columns) {
        bad(1, "the first line names no columns \"picture\", \"object\", \"property\", \"cycle\" and \"new cycle\" "
               "(separated by commas or by semicolons), as \"links\" writes them with a column \"new cycle\" added");
        return said();
    }
    CsvReader reader(in, separator);
    std::fseek(in, start, SEEK_SET);
    reader.Next(&fields);
    const UINT codePage = TextCodePage();
    // A file holds few cycle texts, on many rows.
    std::unordered_map<std::string, std::optional<UpdateCycle>> cycles;
    const auto parseCycle = [&](const std::string& text) {
        const auto [known, added] = cycles.try_emplace(text);
        if (added) known->second = ParseCycle(text);
        return known->second;
    };
    while (reader.Next(&fields)) {
        const long line = reader.Line();
        const auto field = [&](Column column) {
            const std::size_t at = (*columns)[column];
            return at < fields.size() ? fields[at] : std::string();
        };
        const std::string newCycleText = Trimmed(field(kNewCycle));
        if (newCycleText.empty()) {
            // Blank lines, and rows left alone, as spreadsheets leave them.
            if (std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return !f.empty(); })) ++*without;
            continue;
        }
        ApplyRow row;
        row.line = line;
        const std::size_t before = problems.size();
        const std::optional<UpdateCycle> newCycle = parseCycle(newCycleText);
        if (!newCycle)
            bad(line, "the new cycle \"" + newCycleText +
                          "\" is no cycle to set: give a list text such as \"500 ms\" or " +
                          "\"Upon Change\", or a code (" + ListedCycleCodesText() + ")");
        const std::string cycleText = Trimmed(field(kCycle));
        const std::optional<UpdateCycle> cycle = parseCycle(cycleText);
        if (!cycle)
            bad(line, "the cycle \"" + cycleText + "\" is none that Retune changes: a link is set only from a cycle " +
                          "of the dialog's lists");
        std::string* names[] = {&row.picture, &row.object, &row.property};
        for (int column = kPicture; column <= kProperty; ++column) {
            const std::string name = field(static_cast<Column>(column));
            if (name.find('\0') != std::string::npos) {
                bad(line, std::string("the ") + kNameColumns[column] + " name holds a NUL");
            } else if (!TextInCodePage(name, utf8 ? kUtf8CodePage : codePage, codePage, names[column])) {
                bad(line, std::string("the ") + kNameColumns[column] + " name has no form in the code page " +
                              std::to_string(codePage) + " of the engineering system's names");
            }
        }
        if (row.picture.empty() && problems.size() == before) bad(line, "the row names no picture");
        if (problems.size() != before) continue;
        row.cycle = *cycle;
        row.newCycle = *newCycle;
        rows->push_back(std::move(row));
    }
    // The same link on two rows: found side by side once the rows are in order.
    std::vector<const ApplyRow*> order;
    order.reserve(rows->size());
    for (const ApplyRow& row : *rows) order.push_back(&row);
    const auto key = [](const ApplyRow* row) { return std::tie(row->picture, row->object, row->property, row->line); };
    std::sort(order.begin(), order.end(), [&](const ApplyRow* a, const ApplyRow* b) { return key(a) < key(b); });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const ApplyRow& earlier = *order[i - 1];
        const ApplyRow& row = *order[i];
        if (row.picture == earlier.picture && row.object == earlier.object && row.property == earlier.property)
            bad(row.line, "the same link as line " + std::to_string(earlier.line) + ": " + Place(row));
    }
    if (!reader.LastComplete() && std::feof(in)) bad(reader.Line(), "the file ends inside a quoted field");
    if (std::ferror(in)) problems.emplace_back(0, "The file cannot be read: " + file + ": " + std::strerror(errno));
    return said();
}

namespace {

class ApplySteps : public PictureSteps {
public:
    ApplySteps(Session& session, const Options& options, RunJournal& journal, long pictures)
        : m_session(session), m_options(options), m_journal(journal),
          m_verb(options.dryRun ? "would change" : "changed"), m_progress(pictures, "pictures", m_verb)
    {}

    // The rows of the picture next walked.
    void NextRows(const std::vector<const ApplyRow*>& rows) { m_rows = &rows; }
    void Leave(const ApplyRow& row, const std::string& why)
    {
        Tell("Left as it is (line " + std::to_string(row.line) + "): " + Place(row) + ": " + why + ".");
        ++left;
    }

    void InPicture(PictureWalk&, OpenPicture& picture) override
    {
        // Which links exist, from the picture's own lists, as the dialog knows them.
        const bool objectsListed = picture.ListObjects(&m_objects);
        std::sort(m_objects.begin(), m_objects.end());
        m_properties.clear();
        for (const ApplyRow* row : *m_rows) {
            if (Stop()) break;
            if (objectsListed && !std::binary_search(m_objects.begin(), m_objects.end(), row->object)) {
                Leave(*row, "the picture has no such object");
                continue;
            }
            auto [names, first] = m_properties.try_emplace(row->object);
            if (first) {
                if (picture.ListProperties(row->object, &names->second)) {
                    std::sort(names->second.begin(), names->second.end());
                } else {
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
    bool Stop() override { return StopAsked() || m_journal.Failed(); }
    void PictureDone(const std::string& picture) override
    {
        m_session.PictureDone();
        m_progress.Show(++m_done, total);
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
        const bool atNewCycle = IsTagLink(read.LinkType) && read.UpdateCycle == row.newCycle;
        if (step == LinkStep::kLeft && atNewCycle) {
            ++already;  // applied before: the file asks for what is there
        } else if (step == LinkStep::kLeft) {
            const std::string now =
                std::string("now ") + LinkTypeText(read.LinkType) + ", " + CycleText(read.UpdateCycle);
            if (!IsTagLink(read.LinkType))
                Leave(row, now + ": not a tag link");
            else
                Leave(row, now + "; the file says " + CycleText(row.cycle));
        } else if (step == LinkStep::kHeld && row.newCycle == row.cycle) {
            ++already;
        } else if (step == LinkStep::kChanged || (step == LinkStep::kHeld && !m_journal.Failed())) {
            ++m_inPicture;
            ++total;
        }
    }

    Session& m_session;
    const Options& m_options;
    RunJournal& m_journal;
    const char* m_verb;
    Progress m_progress;
    const std::vector<const ApplyRow*>* m_rows = nullptr;
    std::vector<std::string> m_objects;
    std::map<std::string, std::vector<std::string>> m_properties;  // of each object met, sorted
    long m_inPicture = 0;
    long m_done = 0;
};

}  // namespace

int RunApply(const Options& options)
{
    // The whole file is read and checked before any picture is opened, so
    // that a malformed one changes nothing.
    std::vector<ApplyRow> rows;
    long without = 0;
    if (const std::vector<std::string> problems = ReadApplyFile(options.applyFile, &rows, &without);
        !problems.empty()) {
        for (const std::string& problem : problems) Tell(problem);
        Tell("The file " + options.applyFile + " is refused" +
             (problems.size() > 1 ? " (" + std::to_string(problems.size()) + " lines)" : std::string()) +
             ": nothing was changed.");
        return kExitNotStarted;
    }

    Session session;
    if (!session.Connect(options.project, !options.dryRun)) return kExitNotStarted;
    std::vector<std::string> all;
    if (!session.ChoosePictures({}, &all)) return kExitNotStarted;
    RunJournal journal;
    if (!journal.Start(options, session.Project())) return kExitNotStarted;

    // The rows by picture, in the order of the dialog's list; a picture that
    // the project lacks leaves its rows.
    std::vector<std::vector<const ApplyRow*>> byPicture(all.size());
    std::map<std::string, std::size_t> pictureAt;
    for (std::size_t i = 0; i < all.size(); ++i) pictureAt.emplace(all[i], i);
    std::vector<const ApplyRow*> unknown;
    for (const ApplyRow& row : rows) {
        if (const auto at = pictureAt.find(row.picture); at != pictureAt.end())
            byPicture[at->second].push_back(&row);
        else
            unknown.push_back(&row);
    }
    const long named = static_cast<long>(
        std::count_if(byPicture.begin(), byPicture.end(), [](const auto& inPicture) { return !inPicture.empty(); }));

    ApplySteps steps(session, options, journal, named);
    for (const ApplyRow* row : unknown) steps.Leave(*row, "the project has no such picture");
    PictureWalk walk(session.Project(), session.Account(), !options.dryRun);
    for (std::size_t p = 0; p < all.size() && !walk.Vetoed() && !steps.Stop(); ++p) {
        if (byPicture[p].empty()) continue;
        steps.NextRows(byPicture[p]);
        walk.Picture(all[p], steps);
    }
    steps.End();
    const long total = steps.total;
    const long already = steps.already;
    const long left = steps.left;
    std::string inAll = "In all: " + Links(total) + " " + steps.Verb() + " in " +
                        std::to_string(steps.picturesWithChanges) + " of " + std::to_string(named) +
                        (named == 1 ? " picture" : " pictures") + " of the file";
    if (already > 0) inAll += ", " + Links(already) + " already at " + (already == 1 ? "its" : "their") + " new cycle";
    inAll += ", " + Rows(left) + " left as " + (left == 1 ? "it is" : "they are") + ", " + Rows(without) +
             " without a new cycle" + (StopAsked() || journal.Failed() ? ", before it stopped" : "") + ".\n";
    Out(inAll);
    ChangeAccount& account = session.Account();
    journal.End(total, StopAsked(), account);
    if (options.dryRun) account.linksChanged = static_cast<int>(total);
    const int status = session.Finish(options.dryRun ? "apply --dry-run" : "apply",
                                      options.dryRun ? "Links that would change" : "Links changed");
    return left > 0 && status == kExitDone ? kExitPartly : status;
}
