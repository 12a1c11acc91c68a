#include "batch/options.h"

#include <cstdlib>

#include "framework/afx.h"
#include "journal/kept.h"
#include "resources/version.h"

namespace {

enum class Id {
    Picture,
    Object,
    Property,
    Cycle,
    AllLinks,
    From,
    To,
    DryRun,
    List,
    Journal,
    NoJournal,
    Last,
    All,
    Project,
    OtherProject,
    Report,
    Csv,
    Help
};

// The one table of options: the parser reads it, and --help prints it. An
// option of several commands may have a row for each, when its help differs.
struct KnownOption {
    Id id;
    const char* name;
    const char* value;     // what it takes, as --help shows it; nullptr: a switch
    const char* commands;  // the commands that take it, separated by blanks
    bool repeatable;
    const char* help;  // lines after the first indented by --help
};

constexpr KnownOption kOptions[] = {
    {Id::Picture, "--picture", "PATTERN", "links summary change", true,
     "pictures whose file names match (* and ?, letter case\nignored); may be given more than once. Default: all"},
    {Id::Object, "--object", "NAME", "links change", false, "only the object of exactly this name"},
    {Id::Property, "--property", "NAME", "links change", false, "only the properties of exactly this name"},
    {Id::Cycle, "--cycle", "CYCLE", "links", false, "only links with this update cycle"},
    {Id::AllLinks, "--all-links", nullptr, "links", false, "every link, not only tag links (types 1 and 2)"},
    {Id::From, "--from", "CYCLE", "change", false, "the cycle of the links to change (needed)"},
    {Id::To, "--to", "CYCLE", "change", false, "their new cycle (needed)"},
    {Id::DryRun, "--dry-run", nullptr, "change", false,
     "change nothing: count per picture and in total the links\nthat would change; each picture is closed unsaved"},
    {Id::DryRun, "--dry-run", nullptr, "apply", false,
     "change nothing: count per picture and in total the links\nthat would change, and say each row left"},
    {Id::DryRun, "--dry-run", nullptr, "undo", false, "change nothing: count what would be put back"},
    {Id::List, "--list", nullptr, "change", false,
     "the links changed (or that would change) as CSV on\nstandard output; the counts then go to standard error"},
    {Id::List, "--list", nullptr, "undo", false,
     "the links put back (or that would be) as CSV on standard\noutput; the counts then go to standard error"},
    {Id::Journal, "--journal", "FILE", "change", false,
     "record each change in FILE before it is made, for undo;\nFILE must not exist. Default: a new journal in "
     "the\nkept folder (see retune-batch journals --help)"},
    {Id::Journal, "--journal", "FILE", "apply", false,
     "record each change in FILE before it is made, for undo;\nFILE must not exist. Default: a new journal in "
     "the\nkept folder (see retune-batch journals --help)"},
    {Id::Journal, "--journal", "FILE", "undo", false,
     "record the undo itself in FILE, so that it can be undone;\nFILE must not exist. Default: the kept folder"},
    {Id::NoJournal, "--no-journal", nullptr, "change apply undo", false,
     "keep no journal: the change cannot be undone"},
    {Id::Last, "--last", nullptr, "undo", false,
     "undo the newest kept journal of the project that is\nnot undone yet, instead of a JOURNAL"},
    {Id::All, "--all", nullptr, "journals", false, "the kept journals of every project"},
    {Id::OtherProject, "--other-project", nullptr, "undo", false,
     "take a journal that names another project: for a copy\nof the project the journal was written in"},
    {Id::Csv, "--csv", nullptr, "summary", false, "CSV rather than an aligned table"},
    {Id::Project, "--project", "FILE", "links summary change apply undo journals", false,
     "the project to work on when several are open (its\nproject file, as the engineering system names it)"},
    {Id::Report, "--report", "FILE", "doctor", false,
     "write the whole report as text into FILE, for a support\nrequest (the screen shows its summary): a new "
     "file, or an\nearlier report of doctor, which it replaces; never another\nfile, nor one in the project's "
     "folder"},
    {Id::Help, "--help", nullptr, "links summary change apply undo journals doctor", false, "this text"},
};

constexpr int kHelpColumn = 22;

bool TakenBy(const KnownOption& option, const std::string& command)
{
    const std::string commands = std::string(" ") + option.commands + " ";
    return commands.find(" " + command + " ") != std::string::npos;
}

const KnownOption* Find(const std::string& name, const std::string& command)
{
    for (const KnownOption& option : kOptions)
        if (name == option.name && TakenBy(option, command)) return &option;
    return nullptr;
}

// A word of the command line as a reader would type it again.
std::string Shown(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Where journals are kept here, or where they would be.
std::string KeptFolderShown()
{
    std::string why;
    const std::string folder = KeptJournalFolder(&why);
    return folder.empty() ? "a folder of the user's own (" + why + ")" : folder;
}

std::string OptionLines(const std::string& command)
{
    std::string lines;
    for (const KnownOption& option : kOptions) {
        if (!TakenBy(option, command)) continue;
        std::string line = std::string("  ") + option.name + (option.value ? std::string(" ") + option.value : "");
        line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
        for (const char* c = option.help; *c; ++c) {
            line += *c;
            if (*c == '\n') line.append(kHelpColumn, ' ');
        }
        lines += line + "\n";
    }
    return lines;
}

std::string Take(const KnownOption& option, const std::string& value, Options* options)
{
    const std::string name = option.name;
    switch (option.id) {
    case Id::Picture:
        if (value.empty()) return "--picture needs a pattern";
        options->choice.picturePatterns.push_back(value);
        break;
    case Id::Object:
    case Id::Property:
        if (value.empty()) return name + " needs a name";
        (option.id == Id::Object ? options->choice.object : options->choice.property) = value;
        break;
    case Id::Cycle:
    case Id::From:
    case Id::To: {
        const std::optional<UpdateCycle> cycle = ParseCycle(value);
        if (!cycle)
            return "unknown cycle \"" + value + "\" for " + name +
                   ": give a list text such as \"500 ms\" or \"Upon Change\", or a code (0 to 15, 235, 255)";
        (option.id == Id::To ? options->toCycle : options->choice.cycle) = cycle;
        break;
    }
    case Id::AllLinks: options->choice.allLinks = true; break;
    case Id::DryRun: options->dryRun = true; break;
    case Id::List: options->list = true; break;
    case Id::Csv: options->csv = true; break;
    case Id::OtherProject: options->otherProject = true; break;
    case Id::NoJournal: options->noJournal = true; break;
    case Id::Last: options->last = true; break;
    case Id::All: options->allProjects = true; break;
    case Id::Help: options->help = true; break;
    case Id::Journal:
        if (value.empty()) return "--journal needs a file";
        options->journal = value;
        break;
    case Id::Project:
        if (value.empty()) return "--project needs a project file";
        options->project = value;
        break;
    case Id::Report:
        if (value.empty()) return "--report needs a file";
        options->report = value;
        break;
    }
    return {};
}

}  // namespace

std::optional<UpdateCycle> ParseCycle(const std::string& text)
{
    // The dialog's list texts and the texts the CSV shows alike.
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (CString(entry.listText).CompareNoCase(text.c_str()) == 0 ||
            CString(entry.inspectionText).CompareNoCase(text.c_str()) == 0)
            return entry.code;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 3) return {};
    const int code = std::atoi(text.c_str());
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (entry.code == code) return entry.code;
    return {};
}

