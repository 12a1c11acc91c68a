// The application object.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/afxwin.h"

TEST(CWinApp, TakesItsNameAndHelpFileFromTheProgram)
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    const std::filesystem::path program(std::string(path, length));
    EXPECT_EQ(AfxGetApp()->m_appName, "framework_tests");
    // ".HLP" takes the place of the program file's extension, or is appended.
    EXPECT_EQ(AfxGetApp()->m_helpFilePath, std::filesystem::path(program).replace_extension(".HLP").string());
}
