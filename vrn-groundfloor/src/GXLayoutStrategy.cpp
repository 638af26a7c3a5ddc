/*
 * Arranges the children of a layout in one of three ways: a row or column (box), lines of equal
 * cells (grid), or a possibly overlapping run scaled to the layout's thickness (stack). Settings
 * arrive by name through the setters, and box and grid hand them back through getters that return
 * false for names they lack. Adding or removing a child that is not ignored marks the layout
 * dirty, or for a box may lay it out at once. layout() then reads the settings, sizes and places
 * the children, and in box and grid may resize the layout itself.
 */
#include "groundfloor/GXLayoutStrategy.h"

#include "groundfloor/GXLayout.h"

#include "gxext/layout/GXNodeFitting.h"

#include "gx/GXArray.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace gx {

namespace {
// The position in this table is the mode number used by parseAutoScaleMode, autoScaleModeName and
// the grid, so the order must not change. A new name also needs the limit of 6 raised in both
// functions.
const char* const kAutoScaleNames[] = {"noAutoScale",          "autoScaleToFitWidth",   "autoScaleToFitHeight",
                                       "autoScaleToRevealAll", "autoScaleWithNoBorder", "autoScaleWithNoBorderAndPan"};

// Writes the part after the prefix to rest, but only on a match: "extraGap:3" with "extraGap:"
// gives "3". A text shorter than the prefix compares unequal and is not an error.
bool startsWith(const std::string& s, const char* prefix, std::string* rest)
{
    size_t n = std::char_traits<char>::length(prefix);
    if (s.compare(0, n, prefix) != 0)
        return false;
    *rest = s.substr(n);
    return true;
}

// A decimal integer filling the whole text.
bool parseInt(const std::string& text, int* out)
{
    if (text.empty())
        return false;
    // strtol reports overflow only through errno and does not clear it on success, so it is reset
    // first. The explicit range test is for platforms where long is wider than int. Leading blanks
    // and a sign are accepted, but "12 " and "12px" fail because end must reach the terminator.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// Any text other than "portrait" counts as landscape, 0.
int parseOrientation(const std::string& text) { return text == "portrait" ? 1 : 0; }
std::string orientationName(int o) { return o == 1 ? "portrait" : "landscape"; }

// When decode throws, the assignment never happens and *out keeps its old value. The grid setters
// ignore the result and rely on this: a malformed size leaves the previous one in place.
bool parseSize(const std::string& text, GXSize* out)
{
    try {
        *out = GXSize::decode(text);
        return true;
    } catch (...) {
        return false;
    }
}

// Main is the direction in which a box lays out its children, cross the one at right angles to it.
// With these two helpers one algorithm serves rows and columns.
float mainOf(const GXSize& s, bool horizontal) { return horizontal ? s.width : s.height; }
float crossOf(const GXSize& s, bool horizontal) { return horizontal ? s.height : s.width; }

// Returns a copy of the pointers, so a loop over it is not disturbed if the child array changes
// meanwhile. The nodes are borrowed, not owned. A layout without an array gives an empty vector.
std::vector<GXNode*> childrenOf(GXLayout* layout)
{
    std::vector<GXNode*> out;
    if (GXArray* children = layout->getChildren()) {
        out.reserve(children->count());
        for (GXObject* o : *children)
            out.push_back(static_cast<GXNode*>(o));
    }
    return out;
}

// Replaces one side of the node's content size and keeps the other; the node itself is not
// changed.
GXSize sizeOnAxis(GXNode* node, float extent, bool horizontal)
{
    GXSize s = node->getContentSize();
    (horizontal ? s.width : s.height) = extent;
    return s;
}
} // namespace

int parseAutoScaleMode(const std::string& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == kAutoScaleNames[i])
            return i;
    // Unknown words share the result 0 with "noAutoScale", so a caller cannot tell the two apart.
    return 0;
}

std::string autoScaleModeName(int mode) { return mode >= 0 && mode < 6 ? kAutoScaleNames[mode] : kAutoScaleNames[0]; }

// --- base ---

VRN_IMPLEMENT_ABSTRACT_DYNCLASS(GXLayoutStrategy, "GXLayoutStrategy")

void GXLayoutStrategy::setBoolProperty(const std::string& name, bool value)
{
    if (name == "debugged")
        _debugged = value;
    else if (name == "ignoreInvisibleChildren")
        _ignoreInvisibleChildren = value;
}

// Each call adds one tag to the set and none removes any, so repeated calls build up a list and
// duplicates have no effect.
void GXLayoutStrategy::setIntProperty(const std::string& name, int value)
{
    if (name == "childTagToIgnore")
        _ignoredTags.insert(value);
}

