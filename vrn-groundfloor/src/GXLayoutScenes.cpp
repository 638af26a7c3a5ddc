/*
 * Carries layout settings between scene property records and live nodes, in both directions. On
 * reading, a class's apply function lets applyNodeClass handle the general properties first, then
 * walks the list in order and sends each record to the layout itself or, by name, to the strategy
 * it has at that moment. On extraction, the extract functions query the node and add records to
 * the element, using one reference list for the layout and another for its strategy.
 * registerFrameworkSceneClasses ties both directions to class names.
 */
#include "groundfloor/GXLayoutScenes.h"

#include "groundfloor/GXRadioButtonGroup.h"

#include "groundfloor/GXLayout.h"
#include "groundfloor/GXSpinner.h"

#include "gxext/xmlscene/GXBLoaderExtraction.h"
#include "gxext/xmlscene/GXBLoaderKeys.h"
#include "gxext/xmlscene/GXBLoaderNames.h"

#include "gx/GXLog.h"

#include <regex>
#include <set>

namespace gx {
namespace extension {
namespace Properties {

namespace N = PropertyNames;
using namespace Extraction;

namespace {

// Names that go to the strategy as text. Like the sets below, it is built on the first call and
// then shared by reference. A name outside these sets that no apply function tests for itself is
// dropped without a message.
const std::set<std::string>& strategyTexts()
{
    static const std::set<std::string> names = {N::orientation(), N::cellAutoScaleMode(), N::cellSize()};
    return names;
}
const std::set<std::string>& strategyInts()
{
    static const std::set<std::string> names = {N::mainAlignment(), N::secondaryAlignment(), N::columnCount(),
                                                N::adjustScaleToMinOfDescendant()};
    return names;
}
const std::set<std::string>& strategyBools()
{
    static const std::set<std::string> names = {
        N::useChildTagToSortLayout(), N::fitLayoutContentHeight(), N::fillFirstNearLines(),      N::makeChildrenFits(),
        N::adjustChildSizeToFit(),    N::centerLastLine(),         N::ignoreSecondaryAlignment()};
    return names;
}
const std::set<std::string>& strategyFloats()
{
    static const std::set<std::string> names = {N::childCountThresholdForDividingGap(),
                                                N::gap(),
                                                N::leftMargin(),
                                                N::rightMargin(),
                                                N::topMargin(),
                                                N::bottomMargin(),
                                                N::gapWeight(),
                                                N::gapAsPercent()};
    return names;
}

// An unknown class keeps the strategy the layout has, so nothing is ever set through a missing one.
void applyStrategyClass(GXLayout& layout, const OneStringProperty& r)
{
    // Lookup, creation and cast can each fail, and all three failures end in the same null
    // strategy. The dynamic_cast also turns away a class that exists but is no strategy; that
    // object still belongs to this function and is deleted, which does nothing when it is null.
    const VRN::DynObjectClass* record = VRN::DynObjectClass::findByName(r.value.text);
    VRN::DynObject* object = record ? record->createInstance() : nullptr;
    auto* strategy = dynamic_cast<GXLayoutStrategy*>(object);
    if (!strategy) {
        delete object;
        log(LogSeverity::warning, "",
            "GXLayout: '" + r.value.text + "' is not a layout strategy; the layout keeps its strategy (line " +
                std::to_string(r.value.line) + ")");
        return;
    }
    // The strategy keeps the class name the scene gave it.
    strategy->setStringProperty("name", r.value.text);
    // From here the layout holds the pointer; this function must not delete it.
    layout.setStrategy(strategy);
}

// Handles both forms of the name: plain "autoScaleMode" sets the layout's own scale, while
// "autoScaleMode:3" sets the one for child index 3. Group 2 of the match holds the index, and its
// being empty selects the first form.
void applyAutoScaleMode(GXLayout& layout, const OneStringProperty& r, const std::smatch& match)
{
    // An unknown word gives mode 0, the same as "noAutoScale".
    const int mode = parseAutoScaleMode(r.value.text);
    bool created = false;
    GXLayout::AutoScale* scale = nullptr;
    if (match[2].length() == 0) {
        scale = &layout.ownAutoScale(&created);
    } else {
        // Only out_of_range is caught, so the pattern has to let nothing into group 2 that
        // std::stoi cannot read as a number. An index too large for int is logged and the layout
        // stays as it was.
        try {
            scale = &layout.childAutoScale(std::stoi(match[2].str()), &created);
        } catch (const std::out_of_range&) {
            log(LogSeverity::error, "",
                "Couldn't parse int: stoi argument out of range(line " + std::to_string(r.value.line) + ")");
            return;
        }
    }
    // An entry that was just created counts as a change even if its starting mode equals the
    // requested one. Setting the same mode again on an existing entry leaves the layout clean and
    // costs no new layout pass.
    if (created || scale->mode != mode) {
        scale->mode = mode;
        layout.markDirty();
    }
}

// Tries the strategy class first, then the strategy's own text settings, then the auto-scale
// pattern. A strategy setting that arrives while the layout has no strategy is dropped here and
// does not go on to the pattern.
void applyLayoutText(GXLayout& layout, const OneStringProperty& r)
{
    // Static because compiling a regex is costly and this runs for each text record.
    static const std::regex pattern(GXBKeys::kAutoScaleModePattern);
    std::smatch match;
    if (r.name == N::strategy())
        applyStrategyClass(layout, r);
    else if (strategyTexts().count(r.name)) {
        if (layout.getStrategy())
            layout.getStrategy()->setStringProperty(r.name, r.value.text);
    } else if (std::regex_match(r.name, match, pattern))
        applyAutoScaleMode(layout, r, match);
}

void applyLayoutBool(GXLayout& layout, const OneBoolProperty& r)
{
    const bool v = r.value.value;
    // The comma keeps both setters under the one condition. Since records apply in list order, a
    // later width or height record can still override one half of the combined setting.
    if (r.name == N::resizeToFitParentBounds())
        layout.setResizeWidthToFitParentBounds(v), layout.setResizeHeightToFitParentBounds(v);
    else if (r.name == N::resizeWidthToFitParentBounds())
        layout.setResizeWidthToFitParentBounds(v);
    else if (r.name == N::resizeHeightToFitParentBounds())
        layout.setResizeHeightToFitParentBounds(v);
    else if (r.name == N::clipsToBounds())
        layout.setClipToBounds(v);
    else if (strategyBools().count(r.name) && layout.getStrategy())
        layout.getStrategy()->setBoolProperty(r.name, v);
}

void applyLayoutFloat(GXLayout& layout, const OneFloatProperty& r)
{
    const float v = r.value.value;
    // The extra sizes and scale limits are written straight into the layout's own structures
    // through references, while the names in strategyFloats go through the strategy's setter.
    if (r.name == N::extraWidthWhenFittingParentWidth())
        layout.extraParentFitSize().width = v;
    else if (r.name == N::extraHeightWhenFittingParentHeight())
        layout.extraParentFitSize().height = v;
    else if (r.name == N::minAutoScale())
        layout.ownAutoScale().minScale = v;
    else if (r.name == N::maxAutoScale())
        layout.ownAutoScale().maxScale = v;
    else if (strategyFloats().count(r.name) && layout.getStrategy())
        layout.getStrategy()->setFloatProperty(r.name, v);
}

void applyLayoutInt(GXLayout& layout, const OneIntProperty& r)
{
    if (r.name == N::siblingTagToFitScale())
        layout.setSiblingTagToFitScale(r.value.value);
    else if (strategyInts().count(r.name) && layout.getStrategy())
        layout.getStrategy()->setIntProperty(r.name, r.value.value);
}

void applyLayoutGeometry(GXLayout& layout, const TwoFloatOneIntProperty& r)
{
    // A content size of 0 by 0 is skipped, so the node keeps the size it has. One zero is enough
    // to pass: 0 by 50 is still applied. The type value travels along with the numbers, as they
    // mean nothing without it.
    if (r.name == N::position())
        layout.setChildRelativePosition(&layout, GXPoint(r.x.value, r.y.value), r.type.value, false);
    else if (r.name == N::contentSize() && !(r.x.value == 0 && r.y.value == 0))
        layout.setChildRelativeSize(&layout, GXSize(r.x.value, r.y.value), r.type.value, false);
}

void applySmartLayerGroup(GXSmartLayer& layer, const PropertyList& list)
{
    // Only bool records matter to this class; records of other kinds in the list are passed over.
    for (const PropertyVariant& record : list)
        if (const auto* r = std::get_if<OneBoolProperty>(&record)) {
            if (r->name == N::clipsToBounds())
                layer.setClipToBounds(r->value.value);
            else if (r->name == N::fullyDiscardInRenderingToTexture())
                layer.setFlag(GXSmartLayer::FullyDiscardInRenderTexture, r->value.value);
        }
}

} // namespace

void applyLayoutGroup(GXNode& node, const PropertyList& list)
{
    // The cast lets callers pass a plain GXNode; one that is not a GXLayout is left untouched.
    auto* layout = dynamic_cast<GXLayout*>(&node);
    if (!layout)
        return;
    // List order is the order of effect. A strategy setting placed before the "strategy" record
    // goes to the old strategy, one placed after it goes to the new one. Each variant holds
    // exactly one kind, so at most one branch runs.
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneStringProperty>(&record))
            applyLayoutText(*layout, *r);
        else if (const auto* r = std::get_if<OneIntProperty>(&record))
            applyLayoutInt(*layout, *r);
        else if (const auto* r = std::get_if<OneBoolProperty>(&record))
            applyLayoutBool(*layout, *r);
        else if (const auto* r = std::get_if<OneFloatProperty>(&record))
            applyLayoutFloat(*layout, *r);
        else if (const auto* r = std::get_if<TwoFloatOneIntProperty>(&record))
            applyLayoutGeometry(*layout, *r);
    }
}

// The visitor for the node comes from applyNodeClass and is returned unchanged; the other groups
// only add settings to the same node from the same list.
NodeVisitor applyLayoutClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeClass(node, list, p);
    applyLayerInputGroup(node, list);
    applyColourGroup(node, list);
    applyFocusGroup(node, list);
    applyLayoutGroup(node, list);
    return v;
}

