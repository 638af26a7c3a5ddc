/*
 * Supplies the interchangeable placement rules that a GXLayout owns and runs, one strategy at a
 * time. Settings arrive by name through the typed setters and stay in the strategy's fields until
 * a pass calls layout(), which reads them to arrange the children. Between passes the layout can
 * ask the strategy which children it positions or sizes, and it tells the strategy about children
 * coming and going. No strategy keeps a pointer to its layout: every call that needs one receives
 * it as an argument.
 */
#pragma once
// The rules a GXLayout places its children by: a row or column with gaps,
// weights and alignments (box), lines of equal cells (grid), or children
// scaled to the layout's thickness and spread along it (stack). Strategies
// are made by class name through the VRN::DynObject registry and configured
// by named properties.
//
// Contract:
// - Setters ignore names they do not know; getters answer false for them.
// - A tag or index after "childWeight:", "minWeightedChildSize:",
//   "maxWeightedChildSize:" and "extraGap:" is read as a decimal integer; a
//   name whose number does not parse (or a negative or huge extra-gap
//   index) is ignored.
// - registerLayoutStrategyClasses registers the three concrete classes.
#include "gx/GXGeometry.h"

#include <VRN/VRNObject.h>

#include <cfloat>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gx {
class GXNode;
class GXLayout;

// Auto-scale modes shared with GXLayout::AutoScale, by value.
enum class GXAutoScaleMode {
    // GXLayout::AutoScale::mode and the grid's _cellAutoScaleMode hold these numbers as plain
    // ints, both starting at 0, which is noAutoScale. Renumbering an entry would change what
    // stored ints mean.
    noAutoScale = 0,
    autoScaleToFitWidth = 1,
    autoScaleToFitHeight = 2,
    autoScaleToRevealAll = 3,
    autoScaleWithNoBorder = 4,
    autoScaleWithNoBorderAndPan = 5
};
// Both helpers work in int rather than the enum. The enum is scoped, so passing one of its values
// to autoScaleModeName needs a static_cast.
int parseAutoScaleMode(const std::string& name);
std::string autoScaleModeName(int mode);

class GXLayoutStrategy : public VRN::DynObject {
public:
    static const VRN::DynObjectClass& dynClass();
    // A layout holds its strategy through a base pointer, so the real class is found only by this
    // virtual call. A new strategy needs its own dynClass() and this override; with the static one
    // alone, it would still report its parent's class here.
    const VRN::DynObjectClass& getDynClass() const override;
    virtual std::string getTypeName() const { return "GXLayoutStrategy"; }

    virtual void layout(GXLayout* layout) = 0;
    // Width and height are asked about separately because a strategy may control one and leave the
    // other: the grid, for instance, answers false for every height.
    virtual bool positionsChild(GXLayout* layout, GXNode* node) = 0;
    virtual bool controlsWidthOf(GXLayout* layout, GXNode* node) = 0;
    virtual bool controlsHeightOf(GXLayout* layout, GXNode* node) = 0;
    virtual void onChildAdded(GXLayout*, GXNode*) {}
    virtual void onChildRemoved(GXLayout*, GXNode*) {}

    // The bool, int and string setters have bodies in the base class, while the float one drops
    // its value. An override replaces the base body, so a subclass has to pass on names it does
    // not handle if the base is to see them.
    virtual void setBoolProperty(const std::string& name, bool value);
    virtual void setFloatProperty(const std::string&, float) {}
    virtual void setIntProperty(const std::string& name, int value);
    virtual void setStringProperty(const std::string& name, const std::string& value);
    // The default getters return false without writing to the reference, so a caller must test the
    // result or initialise its variable first.
    virtual bool getBoolProperty(const std::string&, bool&) { return false; }
    virtual bool getFloatProperty(const std::string&, float&) { return false; }
    virtual bool getIntProperty(const std::string&, int&) { return false; }
    virtual bool getStringProperty(const std::string&, std::string&) { return false; }

    bool isChildIgnored(GXNode* node) const;
    const std::string& getName() const { return _name; }

protected:
    std::string _name;
    // Being a set, it holds a tag once however often that tag is added.
    std::set<int> _ignoredTags;
    bool _debugged = false;
    bool _ignoreInvisibleChildren = false;
};

class GXBoxLayoutStrategy : public GXLayoutStrategy {
public:
    enum Alignment { None = 0, Near = 1, Center = 2, Far = 3, Fill = 4 };
    enum BoxFlag : unsigned int {
        // Each flag is one bit, so they combine in _boxFlags: FitWidth with SortByTag is 1 + 8 =
        // 9. A further flag would have to take 32.
        FitWidth = 1,
        FitHeight = 2,
        RelayoutAtOnce = 4,
        SortByTag = 8,
        UpdateChildrenFirst = 16
    };
    struct ChildWeight {
        float weight = 0;
        float minSize = 0;
        // FLT_MAX as the default leaves the size without a practical upper limit.
        float maxSize = FLT_MAX;
    };

    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;
    std::string getTypeName() const override { return "GXBoxLayoutStrategy"; }