void GXLayoutStrategy::setStringProperty(const std::string& name, const std::string& value)
{
    if (name == "name") {
        _name = value;
    } else if (name == "childrenTagsToIgnore") {
        std::stringstream in(value);
        std::string part;
        int tag = 0;
        // Parts that are not whole numbers are skipped, while the rest still count: "3,x,7" adds 3
        // and 7.
        while (std::getline(in, part, ','))
            if (parseInt(part, &tag))
                _ignoredTags.insert(tag);
    }
}

// Decides who takes part in a layout, and is asked by child events, control queries and layout()
// alike, so they agree. A hidden child is left out while _ignoreInvisibleChildren is false; a
// listed tag is left out whether visible or not.
bool GXLayoutStrategy::isChildIgnored(GXNode* node) const
{
    return (!node->isVisible() && !_ignoreInvisibleChildren) || _ignoredTags.count(node->getTag()) != 0;
}

// --- box ---

VRN_IMPLEMENT_DYNCLASS(GXBoxLayoutStrategy, "GXBoxLayoutStrategy")

GXBoxLayoutStrategy::Alignment GXBoxLayoutStrategy::alignmentFromInt(int value)
{
    // 42 has to be tested before the sign, or it would be taken for Far. Otherwise only the sign
    // counts: 7 is Far, 0 is Center and -3 is Near.
    if (value == 42)
        return Fill;
    if (value > 0)
        return Far;
    return value == 0 ? Center : Near;
}

int GXBoxLayoutStrategy::alignmentToInt(Alignment value)
{
    switch (value) {
    case Near:
        return -1;
    case Far:
        return 1;
    case Fill:
        return 42;
    // None has no number of its own and reads as 0, like Center. Only the ignore...Alignment bools
    // tell the two apart.
    default:
        return 0;
    }
}

// Divides what remains after the gaps between childCount children. The gap total is cut to a whole
// number: 100 available, gap 2.5 and 4 children give a total of 7.5, cut to 7, and a share of
// 23.25. No children gives 0 and avoids dividing by zero.
float GXBoxLayoutStrategy::equalShare(float available, float gap, int childCount)
{
    if (childCount <= 0)
        return 0;
    float g = std::trunc((childCount - 1) * gap);
    return (available - g) / childCount;
}

void GXBoxLayoutStrategy::setBoolProperty(const std::string& name, bool value)
{
    // Sets or clears all the given bits together and leaves the other flags alone.
    auto bit = [&](unsigned int b) { _boxFlags = value ? (_boxFlags | b) : (_boxFlags & ~b); };
    if (name == "fitLayoutContentSize")
        bit(FitWidth | FitHeight);
    else if (name == "fitLayoutContentWidth")
        bit(FitWidth);
    else if (name == "fitLayoutContentHeight")
        bit(FitHeight);
    else if (name == "layoutDeferredOnChildChange")
        _boxFlags = value ? (_boxFlags & ~RelayoutAtOnce) : (_boxFlags | RelayoutAtOnce);
    else if (name == "useChildTagToSortLayout")
        bit(SortByTag);
    else if (name == "shouldUpdateChildrenLayouts")
        bit(UpdateChildrenFirst);
    else if (name == "ignoreMainAlignment") {
        if (value)
            _mainAlignment = None;
    } else if (name == "ignoreSecondaryAlignment") {
        if (value)
            _secondaryAlignment = None;
    } else if (name == "fillSecondaryAlignment") {
        if (value)
            _secondaryAlignment = Fill;
    } else if (name == "makeChildrenFits")
        _makeChildrenFits = value;
    else
        GXLayoutStrategy::setBoolProperty(name, value);
}

void GXBoxLayoutStrategy::setFloatProperty(const std::string& name, float value)
{
    std::string rest;
    int index = 0;
    // Creates the map and the entry for the tag on first use. Call it only after parseInt has
    // filled index; otherwise it would make an entry for tag 0.
    auto weight = [&]() -> ChildWeight& {
        if (!_childWeights)
            _childWeights = std::make_unique<std::map<int, ChildWeight>>();
        return (*_childWeights)[index];
    };
    if (name == "gap")
        _gap = value;
    else if (name == "gapWeight")
        _gapWeight = value;
    else if (name == "gapDividerScale")
        _gapDividerScale = value;
    else if (name == "leftMargin")
        _leftMargin = value;
    else if (name == "rightMargin")
        _rightMargin = value;
    else if (name == "topMargin")
        _topMargin = value;
    else if (name == "bottomMargin")
        _bottomMargin = value;
    else if (name == "gapAsPercent")
        _gapAsPercent = value;
    else if (startsWith(name, "childWeight:", &rest)) {
        if (parseInt(rest, &index) && value > 0)
            weight().weight = value;
    } else if (startsWith(name, "minWeightedChildSize:", &rest)) {
        if (parseInt(rest, &index))
            weight().minSize = value;
    } else if (startsWith(name, "maxWeightedChildSize:", &rest)) {
        if (parseInt(rest, &index))
            weight().maxSize = value;
    } else if (startsWith(name, "extraGap:", &rest)) {
        // A damaged file must not make the list huge.
        if (parseInt(rest, &index) && index >= 0 && index < 4096) {
            // Here the number is a position among the laid-out children, not a tag. The list grows
            // as needed with zeros between: "extraGap:3" on an empty list makes four entries, the
            // first three 0.
            if (_extraGaps.size() < static_cast<size_t>(index) + 1)
                _extraGaps.resize(index + 1, 0.0f);
            _extraGaps[index] = value;
        }
    }
}

