/*
 * Maps class names to the loaders that build nodes of those classes. The library retains each
 * loader it registers and releases it when destroyed; callers of the lookup get a borrowed
 * pointer, or null for an unknown name. A single shared library is built on first request, from
 * the standard table and then the registration callbacks. It lasts until it is purged, after which
 * the next request builds a new one.
 */
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gxext/loaders/GXControlLoader.h"
#include "gxext/loaders/GXLabelTTFLoader.h"
#include "gxext/loaders/GXLayerLoader.h"
#include "gxext/loaders/GXMenuItemImageLoader.h"
#include "gxext/loaders/GXScale9SpriteLoader.h"
#include "gxext/loaders/GXScrollViewLoaders.h"
#include "gxext/loaders/GXSpriteLoader.h"

#include <utility>
#include <vector>

namespace gx {
namespace extension {

namespace {
// Gives the create functions one common signature, since each returns its own loader type and
// could not be put in the table directly.
template <class Loader>
GXNodeLoader* make()
{
    return Loader::create();
}

// The standard set, in registration order.
const std::pair<const char*, GXNodeLoader* (*)()> kStandardLoaders[] = {
    {"GXScrollView", &make<GXScrollViewLoader>},
    {"GXNode", &make<GXNodeLoader>},
    {"GXBFile", &make<GXBFileLoader>},
    {"GXLayer", &make<GXLayerLoader>},
    {"GXLayerColor", &make<GXLayerColorLoader>},
    {"GXLayerGradient", &make<GXLayerGradientLoader>},
    {"GXMenu", &make<GXMenuLoader>},
    {"GXSprite", &make<GXSpriteLoader>},
    {"GXLabelBMFont", &make<GXLabelBMFontLoader>},
    {"GXLabelTTF", &make<GXLabelTTFLoader>},
    {"GXMenuItemImage", &make<GXMenuItemImageLoader>},
    {"GXParticleSystemQuad", &make<GXParticleSystemQuadLoader>},
    {"GXScale9Sprite", &make<GXScale9SpriteLoader>},
    {"GXControlButton", &make<GXControlButtonLoader>},
    {"GXControlSlider", &make<GXControlSliderLoader>},
};

GXNodeLoaderLibrary*& sharedLibrary()
{
    static GXNodeLoaderLibrary* library = nullptr;
    return library;
}

std::vector<GXNodeLoaderLibrary::RegistrationCallback>& registrationCallbacks()
{
    static std::vector<GXNodeLoaderLibrary::RegistrationCallback> callbacks;
    return callbacks;
}
} // namespace

GXNodeLoaderLibrary::~GXNodeLoaderLibrary()
{
    for (auto& [name, loader] : _loaders)
        loader->release();
}

GXNodeLoaderLibrary* GXNodeLoaderLibrary::create() { return gxKeepIfInitialised(new GXNodeLoaderLibrary(), true); }

void GXNodeLoaderLibrary::registerGXNodeLoader(const std::string& className, GXNodeLoader* loader)
{
    // The first loader registered under a name stays in use.
    if (!loader || _loaders.count(className))
        return;
    loader->retain();
    _loaders[className] = loader;
}

GXNodeLoader* GXNodeLoaderLibrary::getGXNodeLoader(const std::string& className) const
{
    auto it = _loaders.find(className);
    return it == _loaders.end() ? nullptr : it->second;
}

void GXNodeLoaderLibrary::registerDefaultGXNodeLoaders()
{
    for (const auto& [className, make] : kStandardLoaders)
        registerGXNodeLoader(className, make());
    // Callbacks come last, and the first loader under a name wins, so they can add names but not
    // replace standard ones.
    for (auto& callback : registrationCallbacks())
        callback(this);
}

GXNodeLoaderLibrary* GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary()
{
    GXNodeLoaderLibrary*& library = sharedLibrary();
    if (!library) {
        // The pointer is stored before the loaders are registered, so a callback that asks for the
        // shared library gets this one and does not start another.
        library = new GXNodeLoaderLibrary();
        library->registerDefaultGXNodeLoaders();
    }
    return library;
}

void GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary()
{
    GXNodeLoaderLibrary*& library = sharedLibrary();
    if (library)
        library->release();
    library = nullptr;
}

void GXNodeLoaderLibrary::addRegistrationCallback(RegistrationCallback callback)
{
    // A callback added once the shared library exists does not run on it unless
    // registerDefaultGXNodeLoaders is called again. The list survives a purge.
    registrationCallbacks().push_back(std::move(callback));
}

} // namespace extension
} // namespace gx
