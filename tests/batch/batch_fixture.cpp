/*
 * Starts a program as a child process, waits for it and turns what it wrote into values a test can
 * compare. Batch picks two file names, Spawn (one version for Windows, one for POSIX) directs the
 * child's streams there, and ReadFile loads them once the child has ended. CsvRows and Addresses
 * then reduce a CSV listing to comparable names. ProjectLine and PictureFiles work from
 * m_projectFile, so a project has to be made before they are called.
 */
#include "tests/batch/batch_fixture.h"

#include <cstring>
#include <fstream>
#include <regex>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The literal is raw, so the backslashes of \xE4 and \x0A reach MakeProject as written. Tests
// count on its content: cycle 2 with type 1 or 2 occurs five times in B.PDL and three times in
// A.PDL, the 8 links that a change from 500 ms reports. A link added or removed here shifts those
// numbers.
const char* const kPlant = R"(
project "Plant.mcp"
picture "B.PDL"
  object "Pump"
    property "Speed" type 1 cycle 2 tag "B/Pump.Speed"
    property "speed" type 1 cycle 2 tag "B/Pump.speed"
    property "Speed " type 2 cycle 2 tag "B/Pump.Speed_"
    property "Flow" type 2 cycle 2 tag "B/Pump.Flow"
    property "Color" type 3 cycle 2 tag "not a tag"
    property "Level" type 1 cycle 3 tag "B/Pump.Level"
  object "Fan"
    property "Speed" type 2 cycle 2 tag "B/Fan.Speed"
  object "Idle"
picture "A.PDL"
  object "Motor"
    property "Torque" type 1 cycle 2 tag "A/Motor.Torque"
    property "Speed" type 1 cycle 2 tag "A/Motor.Speed"
  object "Ventil_\xE4, \"quoted\"\x0Anext line"
    property "Speed" type 1 cycle 2 tag "A/Ventil\xE4"
picture "C.PDL"
picture "Archive/Old.PDL"
  object "Pump"
    property "Speed" type 1 cycle 2 tag "Old"
)";

}  // namespace

// Gives an empty string for a file that cannot be opened, so a missing file looks like an empty
// one. Binary mode keeps CR LF, which CsvRows needs.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#ifdef _WIN32
namespace {

// One argument as the C runtime splits a command line again.
std::string Quoted(const std::string& argument)
{
    std::string quoted = "\"";
    // Backslashes are held back until the next character is known, as they are special only before
    // a quote. One backslash and then a quote becomes 1 * 2 + 1 = 3 backslashes and the quote; one
    // before a letter stays one.
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled, or the last
    // would escape it.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

}  // namespace

ExitStatus Spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
                 const fs::path& err, const Launch& launch)
{
    std::string command = Quoted(program.string());
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto create = [&](const fs::path& file) {
        return CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // Stays invalid for Output::Closed, which tells the later steps that there is nothing to
    // close.
    HANDLE outFile = INVALID_HANDLE_VALUE;
    if (launch.output == Output::File) {
        outFile = create(out);
        if (outFile == INVALID_HANDLE_VALUE)
            return ExitStatus::NotStarted(out.string() + ": " + SystemMessage(GetLastError()));
    } else if (launch.output == Output::ClosedPipe) {
        HANDLE reader = nullptr;
        CreatePipe(&reader, &outFile, &inherit, 0);
        // With its only reader closed before the program starts, the pipe fails the program's
        // writes.
        CloseHandle(reader);
    }
    const HANDLE errFile = create(err);
    if (errFile == INVALID_HANDLE_VALUE) {
        // Taken before CloseHandle, which may replace the thread's last error.
        const DWORD error = GetLastError();
        if (outFile != INVALID_HANDLE_VALUE) CloseHandle(outFile);
        return ExitStatus::NotStarted(err.string() + ": " + SystemMessage(error));
    }
    STARTUPINFOA startup{};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = launch.output == Output::Closed ? nullptr : outFile;
    startup.hStdError = errFile;
    if (launch.console) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    const Process process(command, startup, launch.console ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW, true);
    if (outFile != INVALID_HANDLE_VALUE) CloseHandle(outFile);
    CloseHandle(errFile);
    return process.Wait();
}
#else
ExitStatus Spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
                 const fs::path& err, const Launch& launch)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    int pipeEnds[2] = {-1, -1};
    if (launch.output == Output::File) {
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (launch.output == Output::ClosedPipe) {
        // Close-on-exec keeps the pipe's own descriptors out of the program; the copy that dup2
        // puts on standard output does not inherit the flag and stays open.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return ExitStatus::NotStarted(std::strerror(errno));
        close(pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&files, pipeEnds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&files, STDOUT_FILENO);
    }
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // As a shell starts a program: a closed pipe ends it unless it says otherwise.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the signal set has no effect, and a signal that the test process ignores
    // would stay ignored in the program.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const ExitStatus status = Run(program, arguments, &files, &attributes);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (pipeEnds[1] != -1) close(pipeEnds[1]);
    return status;
}
#endif

