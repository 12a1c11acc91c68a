/*
 * Keeps one line on the terminal up to date by returning to its start and writing over it. The
 * constructor registers the object with the output code, which calls Clear before other text goes
 * to a terminal, and the destructor withdraws it.
 */
#include "batch/progress.h"

#include <cstdio>
#include <string>

#include "batch/output.h"
#include "framework/afx.h"

Progress::Progress(long total, const char* unit, const char* what)
    : m_on(IsTerminal(stderr)), m_total(total), m_unit(unit), m_what(what), m_start(std::chrono::steady_clock::now())
{
    ShowingProgress(this);
}

Progress::~Progress()
{
    Clear();
    ShowingProgress(nullptr);
}

void Progress::Show(long done, long links)
{
    if (!m_on) return;
    // The first call, the first after Clear (m_shown is 0) and the final one are drawn without
    // waiting.
    const auto now = std::chrono::steady_clock::now();
    // A few times a second is what a reader can follow.
    if (done < m_total && m_shown > 0 && now - m_last < std::chrono::milliseconds(200)) return;
    m_last = now;
    std::string text = std::to_string(done) + " of " + std::to_string(m_total) + " " + m_unit + ", " +
                       std::to_string(links) + " links " + m_what;
    if (done > 0 && done < m_total) {
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        // Assumes the pace so far holds: 30 of 120 done in 30 s leaves 90 s, shown as "1 min 30
        // s".
        const long left = static_cast<long>(elapsed / static_cast<double>(done) * static_cast<double>(m_total - done));
        text += ", about " + (left >= 60 ? std::to_string(left / 60) + " min " : std::string()) +
                std::to_string(left % 60) + " s left";
    }
    const std::size_t length = text.size();
    // Spaces cover the tail of a longer earlier text; m_shown takes the length without them.
    if (text.size() < m_shown) text.append(m_shown - text.size(), ' ');
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
    m_shown = length;
}

void Progress::Clear()
{
    if (!m_on || m_shown == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(m_shown, ' ').c_str());
    std::fflush(stderr);
    m_shown = 0;
}
