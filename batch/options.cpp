#include "batch/options.h"

#include <cerrno>
#include <cstdlib>

#include "framework/afx.h"

namespace {

struct KnownOption {
    const char* name;
    bool takesValue;
    const char* commands;  // the commands that take it, separated by blanks
};

constexpr KnownOption kOptions[] = {
    {"--picture", true, "links change"},
    {"--object", true, "links change"},
    {"--property", true, "links change"},
    {"--cycle", true, "links"},
    {"--all-links", false, "links"},
    {"--from", true, "change"},
    {"--to", true, "change"},
    {"--dry-run", false, "change undo"},
    {"--list", false, "change undo"},
    {"--journal", true, "change undo"},
    {"--report", true, "doctor"},
    {"--help", false, "links change undo doctor"},
};

bool TakenBy(const KnownOption& option, const std::string& command)
{
    const std::string commands = std::string(" ") + option.commands + " ";
    return commands.find(" " + command + " ") != std::string::npos;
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

}  // namespace

std::optional<UpdateCycle> ParseCycle(const std::string& text)
{
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (CString(entry.listText).CompareNoCase(text.c_str()) == 0) return entry.code;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 3) return {};
    const int code = std::atoi(text.c_str());
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (entry.code == code) return entry.code;
    return {};
}

std::string ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) options->commandLine += (i > 1 ? " " : "") + Shown(argv[i]);
    if (argc < 2) return "no command given";
    options->command = argv[1];
    if (options->command == "--help" || options->command == "-h" || options->command == "help") {
        options->help = true;
        options->command = argc > 2 ? argv[2] : "";
        return {};
    }
    if (options->command != "links" && options->command != "change" && options->command != "undo" &&
        options->command != "doctor")
        return "unknown command \"" + options->command + "\"";

    std::vector<std::string> operands;
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "-h") word = "--help";
        if (word.rfind("--", 0) != 0 || word == "--") {
            operands.push_back(word);
            continue;
        }
        std::string name = word;
        std::optional<std::string> value;
        if (const std::size_t equals = word.find('='); equals != std::string::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        const KnownOption* known = nullptr;
        for (const KnownOption& option : kOptions)
            if (name == option.name) known = &option;
        if (!known || !TakenBy(*known, options->command)) return "\"" + options->command + "\" takes no option " + name;
        if (known->takesValue && !value) {
            if (i + 1 >= argc) return name + " needs a value";
            value = argv[++i];
        }
        if (!known->takesValue && value) return name + " takes no value";

        if (name == "--help") {
            options->help = true;
        } else if (name == "--picture") {
            if (value->empty()) return "--picture needs a pattern";
            options->choice.picturePatterns.push_back(*value);
        } else if (name == "--object" || name == "--property") {
            if (value->empty()) return name + " needs a name";
            (name == "--object" ? options->choice.object : options->choice.property) = *value;
        } else if (name == "--cycle" || name == "--from" || name == "--to") {
            const std::optional<UpdateCycle> cycle = ParseCycle(*value);
            if (!cycle)
                return "unknown cycle \"" + *value + "\" for " + name +
                       ": give a list text such as \"500 ms\" or \"Upon Change\", or a code (0 to 15, 235, 255)";
            (name == "--to" ? options->toCycle : options->choice.cycle) = cycle;
        } else if (name == "--all-links") {
            options->choice.allLinks = true;
        } else if (name == "--dry-run") {
            options->dryRun = true;
        } else if (name == "--list") {
            options->list = true;
        } else if (name == "--report") {
            if (value->empty()) return "--report needs a file";
            options->report = *value;
        } else if (name == "--journal") {
            if (value->empty()) return "--journal needs a file";
            options->journal = *value;
        }
    }
    if (options->help) return {};

    if (options->command == "undo") {
        if (operands.size() != 1) return "undo needs one journal file";
        options->undoJournal = operands.front();
        if (options->undoJournal == options->journal) return "the journal to undo cannot also record the undo";
    } else if (!operands.empty()) {
        return "unexpected argument \"" + operands.front() + "\"";
    }
    if (options->dryRun && !options->journal.empty())
        return "--dry-run changes nothing to record: it takes no --journal";
    if (options->command == "change") {
        if (!options->choice.cycle) return "change needs --from";
        if (!options->toCycle) return "change needs --to";
    }
    return {};
}

