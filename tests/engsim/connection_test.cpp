// dmclient.dll, the application pointer, and how the two libraries are loaded.
#include <filesystem>

#include "engsim/src/platform.h"
#include "tests/engsim/support.h"

namespace engsim_test {
namespace {

// Collects the names through AddName, which gets `&names` as its user value, and leaves the call's
// own count with the caller, so that a test can compare the two. A failed call is reported here
// but does not stop the test.
std::vector<std::string> OpenedProjects(Api& api, uint32_t* count)
{
    std::vector<std::string> names;
    ApiErrorRecord err{};
    EXPECT_TRUE(api.DMEnumOpenedProjectsA(count, AddName, &names, &err)) << err.text;
    return names;
}

TEST_F(EngsimTest, EnumeratesTheProjectsNamedInEngsimProjects)
{
    // The list is split at ";" on Windows and at ":" elsewhere. Empty entries are skipped:
    // "::/a/A.mcp::" yields one project, not five entries.
    struct Case {
        const char* value;
        std::vector<std::string> projects;
    } cases[] = {
#ifdef _WIN32
        {"C:\\Projects\\Plant\\Plant.mcp;\\\\server\\share\\B\\B.mcp",
         {"C:\\Projects\\Plant\\Plant.mcp", "\\\\server\\share\\B\\B.mcp"}},
        {";;C:\\a\\A.mcp;;", {"C:\\a\\A.mcp"}},
        {"C:\\a\\Projekt_\xE4.mcp", {"C:\\a\\Projekt_\xE4.mcp"}},
        {";", {}},  // an empty value is no value on Windows
#else
        {"/a/A.mcp:/b/B.mcp", {"/a/A.mcp", "/b/B.mcp"}},
        {"::/a/A.mcp::", {"/a/A.mcp"}},
        {"/a/Projekt_\xE4.mcp", {"/a/Projekt_\xE4.mcp"}},
        {"", {}},
#endif
    };
    ApiErrorRecord err{};
    ASSERT_TRUE(api->DMConnectA("c:\\", 0, nullptr, &err));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The connection was made before the first value was set, so the enumeration has to follow
        // the variable as it stands at each call, not as it was on connecting.
        SetVariable("ENGSIM_PROJECTS", c.value);
        // Starts at a wrong number, so that the cases without projects show the count being set to
        // 0 and not merely left alone.
        uint32_t count = 99;
        EXPECT_EQ(OpenedProjects(*api, &count), c.projects);
        EXPECT_EQ(count, c.projects.size());
    }
}

// What must travel together: the two .dll files; the demo project is found beside them.
TEST_F(EngsimTest, CopiedLibrariesWorkAndOpenTheDemoProjectBesideThem)
{
    std::string libraries = folder + "/lib";
    std::filesystem::create_directory(libraries);
    for (const char* file : {"dmclient.dll", "pdlcsapi.dll"})
        std::filesystem::copy_file(kBinDir + "/" + file, libraries + "/" + file);
    api = std::make_unique<Api>(libraries);
    ApiErrorRecord err{};
    ASSERT_TRUE(api->DMConnectA("c:\\", 0, nullptr, &err));
    uint32_t count = 0;
    // No project has been made in this test yet, so the demo project is the only one listed, at a
    // path below the copied libraries and not below kBinDir.
    EXPECT_EQ(OpenedProjects(*api, &count), std::vector<std::string>{NativePath(libraries + "/demo/Demo.mcp")});

    MakeProject(kProjectText);
    ASSERT_TRUE(api->PDLCSGetOleAppPtr(0, &err)) << err.text;
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
}

// Takes the preconditions away one at a time: first no connection, then no application pointer,
// then the project gone from the list, then the connection lost, and last the pictures closed.
TEST_F(EngsimTest, CallsNeedAConnectionAnApplicationPointerAndAnOpenProject)
{
    MakeProject(kProjectText);
    ApiErrorRecord err{};
    uint32_t count = 0;
    std::vector<std::string> names;
    EXPECT_TRUE(Failed(api->DMEnumOpenedProjectsA(&count, AddName, &names, &err), err, ENGSIM_E_STATE,
                       "DMEnumOpenedProjectsA: not connected"));
    err = {};
    EXPECT_TRUE(Failed(api->DMDisConnectA(&err), err, ENGSIM_E_STATE, "not connected"));
    err = {};
    EXPECT_TRUE(Failed(api->PDLCSGetOleAppPtr(0, &err), err, ENGSIM_E_STATE, "not connected"));
    // This call has no error record, so its return value is the only sign of the refusal.
    EXPECT_EQ(api->PDLCSDelOleAppPtr(0), 0);

    ASSERT_TRUE(api->DMConnectA("c:\\", 0, nullptr, &err));
    err = {};
    EXPECT_TRUE(Failed(api->PDLCSOpenEx(project.c_str(), "Boiler.PDL", 0, &err), err, ENGSIM_E_STATE,
                       "no application pointer"));
    ASSERT_TRUE(api->PDLCSGetOleAppPtr(0, &err));
    Open("Boiler.PDL");

    LinkRecord link{};
    // Takes the project off the list while its picture is open. Each call checks the project anew,
    // yet the picture is not closed: once the variable is back, the link reads without another
    // Open.
    SetVariable("ENGSIM_PROJECTS", "/elsewhere/Other.mcp");
    err = {};
    EXPECT_TRUE(Failed(api->PDLCSGetLink(project.c_str(), "Boiler.PDL", "Pump1", "Speed", &link, &err), err,
                       ENGSIM_E_STATE, "is not open"));
    SetVariable("ENGSIM_PROJECTS", project);
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 2);

