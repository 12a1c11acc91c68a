// retune-batch: Retune's cycle change from the command line, with a dry run,
// a journal and undo, through the same two libraries as the dialog.
#include "batch/commands.h"
#include "batch/output.h"

int main(int argc, char** argv)
{
    // Before any file is opened: no file may take the place of standard
    // output or error, nor a closed pipe or an interrupt end a run half-way.
    PrepareProcess();

    Options options;
    if (const std::string problem = ParseOptions(argc, argv, &options); !problem.empty()) {
        // A question ends its own sentence.
        Tell("retune-batch: " + problem + (problem.back() == '?' ? "" : ".") + " See retune-batch --help.");
        return kExitNotStarted;
    }
    if (options.help || options.version) {
        Out(options.version ? VersionLine() : Usage(options.command));
        if (!FlushOut()) {
            Tell("retune-batch: the output could not be written: " + OutputLossText());
            return kExitPartly;
        }
        return kExitDone;
    }
    return FindSubcommand(options.command)->run(options);
}