void GXBoxLayoutStrategy::setIntProperty(const std::string& name, int value)
{
    if (name == "mainAlignment")
        _mainAlignment = alignmentFromInt(value);
    else if (name == "secondaryAlignment")
        _secondaryAlignment = alignmentFromInt(value);
    else if (name == "childCountThresholdForDividingGap")
        _childCountThresholdForDividingGap = value;
    else if (name == "adjustScaleToMinOfDescendant")
        _adjustScaleToMinOfDescendant = value;
    else
        GXLayoutStrategy::setIntProperty(name, value);
}

void GXBoxLayoutStrategy::setStringProperty(const std::string& name, const std::string& value)
{
    if (name != "orientation") {
        GXLayoutStrategy::setStringProperty(name, value);
        return;
    }
    // The position in this list is the stored orientation, and getStringProperty must use the same
    // order. The odd values, rightToLeft and topToBottom, are the ones layout() places backwards.
    // Unknown text falls back to leftToRight.
    const char* names[] = {"leftToRight", "rightToLeft", "bottomToTop", "topToBottom"};
    _orientation = 0;
    for (int i = 0; i < 4; ++i)
        if (value == names[i])
            _orientation = i;
}

bool GXBoxLayoutStrategy::getBoolProperty(const std::string& name, bool& value)
{
    // The combined property is true only when both bits are set; one of them alone reads as false.
    if (name == "fitLayoutContentSize")
        value = (_boxFlags & (FitWidth | FitHeight)) == (FitWidth | FitHeight);
    else if (name == "fitLayoutContentWidth")
        value = _boxFlags & FitWidth;
    else if (name == "fitLayoutContentHeight")
        value = _boxFlags & FitHeight;
    else if (name == "layoutDeferredOnChildChange")
        value = !(_boxFlags & RelayoutAtOnce);
    else if (name == "useChildTagToSortLayout")
        value = _boxFlags & SortByTag;
    else if (name == "shouldUpdateChildrenLayouts")
        value = _boxFlags & UpdateChildrenFirst;
    else if (name == "ignoreMainAlignment")
        value = _mainAlignment == None;
    else if (name == "ignoreSecondaryAlignment")
        value = _secondaryAlignment == None;
    else if (name == "fillSecondaryAlignment")
        value = _secondaryAlignment == Fill;
    else if (name == "makeChildrenFits")
        value = _makeChildrenFits;
    else
        return false;
    return true;
}

bool GXBoxLayoutStrategy::getFloatProperty(const std::string& name, float& value)
{
    if (name == "gap")
        value = _gap;
    else if (name == "gapWeight")
        value = _gapWeight;
    else if (name == "gapDividerScale")
        value = _gapDividerScale;
    else if (name == "leftMargin")
        value = _leftMargin;
    else if (name == "rightMargin")
        value = _rightMargin;
    else if (name == "topMargin")
        value = _topMargin;
    else if (name == "bottomMargin")
        value = _bottomMargin;
    else if (name == "gapAsPercent" && _gapAsPercent)
        value = *_gapAsPercent;
    else
        return false;
    return true;
}

bool GXBoxLayoutStrategy::getIntProperty(const std::string& name, int& value)
{
    if (name == "mainAlignment")
        value = alignmentToInt(_mainAlignment);
    else if (name == "secondaryAlignment")
        value = alignmentToInt(_secondaryAlignment);
    else if (name == "childCountThresholdForDividingGap")
        value = _childCountThresholdForDividingGap;
    else if (name == "adjustScaleToMinOfDescendant")
        value = _adjustScaleToMinOfDescendant;
    else
        return false;
    return true;
}

bool GXBoxLayoutStrategy::getStringProperty(const std::string& name, std::string& value)
{
    if (name != "orientation")
        return false;
    const char* names[] = {"leftToRight", "rightToLeft", "bottomToTop", "topToBottom"};
    // The mask keeps the index inside the four names.
    value = names[_orientation & 3];
    return true;
}

bool GXBoxLayoutStrategy::positionsChild(GXLayout* layout, GXNode* node)
{
    return !isChildIgnored(node) && node != layout;
}

