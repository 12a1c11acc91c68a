/*
 * Carries what the program writes to its two standard streams and remembers the first failure of
 * standard output. Out and FlushOut record that failure through Lose and from then on refuse
 * standard output, while StopAsked joins it with the interrupt count for loops to poll.
 * PrepareProcess has to run first: the terminal flags that Out reads stay false until it sets
 * them.
 */
#include "batch/output.h"

#include <cerrno>

#include "batch/progress.h"
#include "framework/afx.h"

namespace {

bool g_lost = false;
std::string g_lossText;
bool g_outToTerminal = false;
bool g_errToTerminal = false;
Progress* g_progress = nullptr;

// Keeps the error text of the first loss only, so it must be called straight after the failed
// call.
void Lose()
{
    if (g_lost) return;
    g_lost = true;
    g_lossText = ErrorTextOfLastCall();
}

}  // namespace

void PrepareProcess()
{
    OpenNullOnClosedStandardStreams();
    IgnoreBrokenPipe();
    WatchInterrupts(kExitInterrupted);
    // Names keep their bytes, line breaks in them too.
    UseBinaryStream(stdout);
    g_outToTerminal = IsTerminal(stdout);
    g_errToTerminal = IsTerminal(stderr);
}

bool Out(std::string_view text)
{
    return Out(stdout, text);
}

bool Out(FILE* stream, std::string_view text)
{
    const bool toOut = stream == stdout;
    if (toOut && g_lost) return false;
    const bool terminal = toOut ? g_outToTerminal : g_errToTerminal;
    // A line of the terminal's own would land on the progress line.
    if (terminal && g_progress) g_progress->Clear();
    const std::string shown = terminal ? TextForStream(stream, text) : std::string();
    const std::string_view bytes = terminal ? std::string_view(shown) : text;
    // Both error codes are cleared so that a stale one cannot be reported as this write's failure.
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() || std::ferror(stream)) {
        if (toOut) Lose();
        // A failed write to standard error still returns true; only standard output can be lost.
        return !toOut;
    }
    return true;
}

std::string UtcTime(std::time_t time)
{
    char text[32] = "";
    if (const std::tm* utc = std::gmtime(&time)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    return text;
}

void Tell(const std::string& text)
{
    Out(stderr, text + "\n");
}

bool FlushOut()
{
    if (g_lost) return false;
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) Lose();
    return !g_lost;
}

bool OutputLost()
{
    return g_lost;
}

const std::string& OutputLossText()
{
    return g_lossText;
}

bool Interrupted()
{
    return InterruptCount() > 0;
}

bool StopAsked()
{
    return g_lost || Interrupted();
}

void ShowingProgress(Progress* progress)
{
    g_progress = progress;
}

void ClearProgress()
{
    if (g_progress) g_progress->Clear();
}
