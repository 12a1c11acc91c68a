// The subcommands of retune-batch in one table: main runs them from it,
// --help lists it, "help NAME" and "NAME --help" give each one's usage, and
// the command line knows their names from it. A new subcommand is a row
// here, its file of batch/ and its test.
#pragma once

#include <span>
#include <string>

#include "batch/options.h"

struct Subcommand {
    const char* name;
    const char* synopsis;  // its usage lines, each after "retune-batch "
    const char* summary;   // its line in the list of --help
    const char* about;     // what it does, in its own help
    bool takesCycles;      // its help tells how a CYCLE is written
    const char* status;    // its own exit status text; nullptr: the changing commands' one
    int (*run)(const Options& options);
};

int RunLinks(const Options& options);
int RunSummary(const Options& options);
int RunChange(const Options& options);
int RunApply(const Options& options);
int RunUndo(const Options& options);
int RunJournals(const Options& options);
int RunDoctor(const Options& options);

std::span<const Subcommand> Subcommands();
// The row of the name; nullptr for none.
const Subcommand* FindSubcommand(const std::string& name);

// What --help prints: the program's usage, or that of one command.
std::string Usage(const std::string& command);
