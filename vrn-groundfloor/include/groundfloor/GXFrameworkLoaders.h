#pragma once
// Node loaders of the framework's own nodes: smart layers, layouts (with
// "strategy" and the "strategyProp:" forwarding), double-sided layers,
// keyboard-avoiding containers, loadable sprite batches and multi-pass
// sprites, and the registration of all of them (with the spinner's and the
// radio groups') in a loader library.
//
// Contract:
// - Every handler compares names exactly unless a prefix rule is stated and
//   passes the names it does not handle to its base loader's handler.
// - "strategy" names a class of the VRN::DynObject registry; a name that is
//   not registered, or not a layout strategy, leaves the layout without a
//   strategy and is logged; "strategyProp:" properties read while the
//   layout has no strategy are dropped.
// - The sprite and layer standard loaders are not part of this library;
//   these loaders build on the node loader base.
#include "gxext/loaders/GXNodeLoaderLibrary.h"

namespace gx {
namespace extension {

class GXSmartLayerLoader : public GXNodeLoader {
public:
    static GXSmartLayerLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
};

class GXLayoutLoader : public GXSmartLayerLoader {
public:
    static GXLayoutLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
    GXPoint getAbsolutePosition(GXNode* node, GXNode* parent, const GXPoint& stored, int type, const GXSize& container,
                                const std::string& name) override;
    GXSize getAbsoluteSize(GXNode* node, GXNode* parent, const GXSize& stored, int type,
                           const GXSize& container) override;
};

class GXDoubleSidedLayerLoader : public GXSmartLayerLoader {
public:
    static GXDoubleSidedLayerLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
};

class GXAutoScrollableEditBoxContainerLoader : public GXSmartLayerLoader {
public:
    static GXAutoScrollableEditBoxContainerLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
};

class GXLoadableSpriteBatchNodeLoader : public GXNodeLoader {
public:
    static GXLoadableSpriteBatchNodeLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

class GXMultiPassSpriteLoader : public GXNodeLoader {
public:
    static GXMultiPassSpriteLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
};

class GXRadioButtonGroupLoader : public GXLayoutLoader {
public:
    static GXRadioButtonGroupLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

class GXPopupRadioButtonGroupLoader : public GXRadioButtonGroupLoader {
public:
    static GXPopupRadioButtonGroupLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

// The spinner's loader: "autoAnimatesWhenVisible" (Check).
class GXSpinnerLoader : public GXSmartLayerLoader {
public:
    static GXSpinnerLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
};

// "text", "font" ("name,size"), "backgroundColor" and "textColor" ("r,g,b,a")
// of a multi-line text box; a colour that is not four numbers is logged and
// skipped, the rest of the layout still loads.
class GXMultilineTextBoxLoader : public GXSmartLayerLoader {
public:
    static GXMultilineTextBoxLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
};

// Registers the framework's loaders under their class names ("GXSmartLayer",
// "GXLayout", "GXDoubleSidedLayer", "GXAutoScrollableEditBoxContainer",
// "GXLoadableSpriteBatchNode", "GXMultiPassSprite", "GXSpinner",
// "GXMultilineTextBox", "GXGenericButton", "GXEnhancedControlButton", and the
// radio groups' and fork buttons' loaders that this library holds) and the
// layout strategy classes.
void registerFrameworkNodeLoaders(GXNodeLoaderLibrary* library);

} // namespace extension
} // namespace gx