// Tells whether this strategy decides the node's width. When fitting the width, that holds for the
// layout itself and not for its children. Otherwise it holds for children with a positive weight
// in a horizontal box, since weights share out the main axis only.
bool GXBoxLayoutStrategy::controlsWidthOf(GXLayout* layout, GXNode* node)
{
    if (isChildIgnored(node))
        return false;
    if (_boxFlags & FitWidth)
        return node == layout;
    if (!isHorizontal() || !_childWeights)
        return false;
    auto it = _childWeights->find(node->getTag());
    return it != _childWeights->end() && it->second.weight > 0;
}

bool GXBoxLayoutStrategy::controlsHeightOf(GXLayout* layout, GXNode* node)
{
    if (isChildIgnored(node))
        return false;
    if (_boxFlags & FitHeight)
        return node == layout;
    if (isHorizontal() || !_childWeights)
        return false;
    auto it = _childWeights->find(node->getTag());
    return it != _childWeights->end() && it->second.weight > 0;
}

// Ignored children cannot affect the result, so their coming and going costs nothing. With
// RelayoutAtOnce the layout is up to date on return; otherwise it is only marked.
void GXBoxLayoutStrategy::relayoutOrMarkDirty(GXLayout* layout, GXNode* node)
{
    if (isChildIgnored(node))
        return;
    if (_boxFlags & RelayoutAtOnce)
        layout->layoutRecursively();
    else
        layout->markDirty();
}

void GXBoxLayoutStrategy::onChildAdded(GXLayout* layout, GXNode* node) { relayoutOrMarkDirty(layout, node); }
void GXBoxLayoutStrategy::onChildRemoved(GXLayout* layout, GXNode* node) { relayoutOrMarkDirty(layout, node); }

// Working data for one child during a pass. box is in the layout's coordinates and has to be read
// again after each resize or move. weight points into _childWeights, or is null for an unweighted
// child; it stays valid because the pass does not alter the map.
struct GXBoxLayoutStrategy::Entry {
    GXNode* node;
    GXRect box;
    const ChildWeight* weight;
    float extraGap;
};