std::string Usage(const std::string& command)
{
    const std::string choices = "  --picture PATTERN   pictures whose file names match (* and ?, letter case\n"
                                "                      ignored); may be given more than once. Default: all\n"
                                "  --object NAME       only the object of exactly this name\n"
                                "  --property NAME     only the properties of exactly this name\n";
    const std::string cycles =
        "CYCLE is a list text of the dialog (\"Upon Change\", \"250 ms\", \"500 ms\", ... \"1 h\",\n"
        "\"User cycle 1\" ... \"User cycle 5\", \"Window cycle\", \"Picture cycle\"; letter case\n"
        "ignored) or its code (0 to 15, 235, 255).\n";
    const std::string status = "Exit status: 0 all done; 1 done in part (some calls failed, or links were\n"
                               "left as they are), with an account on standard error; 2 nothing done (usage,\n"
                               "connection, or a journal refused).\n";
    if (command == "links")
        return "Usage: retune-batch links [options]\n\n"
               "Writes the links of the project as CSV to standard output: picture, object,\n"
               "property, link type (code and text), update cycle (code and text), tag name.\n\n" +
               choices +
               "  --cycle CYCLE       only links with this update cycle\n"
               "  --all-links         every link, not only tag links (types 1 and 2)\n\n" +
               cycles + "\n" + status;
    if (command == "change")
        return "Usage: retune-batch change --from CYCLE --to CYCLE [options]\n\n"
               "Rewrites the update cycle of the tag links (types 1 and 2) whose cycle is\n"
               "--from to --to, as Retune's \"Change\" does, and saves and closes each picture.\n\n" +
               choices +
               "  --dry-run           change nothing: count per picture and in total the links\n"
               "                      that would change; each picture is closed unsaved\n"
               "  --list              the links changed (or that would change) as CSV on\n"
               "                      standard output; the counts then go to standard error\n"
               "  --journal FILE      record each change in FILE before it is made, for undo;\n"
               "                      FILE must not exist\n\n" +
               cycles + "\n" + status;
    if (command == "undo")
        return "Usage: retune-batch undo JOURNAL [options]\n\n"
               "Puts back the old cycle of every link of the journal that is still as the\n"
               "journal left it. A link already back is counted as done; a link changed since\n"
               "is left as it is and reported. A damaged journal or one of another project is\n"
               "refused and nothing is written.\n\n"
               "  --dry-run           change nothing: count what would be put back\n"
               "  --list              the links put back (or that would be) as CSV on standard\n"
               "                      output; the counts then go to standard error\n"
               "  --journal FILE      record the undo itself in FILE, so that it can be undone\n\n" +
               status;
    if (command == "doctor")
        return "Usage: retune-batch doctor [--report FILE]\n\n"
               "Looks at the engineering system and its open project and changes nothing:\n"
               "where its libraries were found and what they export, the connection step by\n"
               "step, the pictures read, the links counted, what Retune does not know (link\n"
               "types, cycles, names), what each call costs; then a verdict in one line.\n"
               "Take it first on a new station.\n\n"
               "  --report FILE       write the whole report as text into FILE, for a support\n"
               "                      request (the screen shows its summary)\n\n"
               "Exit status: 0 nothing found stops a change; 1 something does (the last line\n"
               "says what, and what to do); 2 no connection, or a usage error.\n";
    return "Usage: retune-batch COMMAND [options]\n\n"
           "Cycle changes over the project open in the engineering system, without the\n"
           "dialog, through the same two libraries as Retune.\n\n"
           "Commands:\n"
           "  links               the links of the project as CSV\n"
           "  change              rewrite the update cycle of tag links; --dry-run, --journal\n"
           "  undo JOURNAL        put back what a journalled change did\n"
           "  doctor              a read-only report of the engineering system and project\n\n"
           "retune-batch COMMAND --help tells more of each.\n\n" +
           status;
}
