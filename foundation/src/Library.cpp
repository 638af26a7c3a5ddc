/*
 * Loads the resources of named bundles and runs the loading steps of a library. A resource is
 * asked of an optional provider first and then looked for in the bundle's folder. That folder is
 * worked out in the constructor from a root shared by the process, so the root has to be set
 * before a library is built.
 */
#include "VRN/Library.h"

#include "VRN/Data.h"
#include "VRN/SystemUtils.h"
#include "VRN/VRNObject.h"

#include <climits>
#include <unistd.h>

namespace VRN {

namespace {

LibraryBase::ResourceProvider& provider()
{
    // A static inside the function exists from the first call, even one made while other globals
    // are being built.
    static LibraryBase::ResourceProvider instance;
    return instance;
}

std::string& configuredRoot()
{
    static std::string root;
    return root;
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string defaultRoot()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string exe(buffer, static_cast<size_t>(n));
        const auto slash = exe.rfind('/');
        if (slash != std::string::npos) {
            // For "/opt/app/bin/game" this is "/opt/app/bin/../resources".
            const std::string candidate = exe.substr(0, slash) + "/../resources";
            if (fileExists(candidate))
                return candidate;
        }
    }
    return currentDirectory();
}

} // namespace

LibraryBase::LibraryBase(const std::string& name) : _name(name), _bundlePath(std::make_unique<std::string>())
{
    // Root "/r" and name "Menu" give "/r/Menu.bundle/". Without a name the path stays empty, and
    // file names are used as they are given.
    if (!_name.empty())
        *_bundlePath = getResourceRoot() + "/" + _name + ".bundle/";
}

LibraryBase::~LibraryBase() = default;

void LibraryBase::load()
{
    // Dependencies go first, so what they register is there before this library's own classes.
    loadDependencies();
    registerClasses();
    finishLoading();
}

std::string LibraryBase::getResourcePath(const std::string& fileName) const
{
    const std::string path = *_bundlePath + fileName;
    return fileExists(path) ? path : std::string();
}

std::shared_ptr<Data> LibraryBase::loadResource(const std::string& fileName) const
{
    if (provider()) {
        // A null result from the provider is not final: the bundle's folder is tried next.
        if (auto data = provider()(_name, fileName))
            return data;
    }
    auto data = std::make_shared<Data>();
    const std::string path = getResourcePath(fileName);
    if (path.empty() || !data->readFile(path))
        return nullptr;
    return data;
}

void LibraryBase::setResourceProvider(ResourceProvider p) { provider() = std::move(p); }

void LibraryBase::setResourceRoot(const std::string& folder) { configuredRoot() = folder; }

std::string LibraryBase::getResourceRoot()
{
    // The default is kept once found, so a later change of the working directory does not move the
    // root. Setting an empty root makes it be worked out again.
    if (configuredRoot().empty())
        configuredRoot() = defaultRoot();
    return configuredRoot();
}

VRNFoundationLib::VRNFoundationLib() : Library<VRNFoundationLib>("VRNFoundation") {}

void VRNFoundationLib::registerClasses()
{
    // The pack and achievement bases are abstract: their records only make
    // the names known. A class that defines one of them should hand its own
    // record here instead.
    static const DynObjectClass expansionPack("VRN::ExpansionPack");
    static const DynObjectClass achievement("Achievement");
    DynObject::dynClass().registerClass();
    expansionPack.registerClass();
    achievement.registerClass();
}

} // namespace VRN