// Works in two passes because alignment needs the total length. The gap and weighted sizes are
// settled first, then the children are lined up from 0, and finally all are shifted by margins and
// alignment. Changing a child's size after the first pass would make that total wrong.
void GXBoxLayoutStrategy::layout(GXLayout* layout)
{
    GXArray* children = layout->getChildren();
    // A layout without children keeps its size. If there are children but all are ignored, the
    // pass goes on, and fitting shrinks the layout to its margins.
    if (!children || children->count() == 0)
        return;
    layout->sortAllChildren();
    const bool h = isHorizontal();
    std::vector<Entry> entries;
    entries.reserve(children->count());
    std::vector<GXNode*> all = childrenOf(layout);
    for (GXNode* child : all) {
        if (isChildIgnored(child))
            continue;
        // Must come before boundingBox is read, because updating a child's own layout may change
        // its size.
        if (_boxFlags & UpdateChildrenFirst)
            child->updateLayout(true);
        entries.push_back({child, child->boundingBox(), nullptr, 0});
    }
    // This replaces the order from sortAllChildren. std::sort does not keep equal elements in
    // order, so distinct tags are needed for a definite result.
    if (_boxFlags & SortByTag)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.node->getTag() < b.node->getTag(); });
    bool anyWeighted = false;
    if (_childWeights)
        for (Entry& e : entries) {
            auto it = _childWeights->find(e.node->getTag());
            if (it != _childWeights->end() && it->second.weight > 0) {
                e.weight = &it->second;
                anyWeighted = true;
            }
        }
    // Done after sorting, so an extra gap belongs to a place in the final order and not to a
    // particular child.
    for (size_t i = 0; i < entries.size() && i < _extraGaps.size(); ++i)
        entries[i].extraGap = _extraGaps[i];

    const GXSize content = layout->getContentSize();
    GXSize available(content.width - (_leftMargin + _rightMargin), content.height - (_topMargin + _bottomMargin));
    const float availMain = mainOf(available, h);
    const int n = static_cast<int>(entries.size());

    // The gap.
    float gap = _gap;
    // Weighted children take up the free space themselves, so the percentage, divided and weighted
    // gaps apply only when there are none.
    if (!anyWeighted) {
        if (_gapAsPercent) {
            gap = *_gapAsPercent / 100.0f * availMain;
        } else {
            int t = _childCountThresholdForDividingGap;
            // From t children on, the gap shrinks as children are added. With gap 20, scale 1 and
            // t = 3, three children divide it by 2 and get 10, five divide it by 4 and get 5. A
            // negative t turns this off, and the test keeps the divisor at 2 or more.
            if (t >= 0 && n - t + 2 > 1)
                gap = _gapDividerScale / (n - t + 2) * gap;
            // When the layout takes its length from the children there is no spare room to hand
            // out, so the weighted gap is skipped.
            bool fitsMain = h ? (_boxFlags & FitWidth) : (_boxFlags & FitHeight);
            if (_gapWeight > 0 && !fitsMain) {
                float sum = 0;
                for (const Entry& e : entries)
                    sum += mainOf(e.box.size, h);
                // Spare room is split into n + 1 parts, one more than there are children. With 100
                // available, two children totalling 40 and weight 1, each part is 20 and is added
                // to the gap.
                gap = (availMain - sum) / (n + 1) * _gapWeight + gap;
            }
        }
    } else {
        float total = 0, fixed = 0;
        for (const Entry& e : entries) {
            if (e.weight)
                total += e.weight->weight;
            else
                fixed += mainOf(e.box.size, h) + e.extraGap;
        }
        // What is left for weighted children after gaps and fixed ones. With 440 available, gap
        // 10, a fixed child of 20 and weights 1 and 3, free is 440 - (20 + 20) = 400, so the
        // shares are 100 and 300.
        float free = availMain - ((n - 1) * gap + fixed);
        for (Entry& e : entries) {
            if (!e.weight)
                continue;
            float extent = 0;
            // With no free space a weighted child gets length 0, whatever its minimum.
            if (free > 0) {
                float share = e.weight->weight / total * free;
                if (e.weight->minSize > share) {
                    extent = e.weight->minSize;
                    free -= e.weight->minSize - share;
                } else if (share > e.weight->maxSize) {
                    extent = e.weight->maxSize;
                    free += share - e.weight->maxSize;
                } else {
                    extent = share;
                }
            }
            (h ? e.box.size.width : e.box.size.height) = extent;
            // The share is measured in the layout's coordinates, but a content size is set in the
            // child's own. The transform converts it: a child scaled by 2 with a share of 100
            // needs a content length of 50. The box is then read back, since the constrained size
            // may differ from the request.
            GXRect local = GXRectApplyAffineTransform(e.box, e.node->parentToNodeTransform());
            e.node->setConstrainedContentSize(sizeOnAxis(e.node, mainOf(local.size, h), h),
                                              h ? GXSize::Dimension(0) : GXSize::Dimension(1));
            e.box = e.node->boundingBox();
        }
    }

    int allCount = static_cast<int>(all.size());
    float cw = equalShare(available.width, gap, allCount), ch = equalShare(available.height, gap, allCount);
    const bool reverse = _orientation == 1 || _orientation == 3;
    // The order holds indexes, so entries stays as it is and both passes visit the children in the
    // same sequence. For rightToLeft and topToBottom the last child comes first, at the low end of
    // the axis.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = reverse ? order.size() - 1 - i : i;

    float cursorMain = 0, cursorCross = 0;
    for (size_t idx : order) {
        Entry& e = entries[idx];
        GXNode* node = e.node;
        // Fill stretches the child across the box, hence !h for the axis. Dimension 0 goes with a
        // set width and 1 with a set height; the two must match. Later no cross offset is added,
        // as Fill is neither Center nor Far.
        if (_secondaryAlignment == Fill) {
            float cross = crossOf(available, h);
            node->setConstrainedContentSize(sizeOnAxis(node, cross, !h),
                                            h ? GXSize::Dimension(1) : GXSize::Dimension(0));
            if (_makeChildrenFits)
                node->setConstrainedContentSize(sizeOnAxis(node, std::ceil(h ? cw : ch), h),
                                                h ? GXSize::Dimension(0) : GXSize::Dimension(1));
            e.box = node->boundingBox();
        }
        float extent = mainOf(e.box.size, h);
        // A gap goes in only between children that take up room. The first one gets none, and a
        // child of length 0 adds none, so collapsed children leave no double gap.
        if (cursorMain != 0 && extent != 0)
            cursorMain += gap + e.extraGap;
        // With None the child keeps its present cross position in this pass; otherwise it starts
        // at 0 and is aligned in the second pass.
        float crossPos = _secondaryAlignment == None ? (h ? e.box.origin.y : e.box.origin.x) : 0;
        GXPoint bottomLeft = h ? GXPoint(cursorMain, crossPos) : GXPoint(crossPos, cursorMain);
        node->setBottomLeftOfBoundingBox(bottomLeft);
        e.box = node->boundingBox();
        cursorMain += extent;
        cursorCross = std::max(cursorCross, crossOf(e.box.size, h));
    }

    // Near means the start of the reading order. In reversed boxes that is the high end of the
    // axis, so Near and Far trade places.
    Alignment main = _mainAlignment;
    if (reverse && main == Near)
        main = Far;
    else if (reverse && main == Far)
        main = Near;
    // With 200 available and 120 used, Center shifts by 40 and Far by 80. Near, Fill and None
    // leave the offset at 0.
    float offset = 0;
    if (main == Center)
        offset = (availMain - cursorMain) * 0.5f;
    else if (main == Far)
        offset = availMain - cursorMain;
    GXPoint contentOffset(_leftMargin, _bottomMargin);
    (h ? contentOffset.x : contentOffset.y) += offset;

    // Fitting.
    GXSize fitted = content;
    float contentW = h ? cursorMain : cursorCross, contentH = h ? cursorCross : cursorMain;
    if (_boxFlags & FitWidth) {
        fitted.width = _leftMargin + contentW + _rightMargin;
        available.width = fitted.width;
    }
    if (_boxFlags & FitHeight) {
        fitted.height = _topMargin + contentH + _bottomMargin;
        available.height = fitted.height;
    }
    // Only a real change is stored, or each pass would mark the layout dirty again. The main
    // offset above still came from the old size. A pass starting from the fitted size has none to
    // add: margins of 10 and 10 around 80 give 100, and then 80 available for 80 used.
    if (!(fitted == content)) {
        layout->setContentSize(fitted);
        layout->markDirty();
    }

    Alignment cross = _secondaryAlignment;
    if (reverse && cross == Near)
        cross = Far;
    else if (reverse && cross == Far)
        cross = Near;
    // Moves each child from its first-pass position instead of placing it anew, so the gaps found
    // there are kept.
    for (size_t idx : order) {
        Entry& e = entries[idx];
        float extent = crossOf(e.box.size, h);
        float o = 0;
        if (cross == Center)
            o = (crossOf(available, h) - extent) * 0.5f;
        else if (cross == Far)
            o = crossOf(available, h) - extent;
        GXPoint move = contentOffset;
        (h ? move.y : move.x) += o;
        e.node->setPosition(e.node->getPosition() + move);
    }
    // -1 means off. The scaling comes last, when sizes and positions are settled.
    if (_adjustScaleToMinOfDescendant != -1)
        extension::scaleTaggedDescendantsToCommonFit(layout, _adjustScaleToMinOfDescendant);
}

