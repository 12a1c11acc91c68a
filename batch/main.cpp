// retune-batch: Retune's cycle change from the command line, with a dry run,
// a journal and undo, through the same two libraries as the dialog.
#include "batch/apply.h"
#include "batch/commands.h"
#include "batch/doctor.h"
#include "batch/journals.h"
#include "batch/output.h"
#include "batch/session.h"
#include "batch/summary.h"

int main(int argc, char** argv)
{
    // Before any file is opened: no file may take the place of standard
    // output or error, nor a closed pipe or an interrupt end a run half-way.
    PrepareProcess();

    Options options;
    if (const std::string problem = ParseOptions(argc, argv, &options); !problem.empty()) {
        Tell("retune-batch: " + problem + ". See retune-batch --help.");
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
    if (options.command == "links") return RunLinks(options);
    if (options.command == "summary") return RunSummary(options);
    if (options.command == "change") return RunChange(options);
    if (options.command == "apply") return RunApply(options);
    if (options.command == "journals") return RunJournals(options);
    if (options.command == "doctor") return RunDoctor(options);
    return RunUndo(options);
}
