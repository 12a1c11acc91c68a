// retune-batch: Retune's cycle change from the command line, with a dry run,
// a journal and undo, through the same two libraries as the dialog.
#include <cstdio>

#include "batch/commands.h"
#include "batch/doctor.h"
#include "batch/session.h"
#include "framework/afx.h"

int main(int argc, char** argv)
{
    // Names keep their bytes, line breaks in them too.
    UseBinaryStream(stdout);

    Options options;
    if (const std::string problem = ParseOptions(argc, argv, &options); !problem.empty()) {
        Tell("retune-batch: " + problem + ". See retune-batch --help.");
        return kExitNotStarted;
    }
    if (options.help) {
        const std::string usage = Usage(options.command);
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return kExitDone;
    }
    if (options.command == "links") return RunLinks(options);
    if (options.command == "change") return RunChange(options);
    if (options.command == "doctor") return RunDoctor(options);
    return RunUndo(options);
}