// --- grid ---

VRN_IMPLEMENT_DYNCLASS(GXGridLayoutStrategy, "GXGridLayoutStrategy")

void GXGridLayoutStrategy::setBoolProperty(const std::string& name, bool value)
{
    if (name == "fitLayoutContentHeight")
        _fitLayoutContentHeight = value;
    else if (name == "fillFirstNearLines")
        _fillFirstNearLines = value;
    else if (name == "adjustChildSizeToFit")
        _adjustChildSizeToFit = value;
    else if (name == "centerLastLine")
        _centerLastLine = value;
    else
        GXLayoutStrategy::setBoolProperty(name, value);
}

// A single number sets the gap on both axes, while the text form of "gap" can give each its own.
// The float getter reports the width only, so unequal gaps need the text getter.
void GXGridLayoutStrategy::setFloatProperty(const std::string& name, float value)
{
    if (name == "leftMargin")
        _leftMargin = value;
    else if (name == "rightMargin")
        _rightMargin = value;
    else if (name == "topMargin")
        _topMargin = value;
    else if (name == "bottomMargin")
        _bottomMargin = value;
    else if (name == "gap")
        _gap = GXSize(value, value);
}

void GXGridLayoutStrategy::setIntProperty(const std::string& name, int value)
{
    if (name == "columnCount")
        _columnCount = std::max(value, 0);
    else
        GXLayoutStrategy::setIntProperty(name, value);
}

void GXGridLayoutStrategy::setStringProperty(const std::string& name, const std::string& value)
{
    if (name == "gap")
        parseSize(value, &_gap);
    else if (name == "cellSize")
        parseSize(value, &_cellSize);
    else if (name == "cellAutoScaleMode")
        _cellAutoScaleMode = parseAutoScaleMode(value);
    else if (name == "orientation")
        _orientation = parseOrientation(value);
    else
        GXLayoutStrategy::setStringProperty(name, value);
}

bool GXGridLayoutStrategy::getBoolProperty(const std::string& name, bool& value)
{
    if (name == "fitLayoutContentHeight")
        value = _fitLayoutContentHeight;
    else if (name == "fillFirstNearLines")
        value = _fillFirstNearLines;
    else if (name == "adjustChildSizeToFit")
        value = _adjustChildSizeToFit;
    else if (name == "centerLastLine")
        value = _centerLastLine;
    else
        return false;
    return true;
}

bool GXGridLayoutStrategy::getFloatProperty(const std::string& name, float& value)
{
    if (name == "leftMargin")
        value = _leftMargin;
    else if (name == "rightMargin")
        value = _rightMargin;
    else if (name == "topMargin")
        value = _topMargin;
    else if (name == "bottomMargin")
        value = _bottomMargin;
    else if (name == "gap")
        value = _gap.width;
    else
        return false;
    return true;
}

bool GXGridLayoutStrategy::getIntProperty(const std::string& name, int& value)
{
    if (name != "columnCount")
        return false;
    value = _columnCount;
    return true;
}