NodeVisitor applyRadioButtonGroupClass(GXNode& node, const PropertyList& list,
                                       const NodeFactory::NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeClass(node, list, p);
    applyLayoutGroup(node, list);
    return v;
}

NodeVisitor applySmartLayerClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeClass(node, list, p);
    // The static_cast has no check of its own. It relies on this function being registered
    // together with the GXSmartLayer creator, so registering it for an unrelated class would be
    // undefined behaviour.
    applySmartLayerGroup(static_cast<GXSmartLayer&>(node), list);
    return v;
}

namespace {

// All auto-scale records of one layout carry the bookkeeping of the first matching reference record.
void writeAutoScaleModeProperty(const std::string& suffix, const std::string& word, GXBNodeElement& e,
                                const PropertyList* ref)
{
    OneStringProperty record;
    // The whole value is copied first because it brings the bookkeeping along. The text must be
    // set after that, or the reference's old word would replace the current one.
    if (ref)
        if (auto found = findPropertyOfKind<OneStringProperty>(GXBKeys::kAutoScaleModePattern, *ref))
            record.value = found->value;
    record.name = "autoScaleMode" + suffix;
    record.value.text = word;
    e.properties.emplace_back(std::move(record));
}

// Writes either the per-child modes or the layout's own mode, not both: as soon as child entries
// exist, the own mode is left out. Mode 0 is not written, and reading a scene without the record
// sets no mode. Child index 2 with mode 1 becomes "autoScaleMode:2" with the text
// "autoScaleToFitWidth".
void extractAutoScaleModes(GXLayout& layout, GXBNodeElement& e, const PropertyList* ref)
{
    if (layout.childAutoScales().empty()) {
        // ownAutoScale can create the entry, as its created flag shows, so hasOwnAutoScale is
        // asked first to keep extraction from changing the layout.
        const int mode = layout.hasOwnAutoScale() ? layout.ownAutoScale().mode : 0;
        if (mode != 0)
            writeAutoScaleModeProperty("", autoScaleModeName(mode), e, ref);
        return;
    }
    for (const auto& [index, scale] : layout.childAutoScales())
        if (scale.mode != 0)
            writeAutoScaleModeProperty(":" + std::to_string(index), autoScaleModeName(scale.mode), e, ref);
}

// Collects flags, integers and texts. Properties of the layout are matched against ref and those
// of the strategy against sref; mixing the two would pair a record with the wrong reference.
void extractMainList(GXLayout& layout, GXBNodeElement& e, const NodePropertiesParameters& p)
{
    const PropertyList *ref = p.reference, *sref = p.strategyReference;
    GXLayoutStrategy* s = layout.getStrategy();
    writeOneBool(N::resizeToFitParentBounds(), layout.isResizeToFitParentBounds(), e, ref, false);
    writeOneBool(N::resizeWidthToFitParentBounds(), layout.isResizeWidthToFitParentBounds(), e, ref, false);
    writeOneBool(N::resizeHeightToFitParentBounds(), layout.isResizeHeightToFitParentBounds(), e, ref, false);
    writeOneBool(N::clipsToBounds(), layout.hasFlag(GXSmartLayer::ClipToBounds), e, ref, false);
    // One list of names serves each strategy class, because a getter returns false for a name its
    // class does not have and nothing is written then. A box strategy, for instance, answers false
    // for centerLastLine.
    for (const std::string& name : {N::useChildTagToSortLayout(), N::fitLayoutContentHeight(), N::makeChildrenFits(),
                                    N::adjustChildSizeToFit(), N::centerLastLine(), N::ignoreSecondaryAlignment()}) {
        bool value = false;
        if (s && s->getBoolProperty(name, value))
            writeOneBool(name, value, e, sref, true);
    }
    writeOneInt(N::siblingTagToFitScale(), layout.getSiblingTagToFitScale(), e, ref, false);
    for (const std::string& name :
         {N::mainAlignment(), N::secondaryAlignment(), N::columnCount(), N::adjustScaleToMinOfDescendant()}) {
        int value = 0;
        if (s && s->getIntProperty(name, value))
            writeOneInt(name, value, e, sref, true);
    }
    if (s)
        writeOneString(N::strategy(), s->getTypeName(), e, ref, false);
    // An empty text is treated as not set and gives no record.
    for (const std::string& name : {N::orientation(), N::cellAutoScaleMode(), N::cellSize()}) {
        std::string value;
        if (s && s->getStringProperty(name, value) && !value.empty())
            writeOneString(name, value, e, sref, true);
    }
    extractAutoScaleModes(layout, e, ref);
}

void extractNumberList(GXLayout& layout, GXBNodeElement& e, const NodePropertiesParameters& p)
{
    const PropertyList *ref = p.reference, *sref = p.strategyReference;
    writeOneFloat(N::extraWidthWhenFittingParentWidth(), layout.extraParentFitSize().width, e, ref, false);
    writeOneFloat(N::extraHeightWhenFittingParentHeight(), layout.extraParentFitSize().height, e, ref, false);
    const bool own = layout.hasOwnAutoScale();
    // Without an own auto-scale entry the limits are reported as 0, again without creating one.
    writeOneFloat(N::minAutoScale(), own ? layout.ownAutoScale().minScale : 0, e, ref, false);
    writeOneFloat(N::maxAutoScale(), own ? layout.ownAutoScale().maxScale : 0, e, ref, false);
    GXLayoutStrategy* s = layout.getStrategy();
    // Zero values are left out here, unlike the bools and integers of extractMainList, which are
    // passed on whatever their value.
    for (const std::string& name : {N::childCountThresholdForDividingGap(), N::gap(), N::leftMargin(), N::rightMargin(),
                                    N::topMargin(), N::bottomMargin(), N::gapWeight(), N::gapAsPercent()}) {
        float value = 0;
        if (s && s->getFloatProperty(name, value) && value != 0)
            writeOneFloat(name, value, e, sref, true);
    }
}

void extractLayoutGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p)
{
    auto& layout = static_cast<GXLayout&>(node);
    extractMainList(layout, e, p);
    extractNumberList(layout, e, p);
}