std::string ParseOptions(int argc, char** argv, Options* options)
{
    return ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options);
}

std::string ParseOptions(const std::vector<std::string>& words, Options* options)
{
    for (std::size_t i = 0; i < words.size(); ++i) options->commandLine += (i > 0 ? " " : "") + Shown(words[i]);
    if (words.empty()) return "no command given";
    options->command = words[0];
    if (options->command == "--version") {
        options->version = true;
        return words.size() == 1 ? std::string() : "--version takes nothing more";
    }
    if (options->command == "--help" || options->command == "-h" || options->command == "help") {
        options->help = true;
        options->command = words.size() > 1 ? words[1] : "";
        return {};
    }
    if (options->command != "links" && options->command != "summary" && options->command != "change" &&
        options->command != "apply" && options->command != "undo" && options->command != "journals" &&
        options->command != "doctor")
        return "unknown command \"" + options->command + "\"";

    std::vector<std::string> operands;
    std::vector<std::string> given;  // the names of the single-value options given
    bool optionsEnded = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string word = words[i];
        if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "-h") word = "--help";
        std::string name = word;
        std::optional<std::string> value;
        if (const std::size_t equals = word.find('='); equals != std::string::npos && word.rfind("--", 0) == 0) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        const KnownOption* known = Find(name, options->command);
        if (!known) return "\"" + options->command + "\" takes no option " + name;
        if (known->value && !value) {
            if (i + 1 >= words.size()) return name + " needs a value";
            const std::string& next = words[i + 1];
            // A forgotten value must not make the next option one: refused,
            // as "--journal --dry-run" would otherwise turn a preview into a change.
            if (next.size() > 1 && next[0] == '-') {
                std::string problem = name;
                problem.append(" needs a value, and \"").append(next);
                problem.append("\" is an option; a value that begins with - is written ");
                problem.append(name).append("=").append(next);
                return problem;
            }
            value = next;
            ++i;
        }
        if (!known->value && value) return name + " takes no value";
        if (known->value && !known->repeatable) {
            for (const std::string& seen : given)
                if (seen == known->name) return name + " is given twice; it takes one value";
            given.push_back(known->name);
        }
        if (std::string problem = Take(*known, value.value_or(""), options); !problem.empty()) return problem;
    }
    if (options->help) return {};

    if (options->command == "undo" && options->last) {
        if (!operands.empty()) return "undo takes a journal file or --last, not both";
    } else if (options->command == "undo") {
        if (operands.size() != 1) return "undo needs one journal file, or --last";
        options->undoJournal = operands.front();
        if (options->undoJournal == options->journal) return "the journal to undo cannot also record the undo";
    } else if (options->command == "apply") {
        if (operands.size() != 1) return "apply needs one file of links with their new cycles";
        options->applyFile = operands.front();
        if (options->applyFile == options->journal) return "the file to apply cannot also be its journal";
    } else if (!operands.empty()) {
        return "unexpected argument \"" + operands.front() + "\"";
    }
    if (options->dryRun && !options->journal.empty())
        return "--dry-run changes nothing to record: it takes no --journal";
    if (options->noJournal && !options->journal.empty()) return "--journal and --no-journal exclude each other";
    if (options->command == "change") {
        if (!options->choice.cycle) return "change needs --from";
        if (!options->toCycle) return "change needs --to";
    }
    return {};
}

