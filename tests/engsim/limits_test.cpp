// The stand-in at the system's limits: a caller that opens picture after
// picture and never closes one, and projects at paths longer than SQLite or
// the system take.
// POSIX only: descriptor limits and folder descriptors (Windows: windows_test.cpp).
#ifndef _WIN32

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engsim/src/schema.h"
#include "engsim/tool/project_text.h"
#include "tests/engsim/support.h"

namespace engsim_test {
namespace {

int OpenFiles()
{
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++files;
    return files;
}

// A small picture (pages of 512 bytes): many copies of it stay cheap.
void WriteSmallPicture(const std::string& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string setup = std::string("PRAGMA page_size = 512;") + engsim::schema::kCreate +
                        "INSERT INTO object(name) VALUES (CAST('Pump' AS BLOB));"
                        "INSERT INTO property(object, name, link_type, update_cycle, tag_name)"
                        " VALUES (1, CAST('Speed' AS BLOB), 1, 2, CAST('Tag' AS BLOB));"
                        "PRAGMA journal_mode = WAL;";
    EXPECT_EQ(sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string PictureName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Picture%04d.PDL", i);
    return name;
}

// Browsing as Retune does: open, list the objects, go on to the next picture,
// never close. Runs in a child with a small limit on open files; returns the
// number of the first picture that failed, 0 when all went well.
int BrowseEverything(Api& api, const std::string& project, int pictures, rlim_t fileLimit)
{
    rlimit limit{fileLimit, fileLimit};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    ApiErrorRecord err{};
    const char* p = project.c_str();
    if (!api.DMConnectA("c:\\", 0, nullptr, &err) || !api.PDLCSGetOleAppPtr(0, &err)) return -2;
    for (int i = 1; i <= pictures; ++i) {
        std::vector<std::string> objects;
        std::string picture = PictureName(i);
        if (!api.PDLCSOpenEx(p, picture.c_str(), 0, &err) ||
            !api.PDLCSEnumObjList(p, picture.c_str(), AddName, &objects, &err) || objects.size() != 1) {
            std::fprintf(stderr, "%s: %s\n", picture.c_str(), err.text);
            return i;
        }
    }
    // Back to the first ones, which had to give their files back: still open, written at once.
    LinkRecord link{};
    link.LinkType = 2;
    link.UpdateCycle = 7;
    LinkRecord back{};
    for (int i = 1; i <= 3; ++i) {
        std::string picture = PictureName(i);
        if (!api.PDLCSSetLink(p, picture.c_str(), "Pump", "Speed", &link, &err) ||
            !api.PDLCSGetLink(p, picture.c_str(), "Pump", "Speed", &back, &err) || back.UpdateCycle != 7) {
            std::fprintf(stderr, "%s: %s\n", picture.c_str(), err.text);
            return i;
        }
    }
    if (OpenFiles() > 160) return -3;  // 32 pictures keep four files each
    for (int i = 1; i <= pictures; ++i)
        if (!api.PDLCSClose(p, PictureName(i).c_str(), &err)) return i;
    return 0;
}

// 600 pictures under a limit of 256 files stand for thousands under the usual
// 1024: the stand-in held three files per open picture, and every open failed
// from the 80th on.
TEST_F(EngsimTest, OpeningPictureAfterPictureStaysWithinTheFileLimit)
{
    const int kPictures = 600;
    MakeProject("project \"P.mcp\"\n");
    WriteSmallPicture(pictures + "/" + PictureName(1));
    for (int i = 2; i <= kPictures; ++i)
        std::filesystem::copy_file(pictures + "/" + PictureName(1), pictures + "/" + PictureName(i));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(BrowseEverything(*api, project, kPictures, 256));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first picture that failed, or a step that did";
    EXPECT_NE(Dump().find("\npicture \"Picture0003.PDL\"\n  object \"Pump\"\n    property \"Speed\" type 2 cycle 7 "),
              std::string::npos);
}

// Folders nested below `root` until their path has about `length` bytes,
// made and removed through descriptors, as the system refuses such paths.
class DeepFolder {
public:
    DeepFolder(const std::string& root, size_t length) : path_(root)
    {
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::string part(99, 'd');
        while (fd >= 0 && path_.size() + part.size() + 1 <= length) {
            part[0] = static_cast<char>('a' + parts_.size() % 26);
            if (mkdirat(fd, part.c_str(), 0755) != 0) break;
            int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            fds_.push_back(fd);
            parts_.push_back(part);
            path_ += "/" + part;
            fd = next;
        }
        fds_.push_back(fd);
    }
    ~DeepFolder()
    {
        for (size_t i = parts_.size(); i-- > 0;) {
            close(fds_[i + 1]);
            unlinkat(fds_[i], parts_[i].c_str(), AT_REMOVEDIR);
        }
        close(fds_[0]);
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    const std::string& path() const { return path_; }
    // Moves a file or folder in, and back out again.
    bool MoveIn(const std::string& from, const char* name)
    {
        return renameat(AT_FDCWD, from.c_str(), fds_.back(), name) == 0;
    }
    bool MoveOut(const char* name, const std::string& to)
    {
        return renameat(fds_.back(), name, AT_FDCWD, to.c_str()) == 0;
    }

private:
    std::string path_;
    std::vector<int> fds_;
    std::vector<std::string> parts_;
};

class LongPathTest : public EngsimTest, public testing::WithParamInterface<size_t> {};

TEST_P(LongPathTest, PicturesOpenWhateverThePathLength)
{
    MakeProject(kProjectText);
    const std::string shortPlace = folder + "/project";
    DeepFolder deep(folder, GetParam());
    ASSERT_GE(deep.path().size(), GetParam() - 100);
    ASSERT_TRUE(deep.MoveIn(shortPlace, "project"));
    const std::string longProject = deep.path() + "/project/P.mcp";
    SetVariable("ENGSIM_PROJECTS", longProject.c_str());
    project = longProject;

    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(Objects("Boiler.PDL"), (std::vector<std::string>{"Pump1", "Ventil_\xE4", "Empty"}));
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
    SetLink("Boiler.PDL", "Pump1", "Speed", {1, 4, "Long/Way"});
    ApiErrorRecord err{};
    const char* p = longProject.c_str();
    EXPECT_TRUE(api->PDLCSSave(p, "Boiler.PDL", &err)) << err.text;
    EXPECT_TRUE(api->PDLCSSaveAs(p, "Boiler.PDL", "Copy.PDL", &err)) << err.text;
    Open("Copy.PDL");
    EXPECT_EQ(GetLink("Copy.PDL", "Pump1", "Speed"), (Link{1, 4, "Long/Way"}));
    EXPECT_TRUE(Failed(api->PDLCSOpenEx(p, "Missing.PDL", 0, &err), err, ENGSIM_E_NOT_FOUND, "no such picture file"));
    EXPECT_TRUE(api->PDLCSClose(p, "Copy.PDL", &err)) << err.text;
    EXPECT_TRUE(api->PDLCSClose(p, "Boiler.PDL", &err)) << err.text;

    ASSERT_TRUE(deep.MoveOut("project", shortPlace));
    project = shortPlace + "/P.mcp";
    const std::string dumped = Dump();
    EXPECT_NE(dumped.find("property \"Speed\" type 1 cycle 4 tag \"Long/Way\""), std::string::npos);
    EXPECT_NE(dumped.find("picture \"Copy.PDL\""), std::string::npos);
}

// Beyond SQLite's limit of about 500 bytes, and beyond the system's PATH_MAX.
INSTANTIATE_TEST_SUITE_P(Lengths, LongPathTest, testing::Values(600, 5000));

}  // namespace
}  // namespace engsim_test

#endif
