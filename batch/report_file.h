// The file that a report of retune-batch goes into (doctor --report, a load
// report of --html). They are written on stations where the project's own
// files lie about, often from the project's folder: a mistyped path must
// never cost a picture, the project file or a library. So a report goes only
// into a file made new for it, or in place of an earlier report of its own
// kind (known by its first line), and never into the project's folder.
#pragma once

#include <string>

// What a kind of report is called and how its files begin.
struct ReportKind {
    const char* firstLine;  // without its line end
    const char* what;       // "report of retune-batch doctor"
    const char* who;        // what writes it: "doctor"
    const char* where;      // how it is said where it went: "The whole report"
};

class ReportFile {
public:
    explicit ReportFile(const ReportKind& kind) : m_kind(kind) {}

    // Whether the path may take the report, as far as it can be told before
    // the project is known; if not, *refusal says why and what to do.
    bool Check(const std::string& path, std::string* refusal);
    // Whether the path lies outside the project's folder.
    bool CheckOutsideProject(const std::string& projectFile, std::string* refusal) const;
    // Writes the report and says on standard error where it went; FALSE,
    // having said why, when it could not be written whole.
    bool Write(const std::string& text) const;

private:
    bool IsOwnReport(const std::string& path) const;

    const ReportKind& m_kind;
    std::string m_path;
    bool m_replaces = false;  // it holds an earlier report
};