// A record ends only at a CR LF outside quotes. A lone line feed is field text, and a last record
// without its CR LF is left out.
Rows CsvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // True only where a record may begin, so a '#' inside a field or after a line end in quotes
    // does not start a comment.
    bool atStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (atStart && c == '#') {
            // Moves to the line feed, and the loop steps past it. atStart stays true, so several
            // comment lines in a row are skipped.
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        atStart = false;
        if (quoted) {
            // Two quotes inside a quoted field stand for one: "a ""b""" reads as a "b".
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
            atStart = true;
        } else {
            field += c;
        }
    }
    return rows;
}

// Row 0 is taken as the header and skipped; no rows or a header alone gives an empty list. Each
// later row must have at least three fields.
std::vector<std::string> Addresses(const Rows& rows)
{
    std::vector<std::string> addresses;
    for (std::size_t i = 1; i < rows.size(); ++i) addresses.push_back(rows[i][0] + "/" + rows[i][1] + "/" + rows[i][2]);
    return addresses;
}

Result BatchTest::Batch(const std::vector<std::string>& arguments, const Launch& launch, const fs::path& program)
{
    Result result;
    // Files of each run's own: Wine starts a console host for each run,
    // which inherits these files and holds them a moment after the run ended.
    ++m_runs;
    const fs::path out = fs::path(m_folder) / ("out" + std::to_string(m_runs) + ".txt");
    const fs::path err = fs::path(m_folder) / ("err" + std::to_string(m_runs) + ".txt");
    result.status = Spawn(program, arguments, out, err, launch);
    // Kept byte for byte, unlike the messages, for CsvRows. For a closed pipe or closed output no
    // such file is made, and the result is empty.
    result.out = ReadFile(out);
    // Messages are text: on Windows their lines end in CR LF.
    result.err = std::regex_replace(ReadFile(err), std::regex("\r\n"), "\n");
    return result;
}

std::string BatchTest::MakePlant(const std::string& name)
{
    return MakeProject(kPlant, name);
}

std::string BatchTest::Journal(const std::string& name) const
{
    // Only builds the path and creates nothing, since a change refuses a journal that exists
    // already.
    return (fs::path(m_folder) / name).string();
}

std::string BatchTest::ProjectLine() const
{
    const UINT codePage = TextCodePage();
    // Code page 0 leaves the remark in brackets out.
    return "Project: " + m_projectFile +
           (codePage ? " (names in code page " + std::to_string(codePage) + ")" : std::string()) + "\n";
}

std::map<std::string, std::string> BatchTest::PictureFiles() const
{
    std::map<std::string, std::string> files;
    const fs::path folder = fs::path(m_projectFile).parent_path() / "GraCS";
    // Goes into subfolders too, so Archive/Old.PDL is included. Keys are full paths: comparing two
    // results also shows files added or removed, but only within the same project folder. A
    // missing GraCS folder throws.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
    return files;
}