    void layout(GXLayout* layout) override;
    bool positionsChild(GXLayout* layout, GXNode* node) override;
    bool controlsWidthOf(GXLayout* layout, GXNode* node) override;
    bool controlsHeightOf(GXLayout* layout, GXNode* node) override;
    void onChildAdded(GXLayout* layout, GXNode* node) override;
    void onChildRemoved(GXLayout* layout, GXNode* node) override;

    void setBoolProperty(const std::string& name, bool value) override;
    void setFloatProperty(const std::string& name, float value) override;
    void setIntProperty(const std::string& name, int value) override;
    void setStringProperty(const std::string& name, const std::string& value) override;
    bool getBoolProperty(const std::string& name, bool& value) override;
    bool getFloatProperty(const std::string& name, float& value) override;
    bool getIntProperty(const std::string& name, int& value) override;
    bool getStringProperty(const std::string& name, std::string& value) override;

    static Alignment alignmentFromInt(int value);
    static int alignmentToInt(Alignment value);
    // Orientations 0 and 1 both count as horizontal; any other value, such as 2 or -1, gives
    // false.
    bool isHorizontal() const { return _orientation == 0 || _orientation == 1; }
    // The equal share of "makeChildrenFits" on one axis (its available extent given).
    static float equalShare(float available, float gap, int childCount);

private:
    struct Entry;
    void relayoutOrMarkDirty(GXLayout* layout, GXNode* node);

    int _orientation = 0;
    float _gap = 0;
    // Optional so that a percentage of zero can be told from none being set.
    std::optional<float> _gapAsPercent;
    float _gapWeight = 0;
    int _childCountThresholdForDividingGap = -1;
    float _gapDividerScale = 1.0f;
    float _leftMargin = 0, _rightMargin = 0, _topMargin = 0, _bottomMargin = 0;
    unsigned int _boxFlags = 0;
    Alignment _mainAlignment = Near;
    Alignment _secondaryAlignment = Near;
    // Null until a map is allocated, so it must be tested before a lookup.
    std::unique_ptr<std::map<int, ChildWeight>> _childWeights;
    // Indexed by position, so storing at index 5 needs six elements. This is why a negative or
    // huge index has to be refused before it reaches the vector.
    std::vector<float> _extraGaps;
    bool _makeChildrenFits = false;
    int _adjustScaleToMinOfDescendant = -1;
};

class GXGridLayoutStrategy : public GXLayoutStrategy {
public:
    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;
    std::string getTypeName() const override { return "GXGridLayoutStrategy"; }

    void layout(GXLayout* layout) override;
    bool positionsChild(GXLayout* layout, GXNode* node) override;
    bool controlsWidthOf(GXLayout* layout, GXNode* node) override;
    bool controlsHeightOf(GXLayout*, GXNode*) override { return false; }
    void onChildAdded(GXLayout* layout, GXNode* node) override;
    void onChildRemoved(GXLayout* layout, GXNode* node) override;

    void setBoolProperty(const std::string& name, bool value) override;
    void setFloatProperty(const std::string& name, float value) override;
    void setIntProperty(const std::string& name, int value) override;
    void setStringProperty(const std::string& name, const std::string& value) override;
    bool getBoolProperty(const std::string& name, bool& value) override;
    bool getFloatProperty(const std::string& name, float& value) override;
    bool getIntProperty(const std::string& name, int& value) override;
    bool getStringProperty(const std::string& name, std::string& value) override;

private:
    int _orientation = 0;
    bool _fillFirstNearLines = false;
    // Starts at zero, so an integer division by it is valid only once a positive count has been
    // set.
    int _columnCount = 0;
    GXSize _gap;
    int _cellAutoScaleMode = 0;
    GXSize _cellSize;
    bool _fitLayoutContentHeight = false;
    float _leftMargin = 0, _rightMargin = 0, _topMargin = 0, _bottomMargin = 0;
    bool _centerLastLine = false;
    bool _adjustChildSizeToFit = false;
};

class GXStackLayoutStrategy : public GXLayoutStrategy {
public:
    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;
    std::string getTypeName() const override { return "GXStackLayoutStrategy"; }

    void layout(GXLayout* layout) override;
    bool positionsChild(GXLayout* layout, GXNode* node) override;
    // The stack claims neither dimension of a child, so positionsChild() is the only one of the
    // three queries that can answer true for it.
    bool controlsWidthOf(GXLayout*, GXNode*) override { return false; }
    bool controlsHeightOf(GXLayout*, GXNode*) override { return false; }
    void onChildAdded(GXLayout* layout, GXNode* node) override;
    void onChildRemoved(GXLayout* layout, GXNode* node) override;

    // Only bool and string settings are handled here. Float values end in the base's empty setter,
    // and since no getter is overridden, reading back a setting the stack does hold, such as its
    // orientation, still answers false.
    void setBoolProperty(const std::string& name, bool value) override;
    void setStringProperty(const std::string& name, const std::string& value) override;

private:
    int _orientation = 0;
    bool _nearToFar = true;
};

// Registers "GXBoxLayoutStrategy", "GXGridLayoutStrategy" and "GXStackLayoutStrategy".
void registerLayoutStrategyClasses();

} // namespace gx
