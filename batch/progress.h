// The progress of a run on standard error while it is a terminal: pictures
// or links done of all, links done and the time left; nothing when standard
// error goes to a file or a pipe.
#pragma once

#include <chrono>
#include <cstddef>

class Progress {
public:
    // `unit`: "pictures" or "links"; `what` the links done: "listed",
    // "changed", "would change", "put back".
    Progress(long total, const char* unit, const char* what);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Show(long done, long links);
    void Clear();

private:
    bool m_on;
    long m_total;
    const char* m_unit;
    const char* m_what;
    std::size_t m_shown = 0;  // characters on the terminal's line
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};
