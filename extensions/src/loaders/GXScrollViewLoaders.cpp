#include "gxext/loaders/GXScrollViewLoaders.h"

#include "gxext/focus/FocusableObject.h"
#include "gxext/scroll/GXScrollView.h"
#include "gxext/scroll/GXTableView.h"

namespace gx {
namespace extension {

GXScrollViewLoader* GXScrollViewLoader::create()
{
    auto* loader = new GXScrollViewLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXScrollViewLoader::createGXNode(GXNode*, GXBReader*) { return GXScrollView::create(); }

void GXScrollViewLoader::onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                                              GXBReader* reader)
{
    if (name == "contentSize")
        static_cast<GXScrollView*>(node)->setViewSize(value, true);
    else
        GXNodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

void GXScrollViewLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                               GXBReader* reader)
{
    auto* view = static_cast<GXScrollView*>(node);
    if (name == "scale")
        view->setScale(value);
    else if (name == "horizontalScrollBarMargin")
        view->setHorizontalScrollBarMargin(value);
    else if (name == "verticalScrollBarMargin")
        view->setVerticalScrollBarMargin(value);
    else if (name == "wheelSpeedFactor")
        view->setWheelScrollSpeed(value);
    else
        GXNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void GXScrollViewLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                                 GXBReader* reader)
{
    if (!FocusableObject::parseFirstFocusOrderProperty(node, name, value))
        GXNodeLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
}

void GXScrollViewLoader::onHandlePropTypeIntegerLabeled(GXNode* node, GXNode* parent, const std::string& name,
                                                        int value, GXBReader* reader)
{
    if (name == "direction")
        static_cast<GXScrollView*>(node)->setDirection(value);
    else
        GXNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
}

void GXScrollViewLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                               GXBReader* reader)
{
    auto* view = static_cast<GXScrollView*>(node);
    if (name == "clipsToBounds")
        view->setClippingToBounds(value);
    else if (name == "bounces")
        view->setBounceable(value);
    else if (name == "delaysContentTouches")
        view->setDelayContentTouches(value);
    else
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXScrollViewLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                const std::string& value, GXBReader* reader)
{
    if (name == "scrollBarsFlags")
        static_cast<GXScrollView*>(node)->setScrollBarFlags(value);
    else if (!FocusableObject::parseFocusTypeProperty(node, name, value))
        GXNodeLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

void GXScrollViewLoader::onHandlePropTypeGXBFile(GXNode* node, GXNode* parent, const std::string& name, GXNode* value,
                                                 GXBReader* reader)
{
    if (name != "container") {
        GXNodeLoader::onHandlePropTypeGXBFile(node, parent, name, value, reader);
        return;
    }
    if (!value)
        return;
    auto* view = static_cast<GXScrollView*>(node);
    view->setContainer(value);
    view->updateInset();
}

GXTableViewLoader* GXTableViewLoader::create()
{
    auto* loader = new GXTableViewLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXTableViewLoader::createGXNode(GXNode*, GXBReader*)
{
    auto* table = new GXTableView();
    if (!table->initWithViewSize(GXSize(200, 200), nullptr)) {
        table->release();
        return nullptr;
    }
    table->autorelease();
    return table;
}

void registerScrollViewNodeLoaders(GXNodeLoaderLibrary* library)
{
    library->registerGXNodeLoader("GXScrollView", GXScrollViewLoader::create());
}

} // namespace extension
} // namespace gx
