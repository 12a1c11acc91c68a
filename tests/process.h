// A program a test starts as a process of its own, and how it ended: the
// status it returned, or that it could not be started, with the system's
// reason. The two never look alike in a failed check.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

class ExitStatus {
public:
    static ExitStatus Returned(int code) { return ExitStatus(true, code, {}); }
    static ExitStatus NotStarted(const std::string& reason) { return Unknown("could not start: " + reason); }
    static ExitStatus Unknown(std::string why) { return ExitStatus(false, -1, std::move(why)); }

    bool operator==(int code) const { return m_returned && m_code == code; }
    std::string Text() const { return m_returned ? "exit status " + std::to_string(m_code) : m_why; }
    friend std::ostream& operator<<(std::ostream& out, const ExitStatus& status) { return out << status.Text(); }

private:
    ExitStatus(bool returned, int code, std::string why) : m_returned(returned), m_code(code), m_why(std::move(why)) {}
    bool m_returned;
    int m_code;
    std::string m_why;
};

#ifdef _WIN32
inline std::string SystemMessage(DWORD error)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message(text ? text : "", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message + " (error " + std::to_string(error) + ")";
}

// Started at once from a command line; ended, if it still runs, when the
// object goes.
class Process {
public:
    explicit Process(std::string commandLine, STARTUPINFOA startup = {}, DWORD flags = 0, bool inheritHandles = false)
    {
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, flags, nullptr, nullptr,
                            &startup, &m_info))
            m_notStarted = SystemMessage(GetLastError());
    }
    ~Process()
    {
        if (!m_info.hProcess) return;
        if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_info.hProcess, 1);
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    DWORD Id() const { return m_info.dwProcessId; }
    // Whether it ended within the time given.
    bool Ends(DWORD milliseconds) const
    {
        return Started() && WaitForSingleObject(m_info.hProcess, milliseconds) == WAIT_OBJECT_0;
    }
    // Waits for its end, however long it takes.
    ExitStatus Wait() const
    {
        if (!Started()) return ExitStatus::NotStarted(m_notStarted);
        DWORD code = 0;
        if (WaitForSingleObject(m_info.hProcess, INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(m_info.hProcess, &code))
            return ExitStatus::Unknown("its end could not be learnt: " + SystemMessage(GetLastError()));
        return ExitStatus::Returned(static_cast<int>(code));
    }
    // Why it could not be started, as a failed check says it.
    std::string NotStartedText() const { return ExitStatus::NotStarted(m_notStarted).Text(); }

private:
    PROCESS_INFORMATION m_info{};
    std::string m_notStarted;
};
#else
// Starts the program with the file actions and attributes given and waits for
// its end. A process killed by a signal gives 128 plus the signal, as a shell
// says.
inline ExitStatus Run(const std::string& program, const std::vector<std::string>& arguments,
                      const posix_spawn_file_actions_t* files = nullptr, const posix_spawnattr_t* attributes = nullptr)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, program.c_str(), files, attributes, argv.data(), environ))
        return ExitStatus::NotStarted(std::strerror(error));
    int status = 0;
    while (waitpid(pid, &status, 0) != pid)
        if (errno != EINTR)
            return ExitStatus::Unknown(std::string("its end could not be learnt: ") + std::strerror(errno));
    return ExitStatus::Returned(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}
#endif