// Passes on only flags that are set; a cleared flag gives no record. The cast relies on the
// function being registered for GXSmartLayer.
void extractSmartLayerGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p)
{
    auto& layer = static_cast<GXSmartLayer&>(node);
    if (layer.hasFlag(GXSmartLayer::FullyDiscardInRenderTexture))
        writeOneBool(N::fullyDiscardInRenderingToTexture(), true, e, p.reference, false);
    if (layer.hasFlag(GXSmartLayer::ClipToBounds))
        writeOneBool(N::clipsToBounds(), true, e, p.reference, false);
}

// Wraps T::create so that all classes share one signature. The cast to GXNode* is an upcast, so T
// must derive from GXNode or this does not compile.
template <class T>
std::function<GXNode*()> creator()
{
    return [] { return static_cast<GXNode*>(T::create()); };
}

} // namespace
} // namespace Properties

void registerFrameworkSceneClasses()
{
    // Repeated calls do nothing. The flag is set before the work starts, so a nested call during
    // registration returns at once too. It is a plain bool, so calls belong on one thread.
    static bool done = false;
    if (done)
        return;
    done = true;
    // applyStrategyClass finds strategies by class name, so they are registered before any layout
    // can be built from a scene.
    gx::registerLayoutStrategyClasses();
    using namespace Properties;
    NodeFactory::registerNodeCreator("GXLayout", NodeFactory::makeSpawnNode(creator<GXLayout>(), applyLayoutClass));
    NodeFactory::registerNodeCreator("GXSmartLayer",
                                     NodeFactory::makeSpawnNode(creator<GXSmartLayer>(), applySmartLayerClass));
    NodeFactory::registerNodeCreator("GXSpinner", NodeFactory::makeSpawnNode(creator<GXSpinner>(), applyNodeClass));
    NodeFactory::registerNodeCreator(
        "GXRadioButtonGroup", NodeFactory::makeSpawnNode(creator<GXRadioButtonGroup>(), applyRadioButtonGroupClass));
    // GXLayout and GXSmartLayer also get a way back to scene records; the group functions listed
    // here run on the same node and fill the same element.
    registerExtractionFunction("GXLayout", walkGroups({extractNodeGroup, extractColourGroup, extractLayerGroup,
                                                       extractLayoutGroup, extractFocusGroup}));
    registerExtractionFunction("GXSmartLayer", walkGroups({extractNodeGroup, extractSmartLayerGroup}));
}

} // namespace extension
} // namespace gx
