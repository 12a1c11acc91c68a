// A live Retune dialog on a small project of the test's own, in a temporary
// folder, with the engineering system's trace recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialog/RetuneDlg.h"
#include "framework/afxtest.h"
#include "tests/environment.h"

class RetuneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the project described by the engineering system's text form into
    // the test's folder, makes it the one open project and returns its file.
    std::string MakeProject(const std::string& text, const std::string& name = "Plant");
    void FailCalls(const std::string& rules);  // the engineering system's fault rules

    // Opens the dialog as the program would, without its modal loop.
    void Start();
    CRetuneDlg& Dialog() { return *m_dialog; }
    afxtest::Driver& Ui() { return *m_ui; }

    // The calls the engineering system recorded, oldest first, each as
    // `Name(args)` with the project file shown as P; only those of `name`
    // when one is given.
    std::vector<std::string> Calls(const std::string& name = "") const;
    void ClearTrace();
    std::string Dump(const std::string& picture = "") const;

    std::string m_folder;
    std::string m_projectFile;
    std::string m_stateFolder;  // where the programs keep their journals

private:
    std::unique_ptr<CRetuneDlg> m_dialog;
    std::unique_ptr<afxtest::Driver> m_ui;
    std::string m_traceFile;
};

struct sqlite3;

// Another connection that holds a picture file for writing while it lives, as
// an engineer's open editor may.
class HeldPicture {
public:
    explicit HeldPicture(const std::string& file);
    ~HeldPicture();
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;

private:
    sqlite3* m_holder = nullptr;
};

// The diagnostic lines among what a test caught of standard error.
std::vector<std::string> Diagnostics(const std::string& caught);

// Names parameterised cases after their name field.
inline constexpr auto CaseName = [](const auto& test) { return std::string(test.param.name); };

// ENGSIM_PROJECTS naming no project: a list of one empty entry (an empty
// variable cannot exist on Windows).
inline const std::string kNoProjects(1, kListSeparator);

// The test program, and the folder of the engineering system's libraries: the
// test program's own folder holds none, so that each test says where they
// come from.
std::filesystem::path ProgramPath();
std::filesystem::path LibraryFolder();

// A quoted name as the trace shows it.
std::string Q(const std::string& text);
