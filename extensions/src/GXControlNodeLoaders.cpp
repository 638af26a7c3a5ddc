/*
 * Fills a node loader library with a newly created loader for each of twelve node classes, from
 * plain layers to control buttons and sliders. The class name is the key, so it must match the
 * name asked for at lookup exactly.
 */
#include "gxext/GXControlNodeLoaders.h"

#include "gxext/GXControlLoader.h"
#include "gxext/GXLabelTTFLoader.h"
#include "gxext/GXLayerLoader.h"
#include "gxext/GXMenuItemImageLoader.h"
#include "gxext/GXSpriteLoader.h"
#include "gxext/GXNodeLoader.h"
#include "gxext/GXScale9SpriteLoader.h"

namespace gx {
namespace extension {

// The pointer is used unchecked, so the caller must pass a live library. A further node class
// needs its own line here and the include of its loader.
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
