// retune-batch doctor: the order of its steps. Each step is a part of its
// own (doctor_parts.h); this file only runs them and reaches the verdict.
#include "batch/commands.h"

#include <algorithm>

#include "batch/doctor_parts.h"
#include "batch/output.h"
#include "batch/output.h"
#include "batch/session.h"
#include "engsys/catalogue.h"
#include "engsys/connection.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"
#include "rules/link_step.h"

using namespace doctor;

// Gathers all lines in one Report and prints them at the end. The verdict is the first obstacle
// met, in the order connection, missing entry points, picture list, census; later ones still show
// in the report but do not replace it. An empty verdict at the end means that nothing was found.
int RunDoctor(const Options& options)
{
    // Before anything is looked at: a report must never take the place of what is not its own.
    ReportFile reportFile(kDoctorReport);
    std::string refusal;
    if (!options.report.empty() && !reportFile.Check(options.report, &refusal)) {
        Tell(refusal);
        return kExitNotStarted;
    }
    Report report;
    int status = kExitDone;
    std::string verdict;

    char program[4096] = {};
    // The string is built from the length returned, so it does not depend on a closing zero; a
    // failed call gives 0 and an empty name.
    const DWORD programLength = GetModuleFileNameA(nullptr, program, sizeof program);
    // 0 means that texts here are bytes without a code page; the same two values go to the census
    // below.
    const UINT systemCodePage = TextCodePage();
    const UINT consoleCodePage = ConsoleCodePage();
    report.Line(kReportFirstLine);
    report.Line("Retune: " + std::string(program, programLength) + ", " + WordSizeText(8 * sizeof(void*)) + "; " +
                (systemCodePage ? "system code page " + std::to_string(systemCodePage) + ", console code page " +
                                      (consoleCodePage ? std::to_string(consoleCodePage) : std::string("none"))
                                : std::string("names are bytes without a code page")));
    report.Detail("Time: " + UtcTime(std::time(nullptr)));
    report.Line();

    // The libraries, each loaded once on its own to see where it comes from.
    const std::vector<std::string> searched = LibrarySearchFolders();
    report.Line("Libraries, looked for in " + Counted(static_cast<long>(searched.size()), "folder", "folders") +
                " in this order (the report file lists them):");
    for (std::size_t i = 0; i < searched.size(); ++i) report.Detail("  " + std::to_string(i + 1) + " " + searched[i]);
    LibraryLook dmClient{kDmClientLibrary, kDmClientEntryPoints, false, {}, {}};
    LibraryLook pdlcsApi{kPdlcsApiLibrary, kPdlcsApiEntryPoints, false, {}, {}};
    LookAtLibrary(report, searched, &dmClient);
    LookAtLibrary(report, searched, &pdlcsApi);
    // The test of loaded matters: a library that did not load has an empty missing list and would
    // otherwise count as exporting everything. With one library loaded and two of its names
    // missing, only its size less 2 is counted.
    const int exported =
        (dmClient.loaded ? static_cast<int>(dmClient.entryPoints.size() - dmClient.missing.size()) : 0) +
        (pdlcsApi.loaded ? static_cast<int>(pdlcsApi.entryPoints.size() - pdlcsApi.missing.size()) : 0);
    report.Line("  Entry points: " + std::to_string(exported) + " of " + std::to_string(kEntryPoints));

    // LookAtLibrary has already released what it loaded, so the connection loads the libraries for
    // itself.
    const ConnectStatus connectStatus = ConnectEngineeringSystem();
    const std::string& project = g_szProjectFile.str();
    // The project's path is known only now, so this check cannot join the first one. The
    // connection stands by this time and has to be ended before the early return.
    if (connectStatus == CONNECT_OK && !options.report.empty() && !reportFile.CheckOutsideProject(project, &refusal)) {
        DisconnectEngineeringSystem();
        Tell(refusal);
        return kExitNotStarted;
    }
    // Has to come after the connection attempt: until a call has been made, the convention of a
    // library shows as not checked.
    ReportConvention(report);
    report.Line();
    ReportConnection(report, connectStatus, exported);
    const std::string problem = ConnectionProblem(connectStatus).str();
    if (connectStatus == CONNECT_OK) {
        const std::vector<std::string> projects = OpenProjects();
        report.Line("  Open projects: " + std::to_string(projects.size()) +
                    (projects.empty() ? std::string() : ", the one used is the last: " + project));
        for (const std::string& open : projects) report.Detail("    " + open);
    }
    if (!problem.empty()) {
        report.Line(Indented(problem));
        verdict = "Retune cannot work here. " + problem;
        status = kExitNotStarted;
    } else {
        // Only entry points that Retune calls lead to a verdict. The library looked at first wins;
        // what the second lacks is still in its own lines above. The census is taken all the same,
        // so the report stays complete.
        for (const LibraryLook* look : {&dmClient, &pdlcsApi})
            if (!look->missingCalled.empty() && verdict.empty()) {
                verdict = std::string("Retune cannot work with this project: ") + look->name + " lacks " +
                          Joined(look->missingCalled) +
                          ", which Retune calls. Install the engineering system's own libraries again.";
                status = kExitPartly;
            }

        report.Line();
        report.Line("Project " + project);
        // A path that no 8-bit call reaches would only look like a project without its pictures.
        std::string listing = UnnamedProjectPath(project);
        std::vector<std::string> pictures;
        // After a refused path nothing is listed, pictures stays empty and the refusal is reported
        // below like a failed listing.
        if (listing.empty()) {
            const std::string folder = PictureFolderPath(project);
            report.Line("  Pictures folder: " + (folder.empty() ? std::string("none") : folder));
            listing = ListPictures(project, [&](const CString& name) { pictures.push_back(name.str()); });
            SortAsTheLists(&pictures);
        }
        Census census;
        // Both code pages have to be set before TakeCensus, which tests each name against them as
        // it meets it.
        census.systemCodePage = systemCodePage;
        census.consoleCodePage = consoleCodePage;
        TakeCensus(project, pictures, &census);
        if (!listing.empty()) {
            report.Line(Indented(listing));
            // The message is printed in any case, but a verdict on missing entry points stands
            // before it.
            if (verdict.empty()) {
                verdict = "Retune cannot work with this project: " + listing;
                status = kExitPartly;
            }
        }
        ReportCensus(report, census);
        if (const std::string blocked = CensusVerdict(census); verdict.empty() && !blocked.empty()) {
            verdict = "Retune cannot work with this project yet: " + blocked;
            status = kExitPartly;
        }
    }
    // Kept open until here because the census reads the pictures through it. It hangs on the
    // connect status, not on the problem text, so a connection that was made is ended in both
    // branches.
    if (connectStatus == CONNECT_OK) DisconnectEngineeringSystem();
    report.Line();
    // One line, whatever line breaks the messages it quotes hold.
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    report.Line(verdict.empty() ? std::string("Retune can work with this project.") : verdict);

    // Standard output gets the short form and the file the whole one. A loss on one does not keep
    // the other from being written.
    Out(report.Screen());
    if (!FlushOut()) {
        Tell("retune-batch: the report could not be written to standard output: " + OutputLossText() + ".");
        // The larger status is the graver one: after a failed connection the 2 stays 2 and is not
        // lowered to 1 by a lost report.
        status = std::max(status, kExitPartly);
    }
    if (!options.report.empty() && !reportFile.Write(report.Whole())) status = std::max(status, kExitPartly);
    return status;
}
