/*
 * Fills a loader library with one new loader per node class name, so that nodes of those classes
 * can be built from a layout. The names used here also appear in the standard set of
 * GXNodeLoaderLibrary, and that library keeps the first loader registered under a name, so a call
 * on a library that already holds its defaults changes nothing in it.
 */
#include "gxext/loaders/GXControlNodeLoaders.h"

#include "gxext/loaders/GXControlLoader.h"
#include "gxext/loaders/GXLabelTTFLoader.h"
#include "gxext/loaders/GXLayerLoader.h"
#include "gxext/loaders/GXMenuItemImageLoader.h"
#include "gxext/loaders/GXSpriteLoader.h"
#include "gxext/layout/GXNodeLoader.h"
#include "gxext/loaders/GXScale9SpriteLoader.h"

namespace gx {
namespace extension {

// The library must not be null, as it is used without a check.
void registerControlNodeLoaders(GXNodeLoaderLibrary* library)
{
    library->registerGXNodeLoader("GXLayer", GXLayerLoader::create());
    library->registerGXNodeLoader("GXLayerColor", GXLayerColorLoader::create());
    library->registerGXNodeLoader("GXLayerGradient", GXLayerGradientLoader::create());
    library->registerGXNodeLoader("GXMenu", GXMenuLoader::create());
    library->registerGXNodeLoader("GXSprite", GXSpriteLoader::create());
    library->registerGXNodeLoader("GXLabelBMFont", GXLabelBMFontLoader::create());
    library->registerGXNodeLoader("GXLabelTTF", GXLabelTTFLoader::create());
    library->registerGXNodeLoader("GXMenuItemImage", GXMenuItemImageLoader::create());
    library->registerGXNodeLoader("GXParticleSystemQuad", GXParticleSystemQuadLoader::create());
    library->registerGXNodeLoader("GXScale9Sprite", GXScale9SpriteLoader::create());
    library->registerGXNodeLoader("GXControlButton", GXControlButtonLoader::create());
    library->registerGXNodeLoader("GXControlSlider", GXControlSliderLoader::create());
}

} // namespace extension
} // namespace gx
