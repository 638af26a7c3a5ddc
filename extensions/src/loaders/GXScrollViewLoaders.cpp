/*
 * Builds scroll views and table views from a layout and maps property names onto GXScrollView
 * setters. The handlers try their own names first, two of them then ask FocusableObject, and what
 * remains goes to GXNodeLoader. A container arrives as a nested layout file and replaces the empty
 * one the view was created with.
 */
#include "gxext/loaders/GXScrollViewLoaders.h"

#include "gxext/focus/FocusableObject.h"
#include "gxext/layout/GXBPropertySetters.h"
#include "gxext/scroll/GXScrollView.h"
#include "gxext/scroll/GXTableView.h"

namespace gx {
namespace extension {

GXScrollViewLoader* GXScrollViewLoader::create() { return gxKeepIfInitialised(new GXScrollViewLoader(), true); }

// The new view is 200 by 200 with an empty layer as its container, until the layout's own values
// are read.
GXNode* GXScrollViewLoader::createGXNode(GXNode*, GXBReader*) { return GXScrollView::create(); }

void GXScrollViewLoader::onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                                              GXBReader* reader)
{
    // In a layout, contentSize is the size of the visible window, not of the scrolled content;
    // true also recomputes the bounce limits and moves the container back into range.
    if (name == "contentSize")
        static_cast<GXScrollView*>(node)->setViewSize(value, true);
    else
        GXNodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

void GXScrollViewLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                               GXBReader* reader)
{
    // The table is built on the first call and shared by later ones. apply() returns false for a
    // name it does not hold, which sends the property to the base loader.
    static const GXBPropertySetters<GXScrollView, float> setters{
        {"scale", &GXScrollView::setScale},
        {"horizontalScrollBarMargin", &GXScrollView::setHorizontalScrollBarMargin},
        {"verticalScrollBarMargin", &GXScrollView::setVerticalScrollBarMargin},
        {"wheelSpeedFactor", &GXScrollView::setWheelScrollSpeed}};
    if (!setters.apply(node, name, value))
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
    static const GXBPropertySetters<GXScrollView, bool> setters{
        {"clipsToBounds", &GXScrollView::setClippingToBounds},
        {"bounces", &GXScrollView::setBounceable},
        {"delaysContentTouches", &GXScrollView::setDelayContentTouches}};
    if (!setters.apply(node, name, value))
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXScrollViewLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                const std::string& value, GXBReader* reader)
{
    // The string lists flag names separated by '|'; the result replaces the earlier flags rather
    // than adding to them.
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
    // setContainer(nullptr) would remove the children and leave the view without a container, so a
    // file that gave no node keeps the present one.
    if (!value)
        return;
    auto* view = static_cast<GXScrollView*>(node);
    view->setContainer(value);
    // The bounce limits depend on the container's size and scale, so they are worked out after it
    // has been set.
    view->updateInset();
}

GXTableViewLoader* GXTableViewLoader::create() { return gxKeepIfInitialised(new GXTableViewLoader(), true); }

GXNode* GXTableViewLoader::createGXNode(GXNode*, GXBReader*)
{
    auto* table = new GXTableView();
    // On failure the reference from new is still held here, so it is released before returning
    // null; on success autorelease() takes it over.
    if (!table->initWithViewSize(GXSize(200, 200), nullptr)) {
        table->release();
        return nullptr;
    }
    table->autorelease();
    return table;
}

} // namespace extension
} // namespace gx
