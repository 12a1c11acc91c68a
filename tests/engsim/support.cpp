/*
 * Gives each test a fresh temporary folder and loaded libraries, and wraps the API calls in
 * helpers that record a failure when a call does not succeed. SetUp creates the folder and loads
 * the libraries; MakeProject then writes the project and sets the paths that the other helpers
 * pass on. A test therefore calls MakeProject first, then Connect, then Open. Calls meant to fail
 * go straight to the API, and Failed judges their result. The ENGSIM_* variables belong to the
 * whole process, so they are cleared both before and after a test.
 */
#include "tests/engsim/support.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif
#include <stdlib.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engsim/tool/project_text.h"

namespace engsim_test {

// A raw string, so an escape such as \xE4 reaches LoadProjectText as four characters. Tests rely
// on these values: Speed of Pump1 is type 1, cycle 2, and Boiler.PDL has three objects.
const char kProjectText[] = R"(project "P.mcp"

folder "Old.PDL"

picture "Boiler.PDL"
  object "Pump1"
    property "Speed" type 1 cycle 2 tag "Boiler/Speed"
    property "Color" type 3 cycle 5
    property "Text" value "Hello"
  object "Ventil_\xE4"
    property "Zustand" type 2 cycle 255 tag "Ventil/Zust\xC3\xA4nde"
  object "Empty"

file "Broken.PDL" "this is no picture\x0A"

picture "Empty.PDL"

file "notes.txt" "notes"
)";

