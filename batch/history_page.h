// journals --html: the history of changes as one page to print and hand to
// an auditor. The page stands alone (no script, nothing fetched), and its
// file is made new, or replaces only an earlier page of its own: a mistyped
// path must never cost a picture, the project file or anything else.
#pragma once

#include <string>
#include <vector>

// The page's first line, by which an earlier page is known.
inline constexpr const char* kHistoryPageFirstLine = "<!DOCTYPE html><!-- retune-batch journals --html -->";

// The page: a title, lines said above the table, and the table, whose first
// row holds the column names. Cells in the system's code page; every one is
// escaped, and line ends in a cell are kept.
std::string HistoryPage(const std::string& title, const std::vector<std::string>& lines,
                        const std::vector<std::vector<std::string>>& rows);

// Writes the page to `path`: a new file, or in place of an earlier page,
// never a file inside a folder of `projects` (project files). Says on
// standard error where it is, or why not; FALSE when it was not written.
bool WriteHistoryPage(const std::string& path, const std::vector<std::string>& projects, const std::string& page);
