/*
 * Creates table view and VRNMLView nodes for their loaders, releasing a node whose init fails and
 * returning nullptr, or else handing it to the autorelease pool.
 */
#include "groundfloor/GXEnhancedTableView.h"

namespace gx {
namespace extension {

GXEnhancedTableViewLoader* GXEnhancedTableViewLoader::create()
{
    auto* loader = new GXEnhancedTableViewLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXEnhancedTableViewLoader::createGXNode(GXNode*, GXBReader*)
{
    auto* table = new GXEnhancedTableView();
    // The parent and reader aren't consulted, so a table starts at 200 by 200 and gets any other
    // size later.
    if (!table->initWithViewSize(GXSize(200, 200), nullptr)) {
        table->release();
        return nullptr;
    }
    table->autorelease();
    return table;
}

VRNMLView* VRNMLView::create()
{
    auto* view = new VRNMLView();
    if (!view->init()) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

VRNMLViewLoader* VRNMLViewLoader::create()
{
    auto* loader = new VRNMLViewLoader();
    loader->autorelease();
    return loader;
}

GXNode* VRNMLViewLoader::createGXNode(GXNode*, GXBReader*) { return VRNMLView::create(); }

} // namespace extension
} // namespace gx
