// retune-batch run as a program of its own, on a small project of the test's
// own (RetuneTest, whose live dialog some tests compare it with): how a run
// is started and what it gave back, its CSV read back, and the plant that
// most tests work on.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/retune/fixture.h"

struct Result {
    ExitStatus status = ExitStatus::NotStarted("not yet run");
    std::string out;
    std::string err;
};

// Where the program's standard output goes: a file; a pipe whose reader has
// gone; nowhere (the descriptor closed).
enum class Output { File, ClosedPipe, Closed };

struct Launch {
    Output output = Output::File;
    bool console = false;  // a console of its own (hidden), which Ctrl+C needs on Windows
};

std::string ReadFile(const std::filesystem::path& file);

// Runs `program` to its end with standard output and standard error in the
// files `out` and `err` (standard output as `launch` says).
ExitStatus Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& out, const std::filesystem::path& err, const Launch& launch);

using Rows = std::vector<std::vector<std::string>>;

// The CSV records of a text, each as its fields; comment lines left out.
Rows CsvRows(const std::string& text);

// picture/object/property of each data row.
std::vector<std::string> Addresses(const Rows& rows);

class BatchTest : public RetuneTest {
protected:
    Result Batch(const std::vector<std::string>& arguments, const Launch& launch = {},
                 const std::filesystem::path& program = LibraryFolder() / "retune-batch");
    // The plant: tag links at 500 ms in A.PDL and B.PDL beside a C action
    // and a link at 1 s; names that differ only in letter case or a trailing
    // blank; an object name with a byte outside ASCII, a quote, a comma and a
    // line end; an empty picture C.PDL and one in a subfolder. Returns its
    // project file.
    std::string MakePlant(const std::string& name = "Plant");
    std::string Journal(const std::string& name) const;
    // The line that names the project at the start of each run.
    std::string ProjectLine() const;
    // The bytes of every file below the project's GraCS folder.
    std::map<std::string, std::string> PictureFiles() const;

private:
    int m_runs = 0;
};
