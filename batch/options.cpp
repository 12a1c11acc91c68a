/*
 * Turns the words of the command line into an Options and produces the option part of --help, both
 * from one table. Parsing settles the command first, because the table is filtered by it. It then
 * walks the remaining words, looks each option up by name and command, and has its value checked
 * and stored. Rules that span several options come last, when the order of the words no longer
 * matters. Failures come back as text for the user, and an empty text means success. Options is
 * filled along the way, so after a failure it is only partly set.
 */
#include "batch/options.h"

#include <cstdlib>

#include "framework/afx.h"
#include "batch/commands.h"
#include "batch/near_names.h"
#include "resources/version.h"

namespace {

// What an option does once it is recognised. Rows that differ only in command and help share one
// id, as the three --dry-run rows do, so Take handles them alike.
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
    Reason,
    Html,
    Help
};

// The one table of options: the parser reads it, and --help prints it. An
// option of several commands may have a row for each, when its help differs.
struct KnownOption {
    // Selects the case in Take. The name is for matching and messages only.
    Id id;
    const char* name;
    // Also decides the parsing: with a text here the option must have a value, with nullptr it
    // refuses one.
    const char* value;     // what it takes, as --help shows it; nullptr: a switch
    const char* commands;  // the commands that take it, separated by blanks
    // True lets a value option come more than once, each value being added. False makes a second
    // one an error. Switches are not checked for this.
    bool repeatable;
    const char* help;  // lines after the first indented by --help
};

// The order of the rows is the order of the help lines. An option should have at most one row for
// any one command: Find stops at the first, while OptionLines would print both.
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
    {Id::Html, "--html", "FILE", "summary change apply", false,
     "also write the load report into FILE: one HTML file that\nany browser opens and prints (change and apply: with\n"
     "--dry-run, before and after); a new file or an earlier\nload report, never one in the project's folder"},
    {Id::Project, "--project", "FILE", "links summary change apply undo journals", false,
     "the project to work on when several are open (its\nproject file, as the engineering system names it)"},
    {Id::Report, "--report", "FILE", "doctor", false,
     "write the whole report as text into FILE, for a support\nrequest (the screen shows its summary): a new "
     "file, or an\nearlier report of doctor, which it replaces; never another\nfile, nor one in the project's "
     "folder"},
    {Id::Reason, "--reason", "TEXT", "change apply undo", false,
     "why this is done, for the journal: who reads the history\n(retune-batch journals) reads it beside the user and "
     "the\nstation"},
    {Id::Csv, "--csv", nullptr, "journals", false, "the history as CSV on standard output, every field whole"},
    {Id::Html, "--html", "FILE", "journals", false,
     "the history as a page to print in FILE: a new file, or\nan earlier page of journals --html, which it "
     "replaces;\nnever another file, nor one in the project's folder"},
    {Id::Help, "--help", nullptr, "links summary change apply undo journals doctor", false, "this text"},
};

// The width that holds an option with its value before the help text starts. The longest now,
// "--picture PATTERN" after its indent of two, has 19 characters and leaves three blanks.
constexpr int kHelpColumn = 22;

// Whether the row's list of commands holds this one as a whole word.
bool TakenBy(const KnownOption& option, const std::string& command)
{
    // Blanks around both the list and the command make the search match whole words: "link" is not
    // found in " links change ", but "links" is, even at the start.
    const std::string commands = std::string(" ") + option.commands + " ";
    return commands.find(" " + command + " ") != std::string::npos;
}

// The row for an option as typed, exact in spelling and case, or nullptr when this command does
// not take it. The pointer is into the constant table and stays valid.
const KnownOption* Find(const std::string& name, const std::string& command)
{
    for (const KnownOption& option : kOptions)
        if (name == option.name && TakenBy(option, command)) return &option;
    return nullptr;
}