std::string VersionLine()
{
    return std::string("retune-batch ") + kRetuneVersion + "\n";
}

std::string Usage(const std::string& command)
{
    const std::string cycles =
        "CYCLE is a list text of the dialog (\"Upon Change\", \"250 ms\", \"500 ms\", ... \"1 h\",\n"
        "\"User cycle 1\" ... \"User cycle 5\", \"Window cycle\", \"Picture cycle\"; letter case\n"
        "ignored), a cycle text of the CSV (\"When changed\") or its code (0 to 15, 235, 255).\n";
    const std::string values = "A value that begins with - is written --option=VALUE; -- ends the options.\n";
    const std::string status = "Exit status: 0 all done; 1 done in part (some calls failed, a choice matched\n"
                               "nothing, links were left as they are, or output was lost), with an account on\n"
                               "standard error; 2 nothing done (usage, connection, a journal or a file to\n"
                               "apply refused, the project in use by another run); 130 stopped by an\n"
                               "interrupt (Ctrl+C, SIGTERM, SIGHUP, Ctrl+Break, the console closed), with\n"
                               "the account of what was done.\n";
    if (command == "links")
        return "Usage: retune-batch links [options]\n\n"
               "Writes the links of the project as CSV to standard output: picture, object,\n"
               "property, link type (code and text), update cycle (code and text), tag name.\n\n" +
               OptionLines(command) + "\n" + cycles + values + "\n" + status;
    if (command == "change")
        return "Usage: retune-batch change --from CYCLE --to CYCLE [options]\n\n"
               "Rewrites the update cycle of the tag links (types 1 and 2) whose cycle is\n"
               "--from to --to, as Retune's \"Change\" does, and saves each picture in which\n"
               "it changed a link; the others are closed unsaved. Each change is recorded in\n"
               "a journal before it is made, so that retune-batch undo can put it back.\n\n" +
               OptionLines(command) + "\n" + cycles + values + "\n" + status;
    if (command == "summary")
        return "Usage: retune-batch summary [options]\n\n"
               "Counts the links of the project per update cycle and link type, per picture\n"
               "and in all, and gives the tag reads per second that each picture's tag links\n"
               "at fixed cycles (250 ms to 1 h) ask for while it is open; tag links upon\n"
               "change and at user, window and picture cycles are counted on rows of their\n"
               "own and ask for no reads at a fixed rate. An aligned table, or CSV with\n"
               "--csv. Reads only: every picture is closed unsaved.\n\n" +
               OptionLines(command) + "\n" + values + "\n" + status;
    if (command == "apply")
        return "Usage: retune-batch apply FILE [options]\n\n"
               "Sets update cycles link by link from FILE: the CSV of \"links\" with one more\n"
               "column, \"new cycle\", as a spreadsheet saves it (comma or semicolon, with or\n"
               "without a UTF-8 byte-order mark, quoted fields, other columns ignored). A row\n"
               "with an empty \"new cycle\" is left. A row is applied only if its link exists,\n"
               "is a tag link and is still at the row's \"cycle\"; otherwise it is left and\n"
               "reported with its line. The whole file is checked first: a malformed one\n"
               "changes nothing. Each picture in which a link changed is saved.\n\n" +
               OptionLines(command) + "\n" + cycles + values + "\n" + status;
    if (command == "undo")
        return "Usage: retune-batch undo JOURNAL [options]\n"
               "       retune-batch undo --last [options]\n\n"
               "Puts back the old cycle of every link of the journal that is still as the\n"
               "journal left it. A link already back is counted as done; a link changed since\n"
               "is left as it is and reported. A damaged journal or one of another project is\n"
               "refused and nothing is written.\n\n" +
               OptionLines(command) + "\n" + values + "\n" + status;
    if (command == "journals")
        return "Usage: retune-batch journals [--all]\n\n"
               "Lists the journals kept of the open project, newest first: when the run\n"
               "began (UTC), the program (Retune's dialog or retune-batch), what it ran, the\n"
               "links it changed, whether and by which journal it was undone, and whether it\n"
               "ended early (stopped, or ended without finishing its journal). Journals are\n"
               "kept in " +
               KeptFolderShown() + ".\n\n" + OptionLines(command) +
               "\nExit status: 0 listed; 1 a journal could not be read (it is listed with why);\n"
               "2 no connection, or a usage error.\n";
    if (command == "doctor")
        return "Usage: retune-batch doctor [--report FILE]\n\n"
               "Looks at the engineering system and its open project and changes nothing:\n"
               "where its libraries were found and what they export, the connection step by\n"
               "step, the pictures read, the links counted, what Retune does not know (link\n"
               "types, cycles, names), what each call costs; then a verdict in one line.\n"
               "Take it first on a new station.\n\n" +
               OptionLines(command) +
               "\nExit status: 0 nothing found stops a change; 1 something does (the last line\n"
               "says what, and what to do); 2 no connection, or a usage error.\n";
    return "Usage: retune-batch COMMAND [options]\n\n"
           "Cycle changes over the project open in the engineering system, without the\n"
           "dialog, through the same two libraries as Retune.\n\n"
           "Commands:\n"
           "  links               the links of the project as CSV\n"
           "  summary             links per cycle and link type, tag reads per second\n"
           "  change              rewrite the update cycle of tag links; --dry-run, --journal\n"
           "  apply FILE          set cycles link by link from an edited links CSV\n"
           "  undo JOURNAL        put back what a journalled change did; --last\n"
           "  journals            the kept journals of the project, newest first\n"
           "  doctor              a read-only report of the engineering system and project\n\n"
           "  --version           the version of retune-batch\n\n"
           "retune-batch COMMAND --help tells more of each.\n\n" +
           status;
}
