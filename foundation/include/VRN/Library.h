#pragma once
// Library objects: one per library of the program (foundation, engine layer,
// data model, game). Each is loaded once, on first use: its dependencies
// first, then its classes are registered. A library also reads the resource
// files of its bundle, "<resource root>/<name>.bundle/".
#include <functional>
#include <memory>
#include <string>

namespace VRN {

class Data;

class LibraryBase {
public:
    // Consulted before the bundle; nothing installs one by default.
    using ResourceProvider =
        std::function<std::shared_ptr<Data>(const std::string& libraryName, const std::string& resourceName)>;

    explicit LibraryBase(const std::string& name);
    virtual ~LibraryBase();
    LibraryBase(const LibraryBase&) = delete;
    LibraryBase& operator=(const LibraryBase&) = delete;

    // Runs loadDependencies, registerClasses and finishLoading, in that order.
    void load();

    const std::string& getName() const { return _name; }
    // The bundle folder ending in "/"; empty for a library without a name.
    const std::string& getBundlePath() const { return *_bundlePath; }

    // The path of the file in the bundle, or "" when there is no such file.
    std::string getResourcePath(const std::string& fileName) const;
    // The bytes of the named resource, or null.
    std::shared_ptr<Data> loadResource(const std::string& fileName) const;

    static void setResourceProvider(ResourceProvider provider);

    // Folder that holds the bundles. By default the "resources" folder beside
    // the executable's folder ("<exe dir>/../resources") when it exists, else
    // the current directory. Set it (e.g. from a --resources option) before
    // the first library is obtained: bundle paths are fixed at construction.
    static void setResourceRoot(const std::string& folder);
    static std::string getResourceRoot();

protected:
    virtual void loadDependencies() {}
    virtual void registerClasses() {}
    virtual void finishLoading() {}

private:
    std::string _name;
    std::unique_ptr<std::string> _bundlePath;
};

// Gives each library class its one instance and its once-only load.
// A library class derives from Library<Itself> and declares a default
// constructor passing its name (friend Library<Itself> when it is private).
template <class T>
class Library : public LibraryBase {
public:
    // The first call constructs and loads the library. The loaded flag is set
    // before loading, so a dependency cycle cannot load a library twice.
    // Make the first call on the main thread: only construction is guarded.
    static T& getInstance()
    {
        static T instance;
        if (!_loaded) {
            _loaded = true;
            instance.load();
        }
        return instance;
    }

protected:
    using LibraryBase::LibraryBase;

private:
    static bool _loaded;
};

template <class T>
bool Library<T>::_loaded = false;

// The foundation library, "VRNFoundation": registers the foundation's own
// classes.
class VRNFoundationLib : public Library<VRNFoundationLib> {
public:
    VRNFoundationLib();

protected:
    void registerClasses() override;
};

} // namespace VRN
