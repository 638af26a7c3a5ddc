#pragma once
// A table view cell whose content comes from a layout file of its own.
//
// Contract:
// - load(layoutName) (from NodeLoadingFacilities) reads the layout with the
//   cell as owner; the loaded root becomes the cell's only content child,
//   kept as getContent() (retained), and its content size becomes the
//   cell's. A second load replaces the previous content.
// - onLayoutLoaded(content) runs once per load, after the members are bound
//   and the content is attached; reset() runs when the table recycles the
//   cell. Both are empty here.
// - A failed load throws as NodeLoadingFacilities::load does and leaves the
//   previous content in place.
// - Main thread only.
#include "groundfloor/NodeLoadingFacilities.h"

#include "gxext/scroll/GXTableView.h"

namespace gx {
namespace extension {

class GXLoadableTableViewCell : public GXTableViewCell, public NodeLoadingFacilities {
public:
    ~GXLoadableTableViewCell() override;

    GXObject* getOwner() override { return this; }
    GXNode* getContent() const { return _content; }

protected:
    GXLoadableTableViewCell() = default;
    virtual void onLayoutLoaded(GXNode*) {}
    void _onNodeLoaded(GXNode* root) override;

private:
    GXNode* _content = nullptr;
};

} // namespace extension
} // namespace gx