bool GXGridLayoutStrategy::getStringProperty(const std::string& name, std::string& value)
{
    if (name == "gap")
        value = GXSize::toString(_gap);
    else if (name == "cellSize")
        value = GXSize::toString(_cellSize);
    else if (name == "cellAutoScaleMode")
        value = autoScaleModeName(_cellAutoScaleMode);
    else if (name == "orientation")
        value = orientationName(_orientation);
    else
        return false;
    return true;
}

bool GXGridLayoutStrategy::positionsChild(GXLayout* layout, GXNode* node)
{
    return !isChildIgnored(node) && node != layout && _columnCount != 0;
}

bool GXGridLayoutStrategy::controlsWidthOf(GXLayout* layout, GXNode* node)
{
    return _columnCount != 0 && _cellSize.width != 0 && node == layout;
}

void GXGridLayoutStrategy::onChildAdded(GXLayout* layout, GXNode* node)
{
    if (!isChildIgnored(node))
        layout->markDirty();
}

void GXGridLayoutStrategy::onChildRemoved(GXLayout* layout, GXNode* node)
{
    if (!isChildIgnored(node))
        layout->markDirty();
}

// Column count, margins and cell size fix the lines first, then the layout's size S, then the
// starting corner, and only then are the children placed. S has to be final before the start is
// computed, because filling from the far end counts back from it.
void GXGridLayoutStrategy::layout(GXLayout* layout)
{
    if (_columnCount == 0 || !layout->getChildren())
        return;
    layout->sortAllChildren();
    std::vector<GXNode*> nodes;
    for (GXNode* child : childrenOf(layout))
        if (!isChildIgnored(child))
            nodes.push_back(child);
    const int n = static_cast<int>(nodes.size());
    // With fewer children than columns there is one short line of n, so m is used for line breaks
    // and for the width. For 7 children in 3 columns, lines is 3 and empty is 2. m is 0 only
    // without children, and returning then protects the modulo below.
    const int m = std::min(_columnCount, n);
    if (m == 0)
        return;
    const bool x = _orientation == 0; // the column axis is x
    const int lines = static_cast<int>(std::ceil(static_cast<float>(n) / _columnCount));
    const int empty = _columnCount * lines - n;
    GXSize S = layout->getContentSize();
    GXSize M(_leftMargin + _rightMargin, _topMargin + _bottomMargin);
    GXSize N(_leftMargin, _topMargin);
    // These return references, so the same statements read and write width or height depending on
    // the orientation.
    auto mainRef = [x](GXSize& s) -> float& { return x ? s.width : s.height; };
    auto crossRef = [x](GXSize& s) -> float& { return x ? s.height : s.width; };
    GXSize cell = _cellSize;
    GXSize gap = _gap;
    // A zero side of the cell means it is worked out from the layout. A given one works the other
    // way and sets the layout's size: 3 cells of 50, margins of 10 in total and a gap of 5 give
    // 150 + 10 + 10 = 170.
    if (mainRef(cell) == 0)
        mainRef(cell) = (mainRef(S) - mainRef(M)) / _columnCount;
    else
        mainRef(S) = m * mainRef(cell) + mainRef(M) + (m - 1) * mainRef(gap);
    if (crossRef(cell) == 0)
        crossRef(cell) = (crossRef(S) - crossRef(M)) / lines;
    // Despite its name the flag acts on the cross axis, which is the width when the orientation is
    // portrait.
    if (_fitLayoutContentHeight)
        crossRef(S) = crossRef(cell) * lines + crossRef(M) + (lines - 1) * crossRef(gap);
    float cursorMain = mainRef(N);
    // Lines grow upwards from the near margin or downwards from the far end. With a cross size of
    // 200, cells of 40 and a margin of 10, the far start is 150, as positions refer to a cell's
    // lower edge.
    float cursorCross = _fillFirstNearLines ? crossRef(N) : crossRef(S) - crossRef(cell) - crossRef(N);
    // Sizes are set before the placing loop because it reads each content size to work out the
    // scale.
    if (_adjustChildSizeToFit) {
        GXSize k(x ? _columnCount : lines, x ? lines : _columnCount);
        GXSize share((S.width - gap.width * k.width - M.width) / k.width,
                     (S.height - gap.height * k.height - M.height) / k.height);
        for (GXNode* child : nodes)
            child->setContentSize(share);
    }
    for (int i = 0; i < n; ++i) {
        GXNode* child = nodes[i];
        // Starts a new line after m children; the first child is excluded because the cursors
        // already stand at the start.
        if (i > 0 && i % m == 0) {
            cursorMain = mainRef(N);
            float step = crossRef(gap) + crossRef(cell);
            cursorCross += _fillFirstNearLines ? step : -step;
        }
        float shift = 0;
        // Each empty place moves the last line by half a cell and half a gap. Two empty places
        // with cells of 50 and a gap of 5 shift it by 55.
        if (_centerLastLine && i / m == lines - 1)
            shift = (mainRef(cell) + mainRef(gap)) * 0.5f * empty;
        GXSize c = child->getContentSize();
        // Mode 3 shows the whole child and mode 4 covers the whole cell. For a cell of 100 by 50
        // and a child of 50 by 50 the factors are 2 and 1, so mode 3 scales by 1 and mode 4 by 2.
        // Other modes keep the child's scale, and a side of 0 gives factor 0 instead of a division
        // by zero.
        if (_cellAutoScaleMode == 3 || _cellAutoScaleMode == 4) {
            float sx = c.width != 0 ? cell.width / c.width : 0, sy = c.height != 0 ? cell.height / c.height : 0;
            child->setScale(_cellAutoScaleMode == 3 ? std::min(sx, sy) : std::max(sx, sy));
        }
        float px = x ? cursorMain + shift : cursorCross, py = x ? cursorCross : cursorMain + shift;
        // Placed by its bounding box, which depends on the scale, so this must follow setScale.
        child->setBottomLeftOfBoundingBox(GXPoint(px, py));
        cursorMain += mainRef(cell) + mainRef(gap);
    }
    layout->setContentSize(S);
}

