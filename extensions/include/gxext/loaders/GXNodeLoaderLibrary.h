#pragma once
// The node loader library: class names to loaders, with the standard set
// (the base node, the sub-layout placeholder, the engine classes layouts use
// directly, the GUI controls and the scroll view) listed in one table, and
// the process-wide library that later layers extend at start-up.
//
// Contract:
// - The library keeps the first loader registered under a name, so later
//   registrations cannot replace the standard set.
// - registerDefaultGXNodeLoaders registers the standard set, then runs every
//   registration callback added so far, in the order they were added.
// - The shared library is made with the defaults on first use; after a purge
//   the next use makes a fresh one. Main thread only.
#include "gxext/layout/GXNodeLoader.h"

#include <functional>
#include <map>
#include <string>

namespace gx {
namespace extension {

class GXNodeLoaderLibrary : public GXNodeLoaderLookup {
public:
    using RegistrationCallback = std::function<void(GXNodeLoaderLibrary*)>;

    ~GXNodeLoaderLibrary() override;
    static GXNodeLoaderLibrary* create();

    void registerGXNodeLoader(const std::string& className, GXNodeLoader* loader);
    GXNodeLoader* getGXNodeLoader(const std::string& className) const override;
    void registerDefaultGXNodeLoaders();

    static GXNodeLoaderLibrary* sharedGXNodeLoaderLibrary();
    static void purgeSharedGXNodeLoaderLibrary();
    static void addRegistrationCallback(RegistrationCallback callback);

    // The upper layers install what the qualifiers test (settings, platform, focus engine).
    void setQualifierStateProvider(std::function<GXBQualifierState()> provider) { _qualifiers = std::move(provider); }
    GXBQualifierState getQualifierState() const override { return _qualifiers ? _qualifiers() : GXBQualifierState(); }

private:
    std::map<std::string, GXNodeLoader*> _loaders;
    std::function<GXBQualifierState()> _qualifiers;
};

} // namespace extension
} // namespace gx
