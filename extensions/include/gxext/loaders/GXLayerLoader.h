/*
 * Sets up a loader hierarchy in which a property value enters at the most derived handler for its
 * type and moves towards GXNodeLoader while no level knows its name. The colour layer gets its
 * handlers from the GXColorBlendLoader template stacked on GXLayerLoader, while the gradient and
 * menu loaders derive from GXLayerLoader directly, so the four share its flag handler.
 */
#pragma once
// Layout loaders of layers: the plain layer, the colour and gradient
// layers and the menu. Names they do not handle go to their base loader.
#include "gxext/loaders/GXColorLoaders.h"
#include "gxext/layout/GXNodeLoader.h"

#include "gx/GXLayerColor.h"

namespace gx {
namespace extension {

class GXLayerLoader : public GXNodeLoader {
public:
    static GXLayerLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
};

class GXLayerColorLoader : public GXColorBlendLoader<GXLayerColor, GXLayerLoader> {
public:
    static GXLayerColorLoader* create();

protected:
    // The inherited colour, opacity and blend handlers static_cast the node to GXLayerColor
    // unchecked, so the node made here must be one.
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

// Sits outside the colour templates, so "color", "opacity" and "blendFunc" get no handling from
// them here.
class GXLayerGradientLoader : public GXLayerLoader {
public:
    static GXLayerGradientLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeColor3(GXNode* node, GXNode* parent, const std::string& name, gxColor3B value,
                                GXBReader* reader) override;
    void onHandlePropTypeByte(GXNode* node, GXNode* parent, const std::string& name, unsigned char value,
                              GXBReader* reader) override;
    void onHandlePropTypePoint(GXNode* node, GXNode* parent, const std::string& name, GXPoint value,
                               GXBReader* reader) override;
    void onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name, GXBBlendFunc value,
                                   GXBReader* reader) override;
};

class GXMenuLoader : public GXLayerLoader {
public:
    static GXMenuLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

} // namespace extension
} // namespace gx
