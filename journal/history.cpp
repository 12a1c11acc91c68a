#include "journal/history.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "framework/afx.h"
#include "journal/csv.h"
#include "journal/kept.h"

namespace {

// The time a kept file's name gives ("Plant_20261218T031507Z_change.csv"), as
// a header gives it; empty when it gives none. Known to the second only, it
// is taken as the last moment of that second: a journal that cannot be read
// then stops undo --last rather than hide behind one of the same second.
std::string TimeOfName(const std::string& name)
{
    const auto digits = [&](std::size_t at, std::size_t count) {
        for (std::size_t i = at; i < at + count; ++i)
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
        return true;
    };
    for (std::size_t at = name.size(); at-- > 0;) {
        if (at + 17 > name.size() || name[at] != '_' || name[at + 9] != 'T' || name[at + 16] != 'Z' ||
            !digits(at + 1, 8) || !digits(at + 10, 6))
            continue;
        const std::string d = name.substr(at + 1, 8);
        const std::string t = name.substr(at + 10, 6);
        return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "T" + t.substr(0, 2) + ":" +
               t.substr(2, 2) + ":" + t.substr(4, 2) + ".999Z";
    }
    return {};
}

HistoryEntry ReadJournal(const std::string& file)
{
    HistoryEntry entry;
    entry.file = file;
    // Its writer holds it locked while it writes.
    RunFileLock probe;
    BOOL taken = FALSE;
    entry.writing = !probe.Take(file.c_str(), FALSE, &taken) && taken;
    JournalReader reader;
    const bool opened = reader.Open(file, "", true).empty();
    entry.header = reader.Header();
    if (opened) {
        for (JournalEntry record; reader.Next(&record);) ++entry.records;
        entry.end = reader.End();
        entry.tornLine = reader.TornLine();
        entry.tornLines = reader.TornLines();
    }
    entry.problem = reader.Why();
    return entry;
}

// The journal a reference file names, read; the reference's own project and
// time stand in for a header that cannot be read.
HistoryEntry ReadReference(const std::string& reference)
{
    std::string project;
    std::string time;
    std::string journal;
    bool known = false;
    std::string why;
    if (OwnedFile in; in.Open(reference.c_str(), "rb", &why)) {
        CsvReader reader(in.Get(), ',', CsvZeros::kTear);
        std::vector<std::string> fields;
        known = reader.Next(&fields) && fields.size() == 2 && fields[0] == kReferenceMagic && fields[1] == "1";
        while (known && reader.Next(&fields) && reader.LastComplete()) {
            if (fields.size() != 2) continue;
            if (fields[0] == "project") project = fields[1];
            if (fields[0] == "time") time = fields[1];
            if (fields[0] == "journal") journal = fields[1];
        }
    }
    HistoryEntry entry;
    if (!known || journal.empty()) {
        entry.file = reference;
        entry.problem = "it is no reference to a journal that Retune wrote, or it is damaged";
    } else {
        entry = ReadJournal(journal);
        if (!entry.IsReadable()) entry.problem += " (if that journal is gone for good, remove " + reference + ")";
    }
    entry.reference = reference;
    if (entry.header.project.empty()) entry.header.project = project;
    if (entry.header.time.empty()) entry.header.time = time;
    return entry;
}

// Whether an undo holds whole: read, ended, not stopped, nothing left.
bool Whole(const HistoryEntry& undo)
{
    return undo.IsReadable() && undo.end.present && !undo.end.stopped && undo.end.linksLeft == 0;
}

class States {
public:
    explicit States(std::vector<HistoryEntry>& history)
        : m_history(history), m_undos(history.size()), m_done(history.size(), false)
    {
        for (std::size_t i = 0; i < history.size(); ++i)
            if (history[i].IsUndo())
                if (const std::size_t target = Target(i); target != kNone) m_undos[target].push_back(i);
        for (std::size_t i = 0; i < history.size(); ++i) Of(i);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The journal that undo i undid. An undo names it as it was given; kept
    // names are unique, so the name finds it wherever it was given from.
    std::size_t Target(std::size_t undo) const
    {
        const std::string& named = m_history[undo].header.undoes;
        const std::string name = AfxFileNameOf(named);
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < m_history.size(); ++i)
            if (i != undo && AfxFileNameOf(m_history[i].file) == name) found.push_back(i);
        if (found.size() > 1)
            for (std::size_t i : found)
                if (IsSameFile(m_history[i].file.c_str(), named.c_str())) return i;
        // Else the newest of that name older than the undo.
        for (std::size_t i : found)
            if (i > undo) return i;
        return found.empty() ? kNone : found.front();
    }

