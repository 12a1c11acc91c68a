/*
 * Keeps the table of subcommands and makes the help texts from it, so that one row feeds the
 * lookup, the command's own usage and the list of commands. Usage asks FindSubcommand for the name
 * and hands a row that is found to CommandUsage; for a name without a row it lists the whole
 * table. Most text is fixed in the rows, while the cycle codes and the journal folder are worked
 * out when help is asked for. The table lives as long as the program, so the span and the row
 * pointers given out stay valid.
 */
#include "batch/commands.h"

#include <iterator>

#include "journal/kept.h"
#include "rules/vocabulary.h"

namespace {

// The fields are given by position, and name, synopsis, summary and about are all plain texts, so
// two of them swapped would still compile. The order of the rows is the order of the list in the
// program's help. A line break inside a synopsis starts a second usage line, as in the row of
// undo.
constexpr Subcommand kSubcommands[] = {
    {"links", "links [options]", "the links of the project as CSV",
     "Writes the links of the project as CSV to standard output: picture, object,\n"
     "property, link type (code and text), update cycle (code and text), tag name.\n",
     true, nullptr, RunLinks},
    {"summary", "summary [options]", "links per cycle and link type, tag reads per second",
     "Counts the links of the project per update cycle and link type, per picture\n"
     "and in all, and gives the tag reads per second that each picture's tag links\n"
     "at fixed cycles (250 ms to 1 h) ask for while it is open; tag links upon\n"
     "change and at user, window and picture cycles are counted on rows of their\n"
     "own and ask for no reads at a fixed rate. An aligned table, or CSV with\n"
     "--csv; with --html, also a chart of it in one HTML file. Reads only: every\n"
     "picture is closed unsaved.\n",
     false, nullptr, RunSummary},
    {"change", "change --from CYCLE --to CYCLE [options]",
     "rewrite the update cycle of tag links; --dry-run, --journal",
     "Rewrites the update cycle of the tag links (types 1 and 2) whose cycle is\n"
     "--from to --to, as Retune's \"Change\" does, and saves each picture in which\n"
     "it changed a link; the others are closed unsaved. Each change is recorded in\n"
     "a journal before it is made, so that retune-batch undo can put it back.\n",
     true, nullptr, RunChange},
    {"apply", "apply FILE [options]", "set cycles link by link from an edited links CSV",
     "Sets update cycles link by link from FILE: the CSV of \"links\" with one more\n"
     "column, \"new cycle\", as a spreadsheet saves it (comma or semicolon, with or\n"
     "without a UTF-8 byte-order mark, quoted fields, other columns ignored). A row\n"
     "with an empty \"new cycle\" is left. A row is applied only if its link exists,\n"
     "is a tag link and is still at the row's \"cycle\" (one already at its new\n"
     "cycle counts as done); otherwise it is left and reported with its line. The\n"
     "whole file is checked first: a malformed one changes nothing. Each picture in\n"
     "which a link changed is saved.\n",
     true, nullptr, RunApply},
    {"undo", "undo JOURNAL [options]\nundo --last [options]", "put back what a journalled change did; --last",
     "Puts back the old cycle of every link of the journal that is still as the\n"
     "journal left it. A link already back is counted as done; a link changed since\n"
     "is left as it is and reported. A damaged journal or one of another project is\n"
     "refused and nothing is written.\n",
     false, nullptr, RunUndo},
    {"journals", "journals [--all] [--csv | --html FILE]", "the kept journals of the project, newest first",
     "Lists the journals kept of the open project, newest first: when the run\n"
     "began (UTC), the program (Retune's dialog or retune-batch), who ran it, what\n"
     "it ran, the links it changed, whether and by which journal it was undone,\n"
     "whether it ended early (stopped, or ended without finishing its journal), and\n"
     "why (--reason, cut short in the table). --csv and --html give the history\n"
     "for an auditor, every field whole, with the station each run ran on.\n",
     false,
     "Exit status: 0 listed; 1 a journal could not be read (it is listed with why);\n"
     "2 no connection, the page refused, or a usage error.\n",
     RunJournals},
    {"doctor", "doctor [--report FILE]", "a read-only report of the engineering system and project",
     "Looks at the engineering system and its open project and changes nothing:\n"
     "where its libraries were found and what they export, the connection step by\n"
     "step, the pictures read, the links counted, what Retune does not know (link\n"
     "types, cycles, names), what each call costs; then a verdict in one line.\n"
     "Take it first on a new station.\n",
     false,
     "Exit status: 0 nothing found stops a change; 1 something does (the last line\n"
     "says what, and what to do); 2 no connection, or a usage error.\n",
     RunDoctor},
};

// Ends the help of each row whose status is nullptr, and the program's own help as well, so its
// wording has to hold for all of these.
constexpr const char* kStatus = "Exit status: 0 all done; 1 done in part (some calls failed, a choice matched\n"
                                "nothing, links were left as they are, or output was lost), with an account on\n"
                                "standard error; 2 nothing done (usage, connection, a journal or a file to\n"
                                "apply refused, the project in use by another run); 130 stopped by an\n"
                                "interrupt (Ctrl+C, SIGTERM, SIGHUP, Ctrl+Break, the console closed), with\n"
                                "the account of what was done.\n";
constexpr const char* kValues = "A value that begins with - is written --option=VALUE; -- ends the options.\n";
// The width of the name column in the list of commands, the two leading blanks included.
constexpr std::size_t kSummaryColumn = 22;

// A function and not a constant, because the codes are put in from the vocabulary on each call;
// the texts named before them are typed here and have to be kept in step by hand.
std::string Cycles()
{
    return "CYCLE is a list text of the dialog (\"Upon Change\", \"250 ms\", \"500 ms\", ... \"1 h\",\n"
           "\"User cycle 1\" ... \"User cycle 5\", \"Window cycle\", \"Picture cycle\"; letter case\n"
           "ignored), a cycle text of the CSV (\"When changed\") or its code (" +
           ListedCycleCodesText() + ").\n";
}

// Where journals are kept here, or where they would be.
std::string KeptFolderShown()
{
    // An empty folder means that none can be named; why then holds the reason, which is shown in
    // its place so that the help still prints.
    std::string why;
    const std::string folder = KeptJournalFolder(&why);
    return folder.empty() ? "a folder of the user's own (" + why + ")" : folder;
}

// Puts a command's help together in a fixed order: usage lines, about, options, then the closing
// texts that the row's status decides.
std::string CommandUsage(const Subcommand& command)
{
    std::string text = "Usage: ";
    // Copied character by character so that the program's name can be put before each line of the
    // synopsis.
    for (const char* line = command.synopsis; *line; ++line) {
        // The first test keeps line[-1] from being read before the start of the text. Later lines
        // get seven blanks, the width of "Usage: ", so for undo both "retune-batch" stand under
        // each other.
        if (line == command.synopsis || line[-1] == '\n')
            text += line == command.synopsis ? "retune-batch " : "       retune-batch ";
        text += *line;
    }
    text += std::string("\n\n") + command.about;
    // The folder depends on the user and the station, so it cannot stand in the constant table;
    // the row is recognised by its function.
    if (command.run == RunJournals) text += "Journals are kept in " + KeptFolderShown() + ".\n";
    text += "\n" + OptionLines(command.name);
    // A row with a status text of its own ends here, so takesCycles and the note on values count
    // only for rows whose status is nullptr.
    if (command.status) return text + "\n" + command.status;
    return text + "\n" + (command.takesCycles ? Cycles() : std::string()) + kValues + "\n" + kStatus;
}

}  // namespace

