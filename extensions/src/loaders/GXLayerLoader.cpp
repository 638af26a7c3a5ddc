/*
 * Makes layers, colour layers, gradient layers and menus, and applies layout properties to plain
 * and gradient layers. Handlers compare the property name, call the matching setter and pass
 * unknown names up, from the gradient loader to GXLayerLoader and from there to GXNodeLoader. The
 * node is cast without a check, so createGXNode has to return the type that its loader's handlers
 * cast to.
 */
#include "gxext/loaders/GXLayerLoader.h"

#include "gxext/layout/GXBPropertySetters.h"

#include "gx/GXLayerColor.h"
#include "gx/GXMenu.h"

namespace gx {
namespace extension {

namespace {
// Copies the source and destination factors read from the layout into the type that setBlendFunc
// takes.
gxBlendFunc blend(const GXBBlendFunc& v) { return gxBlendFunc{v.source, v.destination}; }
} // namespace

GXLayerLoader* GXLayerLoader::create() { return gxKeepIfInitialised(new GXLayerLoader(), true); }
GXNode* GXLayerLoader::createGXNode(GXNode*, GXBReader*) { return GXLayer::create(); }

void GXLayerLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                          GXBReader* reader)
{
    auto* layer = static_cast<GXLayer*>(node);
    // Two spellings of the touch property do the same. The mouse and keyboard names are recognised
    // but set nothing, and they are kept from the base loader, which sees only names unknown here.
    if (name == "isTouchEnabled" || name == "touchEnabled")
        layer->setTouchEnabled(value);
    else if (name == "isAccelerometerEnabled")
        layer->setAccelerometerEnabled(value);
    else if (name != "isMouseEnabled" && name != "isKeyboardEnabled")
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

GXLayerColorLoader* GXLayerColorLoader::create() { return gxKeepIfInitialised(new GXLayerColorLoader(), true); }
GXNode* GXLayerColorLoader::createGXNode(GXNode*, GXBReader*) { return GXLayerColor::create(); }

GXLayerGradientLoader* GXLayerGradientLoader::create()
{
    return gxKeepIfInitialised(new GXLayerGradientLoader(), true);
}
GXNode* GXLayerGradientLoader::createGXNode(GXNode*, GXBReader*) { return GXLayerGradient::create(); }

void GXLayerGradientLoader::onHandlePropTypeColor3(GXNode* node, GXNode* parent, const std::string& name,
                                                   gxColor3B value, GXBReader* reader)
{
    // Built once, on the first call. apply returns false when the name matches neither entry, and
    // only then does the base loader see the property.
    static const GXBPropertySetters<GXLayerGradient, gxColor3B> setters{{"startColor", &GXLayerGradient::setStartColor},
                                                                        {"endColor", &GXLayerGradient::setEndColor}};
    if (!setters.apply(node, name, value))
        GXLayerLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void GXLayerGradientLoader::onHandlePropTypeByte(GXNode* node, GXNode* parent, const std::string& name,
                                                 unsigned char value, GXBReader* reader)
{
    // The value is an unsigned char, so opacities run from 0 to 255 and no range test is needed.
    static const GXBPropertySetters<GXLayerGradient, unsigned char> setters{
        {"startOpacity", &GXLayerGradient::setStartOpacity}, {"endOpacity", &GXLayerGradient::setEndOpacity}};
    if (!setters.apply(node, name, value))
        GXLayerLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void GXLayerGradientLoader::onHandlePropTypePoint(GXNode* node, GXNode* parent, const std::string& name, GXPoint value,
                                                  GXBReader* reader)
{
    if (name == "vector")
        static_cast<GXLayerGradient*>(node)->setVector(value);
    else
        GXLayerLoader::onHandlePropTypePoint(node, parent, name, value, reader);
}

void GXLayerGradientLoader::onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name,
                                                      GXBBlendFunc value, GXBReader* reader)
{
    if (name == "blendFunc")
        static_cast<GXLayerGradient*>(node)->setBlendFunc(blend(value));
    else
        GXLayerLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

GXMenuLoader* GXMenuLoader::create() { return gxKeepIfInitialised(new GXMenuLoader(), true); }
GXNode* GXMenuLoader::createGXNode(GXNode*, GXBReader*) { return GXMenu::create(); }

} // namespace extension
} // namespace gx