// --- stack ---

VRN_IMPLEMENT_DYNCLASS(GXStackLayoutStrategy, "GXStackLayoutStrategy")

void GXStackLayoutStrategy::setBoolProperty(const std::string& name, bool value)
{
    if (name == "nearToFar")
        _nearToFar = value;
    else
        GXLayoutStrategy::setBoolProperty(name, value);
}

void GXStackLayoutStrategy::setStringProperty(const std::string& name, const std::string& value)
{
    if (name == "orientation")
        _orientation = parseOrientation(value);
    else
        GXLayoutStrategy::setStringProperty(name, value);
}

bool GXStackLayoutStrategy::positionsChild(GXLayout* layout, GXNode* node)
{
    return !isChildIgnored(node) && node != layout;
}

void GXStackLayoutStrategy::onChildAdded(GXLayout* layout, GXNode* node)
{
    if (!isChildIgnored(node))
        layout->markDirty();
}

void GXStackLayoutStrategy::onChildRemoved(GXLayout* layout, GXNode* node)
{
    if (!isChildIgnored(node))
        layout->markDirty();
}

// Needs two loops: the first scales the children and finds the longest, and only then can the
// common step be worked out. Children are taken in their present array order; unlike box and grid,
// no sort is asked for.
void GXStackLayoutStrategy::layout(GXLayout* layout)
{
    std::vector<GXNode*> children = childrenOf(layout);
    if (children.empty())
        return;
    const bool x = _orientation == 0;
    const GXSize size = layout->getContentSize();
    const float thickness = x ? size.height : size.width, spread = x ? size.width : size.height;
    int count = 0;
    float b = 0;
    for (GXNode* child : children) {
        if (isChildIgnored(child))
            continue;
        ++count;
        // Needed so that the anchor chosen in the second loop decides which corner of the child
        // stands at pos.
        child->ignoreAnchorPointForPosition(false);
        GXSize c = child->getContentSize();
        float childThickness = x ? c.height : c.width;
        // Makes each child as thick as the layout; a child of thickness 0 gets scale 0 rather than
        // a division by zero.
        float scale = childThickness != 0 ? thickness / childThickness : 0;
        child->setScale(scale);
        b = std::max(b, (x ? c.width : c.height) * scale);
    }
    if (count == 0)
        return;
    // The step is never longer than the longest child, so no extra space opens up, and it shrinks
    // until all fit. With a spread of 300 and a longest child of 100, two children step by 100,
    // and five step by 200 / 4 = 50 and overlap. If the longest exceeds the spread, the step is 0
    // and they lie on top of each other.
    float step = count > 1 ? std::min(b, std::max(0.0f, spread - b) / (count - 1)) : 0;
    // Both directions count down by step. In the example with five children, nearToFar anchors the
    // far edges at 300, 250 and on to 100; otherwise the near edges stand at 200, 150 and on to 0.
    float pos = _nearToFar ? spread : (count - 1) * step;
    GXPoint anchor = _nearToFar ? (x ? GXPoint(1, 0) : GXPoint(0, 1)) : GXPoint(0, 0);
    for (GXNode* child : children) {
        if (isChildIgnored(child))
            continue;
        child->setAnchorPoint(anchor);
        child->setPosition(x ? GXPoint(pos, 0) : GXPoint(0, pos));
        pos -= step;
    }
}

// Makes the strategy classes known by name, which applyStrategyClass needs to create one from a
// scene. A new strategy class has to be added here as well.
void registerLayoutStrategyClasses()
{
    GXLayoutStrategy::dynClass().registerClass();
    GXBoxLayoutStrategy::dynClass().registerClass();
    GXGridLayoutStrategy::dynClass().registerClass();
    GXStackLayoutStrategy::dynClass().registerClass();
}

} // namespace gx
