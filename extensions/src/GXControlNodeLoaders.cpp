#include "gxext/GXControlNodeLoaders.h"

#include "gxext/GXControlLoader.h"
#include "gxext/GXNodeLoader.h"
#include "gxext/GXScale9SpriteLoader.h"

namespace gx {
namespace extension {

void registerControlNodeLoaders(GXNodeLoaderLibrary* library)
{
    library->registerGXNodeLoader("GXScale9Sprite", GXScale9SpriteLoader::create());
    library->registerGXNodeLoader("GXControlButton", GXControlButtonLoader::create());
    library->registerGXNodeLoader("GXControlSlider", GXControlSliderLoader::create());
}

} // namespace extension
} // namespace gx