std::span<const Subcommand> Subcommands()
{
    return kSubcommands;
}

const Subcommand* FindSubcommand(const std::string& name)
{
    // Compares the whole name with letter case, so "Links" or "link" finds nothing.
    for (const Subcommand& command : kSubcommands)
        if (name == command.name) return &command;
    return nullptr;
}

std::string Usage(const std::string& command)
{
    // A name without a row is no error here: it gets the program's help.
    if (const Subcommand* found = FindSubcommand(command)) return CommandUsage(*found);
    std::string text = "Usage: retune-batch COMMAND [options]\n\n"
                       "Cycle changes over the project open in the engineering system, without the\n"
                       "dialog, through the same two libraries as Retune.\n\n"
                       "Commands:\n";
    for (const Subcommand& row : kSubcommands) {
        // The name with what it takes, as the first usage line gives it up to its options.
        std::string listed = row.synopsis;
        // Cuts at the first line break or bracket, whichever comes first: the two lines of undo
        // become "undo JOURNAL " and "apply FILE [options]" becomes "apply FILE ". Without either,
        // find_first_of gives npos and the whole text stays.
        listed = listed.substr(0, listed.find_first_of("\n["));
        // Options written without brackets go too: "change --from CYCLE --to CYCLE " becomes
        // "change".
        if (const std::size_t option = listed.find(" --"); option != std::string::npos) listed.erase(option);
        while (!listed.empty() && listed.back() == ' ') listed.pop_back();
        listed.insert(0, "  ");
        // The indent is already in, so it counts towards the column: "  undo JOURNAL" has 14
        // characters and gets 8 blanks. A name that fills the column still gets one, so that it
        // never runs into its summary.
        listed.append(listed.size() < kSummaryColumn ? kSummaryColumn - listed.size() : 1, ' ');
        text.append(listed).append(row.summary).append("\n");
    }
    // The blanks after --version are typed by hand and do not follow kSummaryColumn.
    return text +
           "\n  --version           the version of retune-batch\n\n"
           "retune-batch COMMAND --help tells more of each.\n\n" +
           kStatus;
}
