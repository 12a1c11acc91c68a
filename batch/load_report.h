// The load report of --html: one HTML file of its own (no script, nothing
// outside it) that shows the tag reads per second each picture's links ask
// for, by cycle; from a dry run, before and after the change side by side.
// summary, change and apply fill it during their walk and write it once at
// the end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "batch/options.h"
#include "batch/report_file.h"
#include "rules/vocabulary.h"

// The links of a picture by cycle and link type.
using LoadCounts = std::map<std::pair<UpdateCycle, LinkType>, long>;

struct PictureLoad {
    std::string name;
    LoadCounts before;
    LoadCounts after;  // a dry run's: the links as the change would leave them
};

struct LoadReport {
    std::string project;
    std::string time;                  // when it was made, as it is shown
    std::string command;               // the command line, after "retune-batch "
    std::vector<std::string> choices;  // what the links were chosen by, each as a reader is told it
    bool compares = false;             // a dry run: before and after
    bool stopped = false;              // the walk ended before its last picture
    std::vector<PictureLoad> pictures;
};

inline constexpr const char* kLoadReportFirstLine = "<!DOCTYPE html><!-- load report of retune-batch -->";
inline constexpr ReportKind kLoadReport = {kLoadReportFirstLine, "load report of retune-batch", "--html",
                                           "The load report"};

// The pictures of the chart; the others are in the table only, so that a
// large project's file still opens at once.
inline constexpr std::size_t kChartedPictures = 200;

// A report with the project, the time, the command line and what it chose.
LoadReport StartLoadReport(const std::string& project, const Options& options);
// The whole file. `codePage`: that of the names (TextCodePage); 0 for bytes,
// taken as UTF-8.
std::string LoadReportHtml(const LoadReport& report, unsigned codePage);
// The charset of the names' code page, as a browser knows it.
std::string HtmlCharset(unsigned codePage);
// A name as HTML text: markup characters as references, and every byte the
// charset cannot say (a control, or a malformed UTF-8 sequence) as \xHH.
std::string HtmlText(const std::string& text, unsigned codePage);

// --html FILE of a command: the file checked before anything is read, and
// again once the project is known; the report written once, at the end.
// Each tells the user why it failed. Nothing to do without --html.
class LoadReportFile {
public:
    explicit LoadReportFile(const Options& options) : m_path(options.html) {}
    bool Wanted() const { return !m_path.empty(); }
    bool Check();
    bool CheckOutsideProject(const std::string& projectFile);
    bool Write(const LoadReport& report) const;

private:
    std::string m_path;
    ReportFile m_file{kLoadReport};
};
