#pragma once
// A sprite batch node whose sprites are declared as its children in a layout
// file: while loading, children are plain node children; when loading ends
// the batch takes the first textured sprite's texture and appends every
// sprite child.
//
// Contract: a batch loaded without any textured sprite keeps its atlas.
#include "gxext/layout/GXBInterfaces.h"

#include "gx/GXSpriteBatchNode.h"

namespace gx {

class GXLoadableSpriteBatchNode : public GXSpriteBatchNode, public extension::GXNodeLoaderListener {
public:
    static GXLoadableSpriteBatchNode* create();
    std::string getType() const override { return "GXLoadableSpriteBatchNode"; }
    void addChild(GXNode* child, int zOrder, int tag) override;
    using GXSpriteBatchNode::addChild;
    void onNodeLoaded(GXNode* node, extension::GXNodeLoader* loader) override;
    void setLoading(bool loading) { _loading = loading; }
    bool isLoading() const { return _loading; }

private:
    bool _loading = false;
};

} // namespace gx
