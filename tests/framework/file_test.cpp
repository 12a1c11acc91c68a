// A C stream and its owner: opening by name, folders refused, closing told.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "framework/afx.h"
#include "temporaryfolder.h"

TEST(OwnedFile, OpensFilesAndTellsWhyItCannot)
{
    const TemporaryFolder temp;
    const std::string file = temp.FilePath("links.csv");
    std::ofstream(file, std::ios::binary) << "picture";
    const std::string folder = temp.FilePath("GraCS");
    std::filesystem::create_directory(folder);

    struct Case {
        const char* name;
        std::string path;
        const char* mode;
        std::string why;  // empty: opened
    };
    const Case cases[] = {
        {"file", file, "rb", ""},
        {"missing", temp.FilePath("missing.csv"), "rb", std::strerror(ENOENT)},
        {"folder_read", folder, "rb", "it is a folder"},
        {"folder_write", folder, "wb", "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedFile owned;
        std::string why;
        EXPECT_EQ(bool(owned.Open(c.path.c_str(), c.mode, &why)), c.why.empty());
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(bool(owned.IsOpen()), c.why.empty());
        if (!owned.IsOpen()) continue;
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text, owned.Get()), 7u);
        EXPECT_STREQ(text, "picture");
    }
}

// The stream is closed once, by whoever owns it last; Close says whether
// what was written reached the file.
TEST(OwnedFile, ClosesOnceAndTellsAWriteThatFailed)
{
    const TemporaryFolder temp;
    const std::string file = temp.FilePath("report.txt");
    OwnedFile first;
    std::string why;
    ASSERT_TRUE(first.Open(file.c_str(), "wb", &why)) << why;
    OwnedFile second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(first.Close());  // nothing to close
    ASSERT_TRUE(second.IsOpen());
    EXPECT_GE(std::fputs("kept", second.Get()), 0);  // a count on Linux, 0 from Windows' C runtime
    first = std::move(second);
    EXPECT_TRUE(first.Close());
    EXPECT_FALSE(first.IsOpen());
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");

    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no device that is always full here";
    OwnedFile full;
    ASSERT_TRUE(full.Open("/dev/full", "wb", &why)) << why;
    std::fputs("lost", full.Get());  // only buffered
    EXPECT_FALSE(full.Close());
}
