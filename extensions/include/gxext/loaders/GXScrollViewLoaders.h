#pragma once
// Layout loaders of the scroll view ("GXScrollView", in the default loader
// set) and the table view (registered by whoever assembles the engine's
// node types, under "GXTableView"): they create the view and apply its
// layout properties (view size, scale, bar margins and flags, wheel speed,
// direction, clipping, bounce, held-back content touches, focus type and
// order, and the container sub-layout).
//
// Contract:
// - Names they do not handle go to the node loader base, which logs the
//   ones nobody handles.
// - A "container" sub-layout that could not be read leaves the view's own
//   container in place.
#include "gxext/layout/GXNodeLoader.h"

namespace gx {
namespace extension {

class GXScrollViewLoader : public GXNodeLoader {
public:
    static GXScrollViewLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                              GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(GXNode* node, GXNode* parent, const std::string& name, int value,
                                        GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
    void onHandlePropTypeGXBFile(GXNode* node, GXNode* parent, const std::string& name, GXNode* value,
                                 GXBReader* reader) override;
};

class GXTableViewLoader : public GXScrollViewLoader {
public:
    static GXTableViewLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

} // namespace extension
} // namespace gx