    ChangeState Of(std::size_t i)
    {
        HistoryEntry& entry = m_history[i];
        if (m_done[i]) return entry.state;
        m_done[i] = true;  // also against a loop of undos made by hand
        const std::string* whole = nullptr;
        const std::string* partly = nullptr;
        const std::string* putBack = nullptr;
        // Newest first: the first of each kind is the one told.
        for (std::size_t u : m_undos[i]) {
            const HistoryEntry& undo = m_history[u];
            switch (Of(u)) {
            case ChangeState::kUndone:
                if (!putBack) putBack = &undo.by;
                break;
            case ChangeState::kPartlyUndone:
                if (!partly) partly = &undo.file;
                break;
            case ChangeState::kInEffect:
            case ChangeState::kPutBack:
                if (Whole(undo) && !whole) whole = &undo.file;
                if (!Whole(undo) && !partly) partly = &undo.file;
                break;
            }
        }
        if (whole) {
            entry.state = ChangeState::kUndone;
            entry.by = *whole;
        } else if (partly) {
            entry.state = ChangeState::kPartlyUndone;
            entry.by = *partly;
        } else if (putBack) {
            entry.state = ChangeState::kPutBack;
            entry.by = *putBack;
        }
        return entry.state;
    }

    std::vector<HistoryEntry>& m_history;
    std::vector<std::vector<std::size_t>> m_undos;  // of each entry, newest first
    std::vector<bool> m_done;
};

bool OfProject(const HistoryEntry& entry, const std::string& project)
{
    if (!entry.header.project.empty()) return IsSameFile(entry.header.project.c_str(), project.c_str());
    // A journal whose header cannot be read may be the project's: its name says.
    return AfxFileNameOf(entry.reference.empty() ? entry.file : entry.reference).rfind(KeptNamePrefix(project), 0) == 0;
}

}  // namespace

std::vector<HistoryEntry> ReadHistory(const std::string& project, std::string* problem)
{
    std::vector<HistoryEntry> history;
    std::string why;
    const std::string folder = KeptJournalFolder(&why);
    if (folder.empty()) {
        *problem = "There is no folder of kept journals: " + why;
        return history;
    }
    for (const char* extension : {".csv", kReferenceExtension}) {
        CFileFind finder;
        BOOL more = finder.FindFile((folder + AfxFolderSeparator() + "*" + extension).c_str());
        if (!more && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
            *problem = "The folder of the journals cannot be listed: " + folder;
            return {};
        }
        while (more) {
            more = finder.FindNextFile();
            if (finder.IsDirectory()) continue;
            const std::string file = folder + AfxFolderSeparator() + finder.GetFileName().str();
            history.push_back(extension == kReferenceExtension ? ReadReference(file) : ReadJournal(file));
        }
    }
    // A journal given by --journal into the kept folder itself is there once.
    std::erase_if(history, [&](const HistoryEntry& entry) {
        return !entry.reference.empty() && std::any_of(history.begin(), history.end(), [&](const HistoryEntry& kept) {
            return kept.reference.empty() && AfxFileNameOf(kept.file) == AfxFileNameOf(entry.file) &&
                   IsSameFile(kept.file.c_str(), entry.file.c_str());
        });
    });
    for (HistoryEntry& entry : history)
        if (entry.header.time.empty())
            entry.header.time = TimeOfName(AfxFileNameOf(entry.reference.empty() ? entry.file : entry.reference));
    // The newest first: by the time each run began, to the millisecond.
    std::stable_sort(history.begin(), history.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return a.header.time != b.header.time ? a.header.time > b.header.time : a.file > b.file;
    });
    // Over every project: an undo of a copy (--other-project) names the original's journal.
    const States states(history);
    if (!project.empty()) std::erase_if(history, [&](const HistoryEntry& entry) { return !OfProject(entry, project); });
    return history;
}

UndoLastChoice ChooseUndoLast(const std::vector<HistoryEntry>& history)
{
    std::string passed;
    for (const HistoryEntry& entry : history) {
        if (entry.writing) {
            passed += "Passed over " + entry.file + ": the run that writes it has not ended.\n";
            continue;
        }
        if (!entry.IsReadable())
            return {{},
                    "undo --last changes nothing: the journal " + entry.file +
                        " cannot be read or checked: " + entry.problem +
                        ".\nIt is newer than the change undo --last would undo, and undo --last passes over none. To "
                        "undo an older change, give its journal by name: retune-batch undo FILE (retune-batch "
                        "journals lists them)."};
        if (entry.IsUndo() || entry.records == 0 || entry.state == ChangeState::kUndone) continue;
        std::string told = "Undoing the newest change in effect: " + entry.header.program + " " + entry.header.command +
                           ", " + entry.header.time;
        if (entry.state == ChangeState::kPartlyUndone) told += " (partly undone by " + AfxFileNameOf(entry.by) + ")";
        if (entry.state == ChangeState::kPutBack) told += " (put back by " + AfxFileNameOf(entry.by) + ")";
        return {entry.file, passed + told};
    }
    return {{}, passed + "No kept journal of this project is left to undo."};
}

UndoLastChoice ChooseUndoLast(const std::string& project)
{
    std::string problem;
    const std::vector<HistoryEntry> history = ReadHistory(project, &problem);
    if (!problem.empty()) return {{}, problem};
    return ChooseUndoLast(history);
}
