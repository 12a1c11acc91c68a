// The program's start on Linux, in a process of its own: without a display,
// and with Qt's options on the command line. Linux only: Windows always has
// a display, and Qt is not there to be given a command line.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/afxwin.h"

extern char** environ;

namespace {

std::string ProgramPath()
{
    char path[4096];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

struct ProbeRun {
    int exitCode = -1;
    bool signalled = false;
    std::string errors;
};

// Runs the probe program, which only starts the framework, with the display
// variables given and no others.
ProbeRun RunProbe(const std::vector<std::string>& display, std::vector<std::string> arguments = {})
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), display.begin(), display.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string probe = (std::filesystem::path(ProgramPath()).parent_path() / "afx_probe").string();
    std::vector<char*> argv = {const_cast<char*>(probe.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    ProbeRun run;
    if (pipe(pipeEnds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.errors.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) return run;
    run.signalled = WIFSIGNALED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST(AfxWinMain, WithoutADisplaySaysSoInOneLineAndFails)
{
    struct Case {
        const char* name;
        std::vector<std::string> display;
        int exitCode;
    };
    const Case cases[] = {
        {"no display at all", {}, 1},
        {"a display that is not there", {"DISPLAY=:97"}, 1},
        {"Qt's offscreen platform", {"QT_QPA_PLATFORM=offscreen"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun run = RunProbe(c.display);
        EXPECT_FALSE(run.signalled);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        if (c.exitCode != 0) {
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
            EXPECT_NE(run.errors.find("no display"), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find("xvfb-run -a "), std::string::npos) << run.errors;
        }
    }
}

// The program has no command line; Qt's own options must not reach Qt.
TEST(AfxWinMain, GivesQtNoneOfTheCommandLine)
{
    const ProbeRun run = RunProbe({"QT_QPA_PLATFORM=offscreen", "AFX_PROBE_REPORT=1"},
                                  {"-reverse", "-qwindowtitle", "X", "-style", "windows"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("arguments 1, left to right\n"), std::string::npos) << run.errors;
}
