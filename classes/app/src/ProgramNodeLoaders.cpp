#include "kvapp/ProgramNodeLoaders.h"

#include "kvapp/GXWebView.h"

#include "groundfloor/GXEnhancedTableView.h"
#include "groundfloor/GXFrameworkLoaders.h"
#include "gxext/loaders/GXLabelTTFLoader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxext/loaders/GXScrollViewLoaders.h"

namespace kvapp {

void registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary* library)
{
    gx::extension::registerFrameworkNodeLoaders(library);
    library->registerGXNodeLoader("GXEnhancedLabelTTF", gx::extension::GXEnhancedLabelTTFLoader::create());
    library->registerGXNodeLoader("GXWebView", gx::extension::GXWebViewLoader::create());
    library->registerGXNodeLoader("GXYoutubeView", gx::extension::GXYoutubeViewLoader::create());
    library->registerGXNodeLoader("GXTableView", gx::extension::GXTableViewLoader::create());
    library->registerGXNodeLoader("GXEnhancedTableView", gx::extension::GXEnhancedTableViewLoader::create());
    library->registerGXNodeLoader("VRNMLView", gx::extension::VRNMLViewLoader::create());
}

} // namespace kvapp