// Binary mode keeps line ends as they are, so results can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string NativePath(std::string path)
{
#ifdef _WIN32
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

std::string ProgramFolder()
{
    char path[4096];
    DWORD size = GetModuleFileNameA(nullptr, path, sizeof path);
    // Built from the returned length, so the result does not depend on a terminating NUL.
    return std::filesystem::path(std::string(path, size)).parent_path().string();
}

bool IsLoaded(const std::string& library)
{
#ifdef _WIN32
    return GetModuleHandleA(NativePath(library).c_str()) != nullptr;
#else
    // RTLD_NOLOAD finds the library only if it is already loaded, but success adds a reference.
    // Without the dlclose the probe itself would keep the library in memory.
    void* probe = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (probe) dlclose(probe);
    return probe != nullptr;
#endif
}

void RemoveFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // The folder's own rights come first, since the walk below has to read it.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    std::error_code error;
    // A subfolder is made accessible before the increment enters it. Failed permission changes go
    // to a separate error code, so they do not end the walk.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

Api::Api(const std::string& dmclientFile, const std::string& pdlcsapiFile) : Client(dmclientFile, pdlcsapiFile)
{
    // A library without some of the names is for the test to judge.
    EXPECT_NE(dmclient, nullptr) << error;
    EXPECT_NE(pdlcsapi, nullptr) << error;
}

Api::~Api()
{
    // Cleared first, so that a value left by the test does not reach the cleanup calls below.
    ClearVariable("ENGSIM_FAIL");
    ApiErrorRecord err{};
    // A test may have connected several times, so each call is repeated until it returns 0. The
    // pointers are checked because a library may lack the name.
    if (PDLCSDelOleAppPtr)
        while (PDLCSDelOleAppPtr(0)) {}
    if (DMDisConnectA)
        while (DMDisConnectA(&err)) {}
}

int32_t ENGSIM_CALL AddName(const char* name, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(name);
    return 1;
}

::testing::AssertionResult Failed(int32_t result, const ApiErrorRecord& err, uint32_t e1, const std::string& part)
{
    // Bounded by the array, so a text without a NUL is reported and not read past its end.
    size_t size = strnlen(err.text, sizeof err.text);
    if (result != 0) return ::testing::AssertionFailure() << "the call succeeded";
    if (size == sizeof err.text) return ::testing::AssertionFailure() << "the error text has no NUL";
    std::string text(err.text, size);
    if (err.E1 != e1 || text.find(part) == std::string::npos)
        return ::testing::AssertionFailure() << "E1=0x" << std::hex << err.E1 << " (expected 0x" << e1 << "), text \""
                                             << text << "\" (expected to contain \"" << part << "\")";
    return ::testing::AssertionSuccess();
}

std::ostream& operator<<(std::ostream& out, const Link& link)
{
    return out << "{" << link.type << ", " << link.cycle << ", \"" << link.tag << "\"}";
}

LinkRecord MakeLinkRecord(const Link& link)
{
    LinkRecord record{};
    record.LinkType = link.type;
    record.UpdateCycle = link.cycle;
    // copy adds no NUL. The zeroed record and the limit of one less than the array keep the name
    // terminated; a longer tag is cut.
    link.tag.copy(record.TagName, sizeof record.TagName - 1);
    return record;
}

void EngsimTest::SetUp()
{
    namespace fs = std::filesystem;
    std::random_device random;
    fs::path temp;
    // create_directory returns false for a folder that already exists, so a taken name leads to
    // another try.
    do temp = fs::temp_directory_path() / ("engsim_test_" + std::to_string(random()));
    while (!fs::create_directory(temp));
    // The second copy is what TearDown removes, even if a test changes folder.
    temp_ = folder = NativePath(temp.string());
    for (const char* name : {"ENGSIM_PROJECTS", "ENGSIM_TRACE", "ENGSIM_FAIL", "ENGSIM_BUSY_MS"}) ClearVariable(name);
    api = std::make_unique<Api>();
}

void EngsimTest::TearDown()
{
    // The libraries go before the folder, because Windows does not delete files that are still
    // held open.
    api.reset();
    for (const char* name : {"ENGSIM_PROJECTS", "ENGSIM_TRACE", "ENGSIM_FAIL", "ENGSIM_BUSY_MS"}) ClearVariable(name);
    RemoveFolder(temp_);
}

void EngsimTest::MakeProject(const std::string& text)
{
    std::string error;
    // The assertion leaves only this helper, with the paths unset. The text must name its project
    // "P.mcp", since that path is fixed below.
    ASSERT_TRUE(engsim::LoadProjectText(text, folder + "/project", &error)) << error;
    project = NativePath(folder + "/project/P.mcp");
    pictures = NativePath(folder + "/project/GraCS");
    SetVariable("ENGSIM_PROJECTS", project);
}

void EngsimTest::Connect()
{
    ApiErrorRecord err{};
    ASSERT_TRUE(api->DMConnectA("c:\\", 0, nullptr, &err)) << err.text;
    ASSERT_TRUE(api->PDLCSGetOleAppPtr(0, &err)) << err.text;
}

void EngsimTest::Open(const char* picture)
{
    ApiErrorRecord err{};
    ASSERT_TRUE(api->PDLCSOpenEx(project.c_str(), picture, 0, &err)) << err.text;
}

std::vector<std::string> EngsimTest::Objects(const char* picture)
{
    std::vector<std::string> names;
    ApiErrorRecord err{};
    EXPECT_TRUE(api->PDLCSEnumObjList(project.c_str(), picture, AddName, &names, &err)) << err.text;
    return names;
}

std::vector<std::string> EngsimTest::Properties(const char* picture, const char* object)
{
    std::vector<std::string> names;
    ApiErrorRecord err{};
    EXPECT_TRUE(api->PDLCSEnumPropertyEx(project.c_str(), picture, object, AddName, &names, 1, &err)) << err.text;
    return names;
}

Link EngsimTest::GetLink(const char* picture, const char* object, const char* property)
{
    LinkRecord record{};
    ApiErrorRecord err{};
    EXPECT_TRUE(api->PDLCSGetLink(project.c_str(), picture, object, property, &record, &err)) << err.text;
    return {record.LinkType, record.UpdateCycle, record.TagName};
}

void EngsimTest::SetLink(const char* picture, const char* object, const char* property, const Link& link)
{
    LinkRecord record = MakeLinkRecord(link);
    ApiErrorRecord err{};
    EXPECT_TRUE(api->PDLCSSetLink(project.c_str(), picture, object, property, &record, &err)) << err.text;
}

std::string EngsimTest::Dump() const
{
    return engsim::DumpProject(project);
}

}  // namespace engsim_test