// A word of the command line as a reader would type it again.
std::string Shown(const std::string& word)
{
    // An empty word must be quoted, or it would vanish from the recorded line.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
    std::string quoted = "\"";
    for (char c : word) {
        // A quote inside is escaped, so the word say "hi" is shown as "say \"hi\"".
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

// The help lines for the options of one command, in table order, each ending in a newline. A
// command that no row names gives an empty text.
std::string OptionLines(const std::string& command)
{
    std::string lines;
    for (const KnownOption& option : kOptions) {
        if (!TakenBy(option, command)) continue;
        std::string line = std::string("  ") + option.name + (option.value ? std::string(" ") + option.value : "");
        // Pads to the help column, or puts a single blank after an option too wide for it, so that
        // name and help never run together.
        line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
        for (const char* c = option.help; *c; ++c) {
            line += *c;
            // A line break inside the help starts the next line under the first one's text.
            if (*c == '\n') line.append(kHelpColumn, ' ');
        }
        lines += line + "\n";
    }
    return lines;
}

namespace {

// The message for a command that does not exist, with the nearest known one if there is any:
// "chnage" is one swap from "change". The question mark matters, since main adds a period only to
// a text that does not end in one.
std::string UnknownCommand(const std::string& name)
{
    std::vector<std::string> names;
    for (const Subcommand& command : Subcommands()) names.emplace_back(command.name);
    const std::string nearest = NearestName(name, names);
    return "unknown command \"" + name + "\"" + (nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?");
}

// The option of the command nearest the name, as "; did you mean ...?".
std::string NearOption(const std::string& name, const std::string& command)
{
    // Only options this command takes are candidates, so the suggestion is not itself refused for
    // the command.
    std::vector<std::string> names;
    for (const KnownOption& option : kOptions)
        if (TakenBy(option, command)) names.emplace_back(option.name);
    if (const std::string nearest = NearestName(name, names); !nearest.empty())
        return "; did you mean " + nearest + "?";
    return {};
}

// Checks one value and stores it, returning the problem or an empty text. Switches ignore the
// value. Empty texts are refused for files, names and the reason, because ParseOptions later reads
// an empty field as "not given".
std::string Take(const KnownOption& option, const std::string& value, Options* options)
{
    const std::string name = option.name;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new Id without one.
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
        // --cycle and --from both end up in choice.cycle, the cycle that links are chosen by. They
        // cannot overwrite each other, as no command takes both.
        const std::optional<UpdateCycle> cycle = ParseCycle(value);
        if (!cycle)
            return "unknown cycle \"" + value + "\" for " + name +
                   ": give a list text such as \"500 ms\" or \"Upon Change\", or a code (" + ListedCycleCodesText() +
                   ")";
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
    case Id::Reason:
        if (value.empty()) return "--reason needs a text";
        // A zero byte would read back as a journal torn short.
        if (value.find('\0') != std::string::npos) return "--reason cannot hold a NUL byte";
        options->reason = value;
        break;
    case Id::Html:
        if (value.empty()) return "--html needs a file";
        options->html = value;
        break;
    }
    return {};
}

}  // namespace

std::string ParseOptions(int argc, char** argv, Options* options)
{
    // Drops the program name, so that the first word is the command.
    return ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options);
}

// Parses the words after the program name into an Options that should be fresh, since patterns and
// the command line are appended to it. On an empty result without help or version, the command is
// a known one; main relies on that when it uses the result of FindSubcommand unchecked.
std::string ParseOptions(const std::vector<std::string>& words, Options* options)
{
    // The reason has a line of its own in the journal, and the command stays on one line.
    bool ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // After "--" every word is an operand, so a later "--reason" is kept in the recorded line
        // like any other word.
        ended = ended || words[i] == "--";
        if (!ended && words[i] == "--reason") {
            // Skips the text that follows too, which leaves both words out of the recorded line.
            ++i;
        } else if (ended || words[i].rfind("--reason=", 0) != 0) {
            if (!options->commandLine.empty()) options->commandLine += ' ';
            options->commandLine += Shown(words[i]);
        }
    }
    if (words.empty()) return "no command given";
    options->command = words[0];
    if (options->command == "--version") {
        options->version = true;
        return words.size() == 1 ? std::string() : "--version takes nothing more";
    }
    // Help is answered for a named command or, with an empty command, in general. An unknown name
    // is still reported.
    if (options->command == "--help" || options->command == "-h" || options->command == "help") {
        options->help = true;
        options->command = words.size() > 1 ? words[1] : "";
        if (words.size() > 2) return "help takes one command";
        if (!options->command.empty() && !FindSubcommand(options->command)) return UnknownCommand(options->command);
        return {};
    }
    if (!FindSubcommand(options->command)) return UnknownCommand(options->command);

    std::vector<std::string> operands;
    std::vector<std::string> given;  // the names of the single-value options given
    bool optionsEnded = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string word = words[i];
        // A lone "-" and an empty word count as operands, not options. The test for an empty word
        // comes before word[0] is looked at.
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
        // Splits at the first "=" only, so --reason=a=b gives the value a=b. A word with a single
        // dash is not split.
        if (const std::size_t equals = word.find('='); equals != std::string::npos && word.rfind("--", 0) == 0) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        // The lookup includes the command, so an option that exists only for another command is
        // refused here as well.
        const KnownOption* known = Find(name, options->command);
        if (!known) return "\"" + options->command + "\" takes no option " + name + NearOption(name, options->command);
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
            // The value is used up here; without the step it would be read again as an operand.
            value = next;
            ++i;
        }
        if (!known->value && value) return name + " takes no value";
        if (known->value && !known->repeatable) {
            // Compares with the table's name, so "--to X" and "--to=X" count as the same option.
            for (const std::string& seen : given)
                if (seen == known->name) return name + " is given twice; it takes one value";
            given.push_back(known->name);
        }
        if (std::string problem = Take(*known, value.value_or(""), options); !problem.empty()) return problem;
    }
    // Before the checks for missing operands and options, so that "undo --help" works without a
    // journal. A wrong word earlier in the line has already been reported.
    if (options->help) return {};

    if (options->command == "undo" && options->last) {
        if (!operands.empty()) return "undo takes a journal file or --last, not both";
    } else if (options->command == "undo") {
        if (operands.size() != 1) return "undo needs one journal file, or --last";
        options->undoJournal = operands.front();
        // The two texts are compared as typed; no path is resolved here.
        if (options->undoJournal == options->journal) return "the journal to undo cannot also record the undo";
    } else if (options->command == "apply") {
        if (operands.size() != 1) return "apply needs one file of links with their new cycles";
        options->applyFile = operands.front();
        if (options->applyFile == options->journal) return "the file to apply cannot also be its journal";
    } else if (!operands.empty()) {
        // Reached by the commands that take no operand, that is, all but undo and apply.
        return "unexpected argument \"" + operands.front() + "\"";
    }
    // Concerns only a journal named by the user; a dry run without --journal passes.
    if (options->dryRun && !options->journal.empty())
        return "--dry-run changes nothing to record: it takes no --journal";
    if (options->noJournal && !options->journal.empty()) return "--journal and --no-journal exclude each other";
    if (!options->reason.empty() && options->dryRun) return "--dry-run records nothing: it takes no --reason";
    if (!options->reason.empty() && options->noJournal) return "--no-journal keeps no journal to give the reason in";
    // Limited to journals, where each asks for a different form of the history. summary may have
    // both, its CSV and the load report.
    if (options->csv && !options->html.empty() && options->command == "journals")
        return "--csv and --html exclude each other";
    // summary is left out because it has no --dry-run, and for journals --html means the history
    // page.
    if (!options->html.empty() && (options->command == "change" || options->command == "apply") && !options->dryRun)
        return "--html writes the load report of a preview: " + options->command + " takes it only with --dry-run";
    // applyFile is filled only for apply, so this cannot hold for another command.
    if (!options->html.empty() && options->html == options->applyFile)
        return "the file to apply cannot also be the load report";
    if (options->command == "change") {
        // Checked after the walk, so --from and --to may come in either order.
        if (!options->choice.cycle) return "change needs --from";
        if (!options->toCycle) return "change needs --to";
    }
    return {};
}

std::string VersionLine()
{
    return std::string("retune-batch ") + kRetuneVersion + "\n";
}
