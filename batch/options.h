// The command line of retune-batch: one command and its options, all read
// from one table that also gives --help.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/vocabulary.h"

// Which links a command works on; an option not given chooses all.
struct Choice {
    std::vector<std::string> picturePatterns;  // wildcards, letter case ignored
    std::optional<std::string> object;         // exact names, as the dialog's lists hold them
    std::optional<std::string> property;
    std::optional<UpdateCycle> cycle;  // links: --cycle; change: --from
    bool allLinks = false;             // links: not only tag links
};

struct Options {
    std::string command;  // "links", "summary", "change", "apply", "undo", "journals", "doctor"
    Choice choice;
    std::optional<UpdateCycle> toCycle;
    bool dryRun = false;
    bool list = false;
    std::string journal;        // --journal: where to record the changes; empty: the kept folder
    bool noJournal = false;     // --no-journal: record nothing
    std::string undoJournal;    // undo: the journal to undo
    std::string applyFile;      // apply: the links CSV with their new cycles
    bool csv = false;           // summary: CSV rather than an aligned table
    bool last = false;          // undo --last: the newest kept journal not undone
    bool allProjects = false;   // journals --all
    std::string project;        // --project: which of the open projects; empty: the only one
    bool otherProject = false;  // undo: the journal may name another project (this one's original)
    std::string report;         // doctor --report: where the whole report goes
    std::string reason;         // --reason: why, for the journal; any bytes but NUL
    std::string html;           // --html: where the page goes (summary, a dry run's load report; journals' history)
    bool help = false;
    bool version = false;
    std::string commandLine;  // as given, for the journal's header; without --reason, which has its own line
};

// Parses the arguments after the program's name. Returns an empty text, or
// what is wrong in one line.
std::string ParseOptions(const std::vector<std::string>& words, Options* options);
std::string ParseOptions(int argc, char** argv, Options* options);

// The lines of --help that tell the options a command takes.
std::string OptionLines(const std::string& command);

// What --version prints.
std::string VersionLine();
