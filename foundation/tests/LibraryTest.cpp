/*
 * Exercises libraries that are created on the first getInstance() and kept for the rest of the
 * process. Small fixture libraries depend on each other and append to one shared step list, which
 * shows the order of loading. Other tests look up resources in a scratch bundle, through a
 * provider callback and in the working directory. The resource root, the provider and the working
 * directory are process-wide, so a test that changes one puts it back.
 */
#include "VRN/Data.h"
#include "VRN/Library.h"
#include "VRN/VRNObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string>& steps()
{
    static std::vector<std::string> log;
    return log;
}

class BaseLib : public VRN::Library<BaseLib> {
public:
    BaseLib() : Library<BaseLib>("TestBase") {}

protected:
    void registerClasses() override { steps().push_back("base"); }
};

class MiddleLib : public VRN::Library<MiddleLib> {
public:
    MiddleLib() : Library<MiddleLib>("TestMiddle") {}

protected:
    void loadDependencies() override { BaseLib::getInstance(); }
    void registerClasses() override { steps().push_back("middle"); }
    // Runs after registerClasses() of the same library, and before the library that asked for this
    // one registers its own classes.
    void finishLoading() override { steps().push_back("middle done"); }
};

class TopLib : public VRN::Library<TopLib> {
public:
    TopLib() : Library<TopLib>("TestTop") {}

protected:
    void loadDependencies() override { MiddleLib::getInstance(); }
    void registerClasses() override { steps().push_back("top"); }
};

// Also depends on the base, obtained after the others.
class SideLib : public VRN::Library<SideLib> {
public:
    SideLib() : Library<SideLib>("") {}

protected:
    void loadDependencies() override { BaseLib::getInstance(); }
    void registerClasses() override { steps().push_back("side"); }
};

TEST(Library, DependenciesLoadFirstAndOnce)
{
    // Clearing the list does not unload anything: the expected steps need these libraries to be
    // obtained here for the first time in the process.
    steps().clear();
    TopLib& top = TopLib::getInstance();
    EXPECT_EQ(steps(), (std::vector<std::string>{"base", "middle", "middle done", "top"}));
    EXPECT_EQ(&TopLib::getInstance(), &top);
    SideLib::getInstance();
    MiddleLib::getInstance();
    // SideLib adds only "side" because its base is already loaded, and asking for MiddleLib again
    // adds nothing.
    EXPECT_EQ(steps(), (std::vector<std::string>{"base", "middle", "middle done", "top", "side"}));
}

class ResourceLib : public VRN::Library<ResourceLib> {
public:
    ResourceLib() : Library<ResourceLib>("TestResources") {}
};

struct ScratchRoot {
    std::string path;
    ScratchRoot()
    {
        // mkdtemp writes the chosen name over the X characters, so the template must be a writable
        // array and not a literal.
        char tmpl[] = "/tmp/kvlib.XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~ScratchRoot() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(Library, ReadsResourcesFromItsBundle)
{
    ScratchRoot root;
    const std::string previous = VRN::LibraryBase::getResourceRoot();
    // The root has to be set before the first getInstance(): the library keeps the bundle path it
    // finds then, which is why the lookups below still work after the root is restored.
    VRN::LibraryBase::setResourceRoot(root.path);
    std::system(("mkdir -p '" + root.path + "/TestResources.bundle'").c_str());
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before the library reads it.
    std::ofstream(root.path + "/TestResources.bundle/hello.txt") << "hi there";

    ResourceLib& lib = ResourceLib::getInstance();
    VRN::LibraryBase::setResourceRoot(previous);

    EXPECT_EQ(lib.getBundlePath(), root.path + "/TestResources.bundle/");
    EXPECT_EQ(lib.getResourcePath("hello.txt"), root.path + "/TestResources.bundle/hello.txt");
    auto data = lib.loadResource("hello.txt");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->toString(), "hi there");

    // A missing resource gives an empty path and null data, not an exception.
    EXPECT_EQ(lib.getResourcePath("missing.txt"), "");
    EXPECT_FALSE(lib.loadResource("missing.txt"));
}

TEST(Library, ProviderIsAskedBeforeTheBundle)
{
    ResourceLib& lib = ResourceLib::getInstance();
    std::string askedLib, askedName;
    VRN::LibraryBase::setResourceProvider([&](const std::string& l, const std::string& n) {
        askedLib = l;
        askedName = n;
        return n == "virtual.txt" ? std::make_shared<VRN::Data>("v", 1) : nullptr;
    });
    auto data = lib.loadResource("virtual.txt");
    auto none = lib.loadResource("nothing.txt");
    // The provider holds references to locals of this test, so it is removed before the first
    // assertion that could return early.
    VRN::LibraryBase::setResourceProvider(nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->toString(), "v");
    EXPECT_EQ(askedLib, "TestResources");
    EXPECT_FALSE(none);
}

TEST(Library, EmptyNameResolvesAgainstTheWorkingDirectory)
{
    ScratchRoot dir;
    char cwd[4096];
    // The old working directory is kept and restored before the other checks, since an early
    // return would leave later tests in a deleted folder.
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    std::ofstream("local.txt") << "x";
    SideLib& lib = SideLib::getInstance();
    const std::string path = lib.getResourcePath("local.txt");
    auto data = lib.loadResource("local.txt");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(lib.getBundlePath(), "");
    // With an empty library name the bundle path is empty too, so the path is the bare file name,
    // resolved against the working directory at the time of the lookup.
    EXPECT_EQ(path, "local.txt");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->toString(), "x");
}

TEST(Library, FoundationLibraryRegistersItsBases)
{
    VRN::VRNFoundationLib& lib = VRN::VRNFoundationLib::getInstance();
    EXPECT_EQ(lib.getName(), "VRNFoundation");
    for (const char* name : {"VRN::DynObject", "VRN::ExpansionPack", "Achievement"}) {
        const VRN::DynObjectClass* record = VRN::DynObjectClass::findByName(name);
        // Must be an ASSERT, because the next line dereferences the record.
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->createInstance(), nullptr) << name;  // abstract
    }
}

} // namespace
