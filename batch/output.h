// What retune-batch writes, and when it stops early. Every write to standard
// output is checked: once one fails (a full disk, a reader that went away)
// the output is lost, and a change stops at the next link boundary. An
// interrupt stops it there too.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

inline constexpr int kExitDone = 0;
inline constexpr int kExitPartly = 1;
inline constexpr int kExitNotStarted = 2;
inline constexpr int kExitInterrupted = 130;  // as a shell reports Ctrl+C

// Before anything else: descriptors 0 to 2 made valid, a closed pipe made a
// failed write, interrupts counted.
void PrepareProcess();

// Writes to standard output, or to standard error; FALSE once standard
// output was lost. Text to a console goes in the console's code page.
bool Out(std::string_view text);
bool Out(FILE* stream, std::string_view text);
// A time as retune-batch's reports show it: "2027-01-04 23:15:07 UTC".
std::string UtcTime(std::time_t time);
// A message for the user, on standard error, on a line of its own.
void Tell(const std::string& text);
// Writes what standard output holds; FALSE once it was lost.
bool FlushOut();
bool OutputLost();
// Why standard output was lost, in the system's words.
const std::string& OutputLossText();

// Whether a run should stop at the next link boundary.
bool StopAsked();
bool Interrupted();

// The line that a progress display keeps on the terminal, cleared before any
// other line is written there.
class Progress;
void ShowingProgress(Progress* progress);
void ClearProgress();