    ASSERT_TRUE(api->DMDisConnectA(&err));
    err = {};
    EXPECT_TRUE(Failed(api->PDLCSGetLink(project.c_str(), "Boiler.PDL", "Pump1", "Speed", &link, &err), err,
                       ENGSIM_E_STATE, "not connected"));
    ASSERT_TRUE(api->DMConnectA("c:\\", 0, nullptr, &err));
    // Neither a new application pointer nor a new Open is needed here: disconnecting only suspends
    // the calls, and the open picture outlasts it.
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed").cycle, 2);

    // Giving back the application pointer closes the pictures.
    ASSERT_TRUE(api->PDLCSDelOleAppPtr(0));
    // The pointer is fetched again so that the refusal below can only come from the closed
    // picture, not from a missing pointer.
    ASSERT_TRUE(api->PDLCSGetOleAppPtr(0, &err));
    err = {};
    EXPECT_TRUE(Failed(api->PDLCSGetLink(project.c_str(), "Boiler.PDL", "Pump1", "Speed", &link, &err), err,
                       ENGSIM_E_STATE, "the picture is not open"));
}

TEST_F(EngsimTest, LibrariesUnloadAndStartAfreshWhenLoadedAgain)
{
    MakeProject(kProjectText);
    // Lets go of the fixture's own libraries first. While they were held, the two files would stay
    // loaded and the checks after the block could not pass.
    api.reset();
    std::string dmclient = kBinDir + "/dmclient.dll", pdlcsapi = kBinDir + "/pdlcsapi.dll";
    {
        Api loaded;
        ApiErrorRecord err{};
        ASSERT_TRUE(loaded.DMConnectA("c:\\", 0, nullptr, &err));
        ASSERT_TRUE(loaded.PDLCSGetOleAppPtr(0, &err));
        ASSERT_TRUE(loaded.PDLCSDelOleAppPtr(0));
        engsim::platform::Release(loaded.dmclient);  // left connected
        engsim::platform::Release(loaded.pdlcsapi);
        // The libraries are already released, so neither the handles nor these two functions may
        // be used again when `loaded` goes out of scope.
        loaded.dmclient = loaded.pdlcsapi = nullptr;
        loaded.PDLCSDelOleAppPtr = nullptr;
        loaded.DMDisConnectA = nullptr;
    }
    EXPECT_FALSE(IsLoaded(dmclient));
    EXPECT_FALSE(IsLoaded(pdlcsapi));

    // pdlcsapi.dll alone: no connection to be had.
    std::string error;
    void* alone = engsim::platform::LoadLibraryFile(pdlcsapi, &error);
    ASSERT_NE(alone, nullptr) << error;
    auto getOleAppPtr = reinterpret_cast<PFN_PDLCSGetOleAppPtr>(
        reinterpret_cast<void (*)()>(engsim::platform::Symbol(alone, "PDLCSGetOleAppPtr")));
    ApiErrorRecord err{};
    // pdlcsapi.dll loads without dmclient.dll and notices its absence only when a call needs the
    // connection, so the failure is an ordinary error record and not a failed load.
    EXPECT_TRUE(Failed(getOleAppPtr(0, &err), err, ENGSIM_E_STATE, "dmclient.dll is not loaded"));
    engsim::platform::Release(alone);

    api = std::make_unique<Api>();
    err = {};
    uint32_t count = 0;
    std::vector<std::string> names;
    // The first dmclient.dll was released while connected. The freshly loaded one must not
    // remember that.
    EXPECT_TRUE(
        Failed(api->DMEnumOpenedProjectsA(&count, AddName, &names, &err), err, ENGSIM_E_STATE, "not connected"));
}

TEST_F(EngsimTest, VariantWithoutSaveAsUsesTheLoadedDmclient)
{
    MakeProject(kProjectText);
    api = std::make_unique<Api>(kBinDir + "/dmclient.dll", kBinDir + "/nosaveas/pdlcsapi.dll");
    // Makes sure that this really is the variant: the symbol is absent, while the other calls,
    // such as PDLCSSetLink, are still found.
    EXPECT_EQ(engsim::platform::Symbol(api->pdlcsapi, "PDLCSSaveAs"), nullptr);
    EXPECT_NE(api->PDLCSSetLink, nullptr);
    Connect();
    Open("Boiler.PDL");
    EXPECT_EQ(GetLink("Boiler.PDL", "Pump1", "Speed"), (Link{1, 2, "Boiler/Speed"}));
}

}  // namespace
}  // namespace engsim_test
