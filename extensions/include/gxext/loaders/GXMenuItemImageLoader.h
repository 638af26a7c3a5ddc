/*
 * Splits menu item loading in two: callback and flag handling sit in a base loader, and the image
 * item adds node creation and sprite frames on top. A particle system loader stands beside them,
 * derived directly from GXNodeLoader and sharing no handlers with the menu items beyond that base.
 * Each value reaches the handler for its property type, which then picks the setter by name.
 */
#pragma once
// Layout loaders of menu items: the abstract menu-item loader and the image
// menu item, whose frames and "block" callback are applied only when they
// were made (a missing image or unresolved callback changes nothing).
#include "gxext/layout/GXNodeLoader.h"

namespace gx {
namespace extension {

// Does not override createGXNode, so a derived loader supplies the node while the handlers here
// serve whichever menu item class it makes.
class GXMenuItemLoader : public GXNodeLoader {
protected:
    void onHandlePropTypeBlock(GXNode* node, GXNode* parent, const std::string& name, GXBMenuItemCallback* value,
                               GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
};

class GXMenuItemImageLoader : public GXMenuItemLoader {
public:
    static GXMenuItemImageLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name, GXSpriteFrame* value,
                                     GXBReader* reader) override;
};

// Does not use the shared colour templates, so "blendFunc" needs the override below, and colours
// come as GXBColor4FVar instead of gxColor3B.
class GXParticleSystemQuadLoader : public GXNodeLoader {
public:
    static GXParticleSystemQuadLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypePoint(GXNode* node, GXNode* parent, const std::string& name, GXPoint value,
                               GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
    // Labelled integers arrive separately from plain ones, so a name matched only in
    // onHandlePropTypeInteger is not recognised when its value comes through here.
    void onHandlePropTypeIntegerLabeled(GXNode* node, GXNode* parent, const std::string& name, int value,
                                        GXBReader* reader) override;
    void onHandlePropTypeFloatVar(GXNode* node, GXNode* parent, const std::string& name, GXBFloatPair value,
                                  GXBReader* reader) override;
    void onHandlePropTypeTexture(GXNode* node, GXNode* parent, const std::string& name, GXTexture2D* value,
                                 GXBReader* reader) override;
    // The value is passed by reference, so copy whatever has to outlast the call.
    void onHandlePropTypeColor4FVar(GXNode* node, GXNode* parent, const std::string& name, const GXBColor4FVar& value,
                                    GXBReader* reader) override;
    void onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name, GXBBlendFunc value,
                                   GXBReader* reader) override;
};

} // namespace extension
} // namespace gx
