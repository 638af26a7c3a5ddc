#pragma once
// A smart layer that places its children by a pluggable strategy, remembers
// the relative position and size the layout file gave each child (and
// itself) so it can recompute them when its parent changes size, and can
// scale itself or tagged children to fit.
//
// Contract:
// - A layout is dirty when its parent's size differs from the size of the
//   last pass; adding or removing a child, changing a relative geometry, an
//   auto-scale or the strategy marks it dirty. The next onEnter, visit, size
//   change or enableLayout runs the pass.
// - A pass never starts another pass of the same layout (bit
//   LayoutInProgress), and a layout runs at most one pass per frame: a pass
//   asked for again in the same frame marks it dirty for the next one, so
//   nested layouts never loop within a frame, whatever sizes they change.
// - setStrategy takes ownership; a null strategy leaves the layout without
//   one (nothing is placed).
#include "groundfloor/GXLayoutStrategy.h"
#include "groundfloor/GXSmartLayer.h"

#include <map>
#include <memory>
#include <optional>

namespace gx {

class GXLayout : public GXSmartLayer {
public:
    enum LayoutFlag : unsigned int {
        ResizeWidthToFitParent = 1,
        ResizeHeightToFitParent = 2,
        LayoutInProgress = 4,
        SettingSizeFromAttributes = 8,
        LayoutDisabled = 16
    };
    struct RelativeGeometry {
        GXPoint value;
        int type = 0;
        bool ignore = false;
    };
    struct ChildGeometry {
        std::optional<RelativeGeometry> position;
        std::optional<RelativeGeometry> size;
    };
    struct AutoScale {
        int mode = 0;
        float minScale = 0;
        float maxScale = FLT_MAX;
        void apply(GXNode* node, const GXSize& size) const;
    };

    GXLayout();
    ~GXLayout() override;
    static GXLayout* create();
    std::string getType() const override { return "GXLayout"; }
    std::string description() override;

    void addChild(GXNode* child, int zOrder, int tag) override;
    using GXNode::addChild;
    void removeChild(GXNode* child, bool cleanup) override;
    using GXNode::removeChild;
    void onEnter() override;
    void onSizeChanged(const GXSize& oldSize) override;
    void visit() override;
    void setContentSizeAttributes(const SizeAttributes& attributes) override;
    bool isLayoutEnabled() override { return !(_layoutFlags & LayoutDisabled); }
    void enableLayout(bool enabled) override;
    void updateLayout(bool now) override;

    // Loader listener: children's relative geometry as the file gave it.
    void onChildPositionLoaded(GXNode* layout, GXNode* child, const GXPoint& point, int type, const GXSize& container,
                               const std::string& name) override;
    void onChildSizeLoaded(GXNode* layout, GXNode* child, const GXSize& size, int type,
                           const GXSize& container) override;

    void setChildRelativePosition(GXNode* node, const GXPoint& point, int type, bool ignore);
    void setChildRelativeSize(GXNode* node, const GXSize& size, int type, bool ignore);
    ChildGeometry* findGeometry(GXNode* node);
    ChildGeometry& geometryFor(GXNode* node) { return _childGeometry[node]; }

    void setStrategy(GXLayoutStrategy* strategy);
    GXLayoutStrategy* getStrategy() const { return _strategy.get(); }

    bool isResizeWidthToFitParentBounds() const { return _layoutFlags & ResizeWidthToFitParent; }
    bool isResizeHeightToFitParentBounds() const { return _layoutFlags & ResizeHeightToFitParent; }
    bool isResizeToFitParentBounds() const
    {
        return isResizeWidthToFitParentBounds() && isResizeHeightToFitParentBounds();
    }
    void setResizeWidthToFitParentBounds(bool value);
    void setResizeHeightToFitParentBounds(bool value);
    void setExtraParentFitSize(const GXSize& size) { _extraParentFitSize = size; }
    GXSize& extraParentFitSize() { return _extraParentFitSize; }
    void setMinimumContentSize(const GXSize& size);
    const GXSize& getMinimumContentSize() const { return _minimumContentSize; }
    void setSiblingTagToFitScale(int tag);
    int getSiblingTagToFitScale() const { return _siblingTagToFitScale; }
    AutoScale& childAutoScale(int tag, bool* created = nullptr);
    bool hasChildAutoScale(int tag) const { return _childAutoScales.count(tag) != 0; }
    const std::map<int, AutoScale>& childAutoScales() const { return _childAutoScales; }
    AutoScale& ownAutoScale(bool* created = nullptr);
    bool hasOwnAutoScale() const { return static_cast<bool>(_ownAutoScale); }

    // A pass is due: what the layout shows changes with it (a picture cached
    // from an enclosing layer is not good any more).
    void markDirty()
    {
        _lastParentSize = GXSize(0, 0);
        noteContentChanged();
    }
    bool isInLayoutPass() const { return _layoutFlags & LayoutInProgress; }
    void updateLayoutIfNeeded();
    void applyRelativeGeometry(GXNode* node);
    void layoutRecursively();
    void relayout();
    bool anyControlsWidthOf(GXNode* node);
    bool anyControlsHeightOf(GXNode* node);
    // Passes run by this layout since it was made (for tests and profiling).
    unsigned int passCount() const { return _passCount; }

private:
    void setLayoutFlag(unsigned int bit, bool value);
    bool ranThisFrame() const;

    GXSize _minimumContentSize;
    GXSize _lastParentSize;
    GXPoint _lastParentAnchorPoint;
    GXSize _extraParentFitSize;
    std::map<GXNode*, ChildGeometry> _childGeometry;
    std::map<int, AutoScale> _childAutoScales;
    std::unique_ptr<AutoScale> _ownAutoScale;
    int _siblingTagToFitScale = -1;
    std::unique_ptr<GXLayoutStrategy> _strategy;
    unsigned int _layoutFlags = 0;
    unsigned int _passCount = 0;
    long long _lastPassFrame = -1;
};

} // namespace gx
