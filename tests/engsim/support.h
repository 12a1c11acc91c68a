// Shared by the stand-in's tests: a temporary folder per test, the two
// libraries loaded, a small project made from project text, and the few
// things that differ between the systems.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engsim/include/engsim_abi.h"
#include "engsim/include/engsim_errors.h"
#include "engsim/tool/client.h"
#include "tests/environment.h"
#include "win32/win32.h"

namespace engsim_test {

// The path with the system's own separators.
std::string NativePath(std::string path);
// The folder of the test program, where the libraries and the tool are built.
std::string ProgramFolder();
inline const std::string kBinDir = ProgramFolder();

bool IsLoaded(const std::string& library);
// Removes a folder with everything in it, read-only files too.
void RemoveFolder(const std::string& folder);

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// The sixteen entry points, loaded from dmclient.dll and pdlcsapi.dll.
struct Api : engsim::Client {
    Api(const std::string& dmclientFile, const std::string& pdlcsapiFile);
    explicit Api(const std::string& folder = kBinDir) : Api(folder + "/dmclient.dll", folder + "/pdlcsapi.dll") {}
    // Gives back what a test took, so that the next load starts afresh.
    ~Api();
};

// Collects enumerated names; the user value is the vector.
int32_t ENGSIM_CALL AddName(const char* name, void* user);

struct Link {
    int32_t type;
    int32_t cycle;
    std::string tag;
    bool operator==(const Link&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Link& link);
LinkRecord MakeLinkRecord(const Link& link);

// A test with its own folder, the variables ENGSIM_* cleared, and helpers
// that call the libraries and check that the call succeeded.
class EngsimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads project text into <folder>/project and opens it (ENGSIM_PROJECTS).
    void MakeProject(const std::string& text);
    void Connect();  // DMConnectA and PDLCSGetOleAppPtr
    void Open(const char* picture);
    std::vector<std::string> Objects(const char* picture);
    std::vector<std::string> Properties(const char* picture, const char* object);
    Link GetLink(const char* picture, const char* object, const char* property);
    void SetLink(const char* picture, const char* object, const char* property, const Link& link);
    std::string Dump() const;

    std::string folder;
    std::string project;   // the .mcp file
    std::string pictures;  // its GraCS folder
    std::unique_ptr<Api> api;

private:
    std::string temp_;
};

// A failed call: result 0, error class e1, a NUL-terminated text containing `part`.
::testing::AssertionResult Failed(int32_t result, const ApiErrorRecord& err, uint32_t e1, const std::string& part);

// The fixture most tests use. Objects and properties are stored in an order
// that is not the alphabetical one.
extern const char kProjectText[];

}  // namespace engsim_test
