/*
 * Builds framework nodes from named properties. registerFrameworkNodeLoaders puts one loader per
 * node class name into the library; createGXNode makes the node, and the onHandlePropType methods
 * take its properties one at a time. Each handler casts the node, consumes the names it knows and
 * passes others to its base loader, so an inherited property reaches the level that owns it.
 * GXLayoutLoader also keeps the unresolved position and size on the layout, so that later passes
 * can resolve them again. Property order matters there: a strategy must be set before its own
 * properties arrive.
 */
#include "groundfloor/GXFrameworkLoaders.h"

#include "groundfloor/GXAutoScrollableEditBoxContainer.h"
#include "groundfloor/GXDoubleSidedLayer.h"
#include "groundfloor/GXLayout.h"
#include "groundfloor/GXLoadableSpriteBatchNode.h"
#include "groundfloor/GXMultiPassSprite.h"
#include "groundfloor/GXMultilineTextBox.h"
#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/GXSpinner.h"

#include "gxext/loaders/GXForkButtonLoaders.h"

#include "gx/GXLog.h"
#include "gx/GXTooltip.h"

#include <cerrno>
#include <cstdlib>

namespace gx {
namespace extension {

namespace {
// Marks a property meant for the layout's strategy and not the layout itself: "strategyProp:gap"
// reaches the strategy as "gap".
const std::string kStrategyProp = "strategyProp:";

// The rest of a name after a prefix ("strategyProp:", or a tag after "minAutoScale").
bool afterPrefix(const std::string& name, const std::string& prefix, std::string* rest)
{
    // A name shorter than the prefix compares unequal, so it needs no length check. rest is
    // written only on a match, which lets callers try several prefixes in turn with the same
    // string.
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    *rest = name.substr(prefix.size());
    return true;
}

// "" for no tag; ":<decimal>" for one; anything else is not a tag.
bool parseTagSuffix(const std::string& rest, bool* hasTag, int* tag)
{
    if (rest.empty()) {
        *hasTag = false;
        return true;
    }
    // A lone colon has no number and is refused; the caller then treats the whole name as unknown
    // and hands it on.
    if (rest[0] != ':' || rest.size() < 2)
        return false;
    // strtol sets errno on overflow but doesn't clear it on success, so a stale value would make a
    // good tag look bad.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(rest.c_str() + 1, &end, 10);
    // The end check refuses trailing text, and the range check matters where long is wider than
    // int. ":12" gives tag 12 and ":-3" gives -3, while ":12x" stops at the x and ":3000000000" is
    // out of range.
    if (errno || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    *hasTag = true;
    *tag = static_cast<int>(v);
    return true;
}

// Finishes a node just created with new. Its first reference is released when init fails, and the
// caller gets nullptr; on success the autorelease pool takes it over, so whoever wants to keep the
// node must retain it.
template <typename Node>
GXNode* made(Node* node)
{
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

// Turns an exception from decode into a flag, so one malformed size doesn't stop the load. The
// GXSize returned with ok false is a filler and must not be used.
GXSize parseSizeText(const std::string& text, bool* ok)
{
    try {
        *ok = true;
        return GXSize::decode(text);
    } catch (...) {
        *ok = false;
        return GXSize();
    }
}
} // namespace

// --- smart layer ---

GXSmartLayerLoader* GXSmartLayerLoader::create()
{
    auto* loader = new GXSmartLayerLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXSmartLayerLoader::createGXNode(GXNode*, GXBReader*) { return made(new GXSmartLayer()); }

void GXSmartLayerLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                               GXBReader* reader)
{
    auto* layer = dynamic_cast<GXSmartLayer*>(node);
    if (!layer) {
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
        return;
    }
    // Property and flag names don't always match, so this table ties them together:
    // shouldDiscardNonDescendantNativeNodes, for one, sets PostNativeViewNotifications. A new
    // plain flag needs just a row here; an inverted one belongs in the chain below.
    static const std::pair<const char*, unsigned int> bits[] = {
        {"clipToBounds", GXSmartLayer::ClipToBounds},
        {"discardSelfInRenderTexture", GXSmartLayer::DiscardSelfInRenderTexture},
        {"shouldRenderOnlyOnceInTextureWithMask", GXSmartLayer::RenderOnceWithMask},
        {"saveOpacitiesAfterLoad", GXSmartLayer::SaveOpacitiesAfterLoad},
        {"shouldDiscardNonDescendantNativeNodes", GXSmartLayer::PostNativeViewNotifications},
        {"isClickThrough", GXSmartLayer::ClickThrough},
        {"fullyDiscardInRenderingToTexture", GXSmartLayer::FullyDiscardInRenderTexture}};
    for (const auto& b : bits)
        if (name == b.first) {
            layer->setFlag(b.second, value);
            return;
        }
    // isMouseOverEnabled is stored inverted, as a disabled bit: true clears MouseOverDisabled and
    // false sets it.
    if (name == "useRenderTexture")
        layer->setUseRenderTexture(value);
    else if (name == "isEnabled")
        layer->setUserInteractionEnabled(value);
    else if (name == "isMouseOverEnabled")
        layer->setFlag(GXSmartLayer::MouseOverDisabled, !value);
    else
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXSmartLayerLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                               GXBReader* reader)
{
    auto* layer = dynamic_cast<GXSmartLayer*>(node);
    if (layer && name == "renderTextureDensity")
        layer->setRenderTextureDensity(value);
    else
        GXNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void GXSmartLayerLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                                 GXBReader* reader)
{
    auto* layer = dynamic_cast<GXSmartLayer*>(node);
    if (layer && name == "maskSpriteTag")
        layer->setMaskSpriteTag(value);
    else if (!FocusableObject::parseFirstFocusOrderProperty(node, name, value))
        GXNodeLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
}

void GXSmartLayerLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                const std::string& value, GXBReader* reader)
{
    auto* layer = dynamic_cast<GXSmartLayer*>(node);
    if (layer && name == "tooltipText")
        layer->setTooltip(GXTextTooltip::create(value).get());
    else if (layer && name == "tooltipLocalizedStringKey")
        layer->setTooltip(GXTextTooltip::createWithLocalizedKey(value).get());
    else if (!FocusableObject::parseFocusTypeProperty(node, name, value))
        GXNodeLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

// --- layout ---

GXLayoutLoader* GXLayoutLoader::create()
{
    auto* loader = new GXLayoutLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXLayoutLoader::createGXNode(GXNode*, GXBReader*) { return made(new GXLayout()); }

void GXLayoutLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                           GXBReader* reader)
{
    auto* layout = dynamic_cast<GXLayout*>(node);
    std::string rest;
    if (!layout) {
        GXSmartLayerLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
    } else if (afterPrefix(name, kStrategyProp, &rest)) {
        // A strategy property that arrives while the layout has no strategy is dropped without a
        // message, so "strategy" has to come first in the loaded data. The float, integer and
        // string handlers follow the same rule.
        if (layout->getStrategy())
            layout->getStrategy()->setBoolProperty(rest, value);
    } else if (name == "resizeToFitParentBounds") {
        layout->setResizeWidthToFitParentBounds(value);
        layout->setResizeHeightToFitParentBounds(value);
    } else if (name == "ignorePosition" || name == "ignoreSize") {
        // A layout keeps its own geometry in its own map, with itself as the key. The ignore flag
        // shares a record with the value, and getAbsolutePosition and getAbsoluteSize below
        // replace that record with ignore false, so the flag lasts only if it is read after the
        // position or size it refers to.
        auto& geometry = layout->geometryFor(layout);
        auto& record = name == "ignorePosition" ? geometry.position : geometry.size;
        if (!record)
            record = GXLayout::RelativeGeometry();
        if (record->ignore != value) {
            record->ignore = value;
            layout->markDirty();
        }
    } else if (name == "resizeWidthToFitParentBounds") {
        layout->setResizeWidthToFitParentBounds(value);
    } else if (name == "resizeHeightToFitParentBounds") {
        layout->setResizeHeightToFitParentBounds(value);
    } else if (name == "debugged") {
        layout->setDebugged(value);
    } else {
        GXSmartLayerLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
    }
}

void GXLayoutLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                           GXBReader* reader)
{
    auto* layout = dynamic_cast<GXLayout*>(node);
    std::string rest;
    bool hasTag = false;
    int tag = 0;
    if (!layout) {
        GXSmartLayerLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
    } else if (afterPrefix(name, kStrategyProp, &rest)) {
        if (layout->getStrategy())
            layout->getStrategy()->setFloatProperty(rest, value);
    } else if ((afterPrefix(name, "minAutoScale", &rest) || afterPrefix(name, "maxAutoScale", &rest)) &&
               parseTagSuffix(rest, &hasTag, &tag)) {
        // Both prefixes leave the same kind of rest, so the first three letters decide which limit
        // is meant. "maxAutoScale:7" sets maxScale for children tagged 7; plain "minAutoScale"
        // sets minScale for the layout's own scale. A missing entry is created by the lookup, and
        // the two limits may come in either order.
        bool min = name.compare(0, 3, "min") == 0;
        GXLayout::AutoScale& scale = hasTag ? layout->childAutoScale(tag) : layout->ownAutoScale();
        (min ? scale.minScale : scale.maxScale) = value;
        if (hasTag)
            layout->markDirty();
    } else if (name == "extraWidthWhenFittingParentWidth") {
        layout->extraParentFitSize().width = value;
    } else if (name == "extraHeightWhenFittingParentHeight") {
        layout->extraParentFitSize().height = value;
    } else {
        GXSmartLayerLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
    }
}

void GXLayoutLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                             GXBReader* reader)
{
    auto* layout = dynamic_cast<GXLayout*>(node);
    std::string rest;
    if (!layout)
        GXSmartLayerLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
    else if (afterPrefix(name, kStrategyProp, &rest)) {
        if (layout->getStrategy())
            layout->getStrategy()->setIntProperty(rest, value);
    } else if (name == "siblingTagToFitScale")
        layout->setSiblingTagToFitScale(value);
    else
        GXSmartLayerLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
}

void GXLayoutLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                            const std::string& value, GXBReader* reader)
{
    auto* layout = dynamic_cast<GXLayout*>(node);
    std::string rest;
    bool hasTag = false;
    int tag = 0;
    if (!layout) {
        GXSmartLayerLoader::onHandlePropTypeString(node, parent, name, value, reader);
    } else if (afterPrefix(name, kStrategyProp, &rest)) {
        if (layout->getStrategy())
            layout->getStrategy()->setStringProperty(rest, value);
    } else if (afterPrefix(name, "autoScaleMode", &rest) && parseTagSuffix(rest, &hasTag, &tag)) {
        int mode = parseAutoScaleMode(value);
        bool created = false;
        GXLayout::AutoScale& scale = hasTag ? layout->childAutoScale(tag, &created) : layout->ownAutoScale(&created);
        // A newly made entry marks the layout dirty even when its default mode equals the loaded
        // one, because until now no entry applied at all.
        if (created || scale.mode != mode) {
            scale.mode = mode;
            layout->markDirty();
        }
    } else if (name == "strategy") {
        // The strategy is created by class name, so registerLayoutStrategyClasses must have run
        // before a layout is loaded. An unknown name gives a null record.
        const VRN::DynObjectClass* record = VRN::DynObjectClass::findByName(value);
        VRN::DynObject* object = record ? record->createInstance() : nullptr;
        auto* strategy = dynamic_cast<GXLayoutStrategy*>(object);
        // Covers both an unknown name and a known class that isn't a strategy. In the second case
        // the new object has no owner, so it is deleted here; in the first, delete on null does
        // nothing.
        if (!strategy) {
            delete object;
            log(LogSeverity::warning, "",
                "GXLayout: '" + value + "' is not a registered layout strategy; the layout has none");
        }
        // Reached in the failing case too: null clears whatever strategy the layout had, and
        // loading goes on. On success the layout takes over the object.
        layout->setStrategy(strategy);
    } else if (name == "minimumContentSize") {
        bool ok = false;
        GXSize size = parseSizeText(value, &ok);
        if (ok)
            layout->setMinimumContentSize(size);
    } else if (name == "contentSize") {
        // An explicit content size becomes the layout's own size record, with type 0, and replaces
        // one recorded earlier by getAbsoluteSize. A size of 0 by 0 is dropped by
        // setChildRelativeSize, so the earlier record stays.
        bool ok = false;
        GXSize size = parseSizeText(value, &ok);
        if (ok)
            layout->setChildRelativeSize(layout, size, 0, false);
    } else {
        GXSmartLayerLoader::onHandlePropTypeString(node, parent, name, value, reader);
    }
}

// Catches the stored point before it is resolved. The point and its type go into the layout's own
// record, so applyRelativeGeometry can resolve them again when the parent's size changes; the
// return value is still the base loader's position for the present container.
GXPoint GXLayoutLoader::getAbsolutePosition(GXNode* node, GXNode* parent, const GXPoint& stored, int type,
                                            const GXSize& container, const std::string& name)
{
    if (auto* layout = dynamic_cast<GXLayout*>(node))
        layout->setChildRelativePosition(layout, stored, type, false);
    return GXSmartLayerLoader::getAbsolutePosition(node, parent, stored, type, container, name);
}

// Does the same for the size. GXLayout::onChildSizeLoaded skips children that are layouts because
// their size is recorded here, on the child itself.
GXSize GXLayoutLoader::getAbsoluteSize(GXNode* node, GXNode* parent, const GXSize& stored, int type,
                                       const GXSize& container)
{
    if (auto* layout = dynamic_cast<GXLayout*>(node))
        layout->setChildRelativeSize(layout, stored, type, false);
    return GXSmartLayerLoader::getAbsoluteSize(node, parent, stored, type, container);
}

// --- the other framework nodes ---

GXDoubleSidedLayerLoader* GXDoubleSidedLayerLoader::create()
{
    auto* loader = new GXDoubleSidedLayerLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXDoubleSidedLayerLoader::createGXNode(GXNode*, GXBReader*) { return made(new GXDoubleSidedLayer()); }

void GXDoubleSidedLayerLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                                       GXBReader* reader)
{
    auto* layer = dynamic_cast<GXDoubleSidedLayer*>(node);
    if (layer && name == "frontNodeTag") {
        // Only the tag is noted here, not a node. The separate flag tells a loaded tag from one
        // never given, whatever its number, so the two fields must be written together.
        layer->pendingFaceTags().frontTag = value;
        layer->pendingFaceTags().hasFrontTag = true;
    } else if (layer && name == "backNodeTag") {
        layer->pendingFaceTags().backTag = value;
        layer->pendingFaceTags().hasBackTag = true;
    } else {
        GXSmartLayerLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
    }
}

GXAutoScrollableEditBoxContainerLoader* GXAutoScrollableEditBoxContainerLoader::create()
{
    auto* loader = new GXAutoScrollableEditBoxContainerLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXAutoScrollableEditBoxContainerLoader::createGXNode(GXNode*, GXBReader*)
{
    return made(new GXAutoScrollableEditBoxContainer());
}

void GXAutoScrollableEditBoxContainerLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent,
                                                                   const std::string& name, float value,
                                                                   GXBReader* reader)
{
    auto* container = dynamic_cast<GXAutoScrollableEditBoxContainer*>(node);
    if (container && name == "distanceFromKeyboard")
        container->setDistanceFromKeyboard(value);
    else
        GXSmartLayerLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

GXLoadableSpriteBatchNodeLoader* GXLoadableSpriteBatchNodeLoader::create()
{
    auto* loader = new GXLoadableSpriteBatchNodeLoader();
    loader->autorelease();
    return loader;
}

// Spelled out instead of calling made, because the node has to leave here already marked as
// loading, and that mark is set only once init has succeeded.
GXNode* GXLoadableSpriteBatchNodeLoader::createGXNode(GXNode*, GXBReader*)
{
    auto* node = new GXLoadableSpriteBatchNode();
    if (!node->init()) {
        node->release();
        return nullptr;
    }
    node->setLoading(true);
    node->autorelease();
    return node;
}

GXMultiPassSpriteLoader* GXMultiPassSpriteLoader::create()
{
    auto* loader = new GXMultiPassSpriteLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXMultiPassSpriteLoader::createGXNode(GXNode*, GXBReader*) { return made(new GXMultiPassSprite()); }

void GXMultiPassSpriteLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                                      GXBReader* reader)
{
    auto* sprite = dynamic_cast<GXMultiPassSprite*>(node);
    // Negative counts become 0. Without this check the cast would turn -1 into 4294967295 passes
    // where unsigned int has 32 bits.
    if (sprite && name == "nbRenderingPasses")
        sprite->setRenderingPasses(value < 0 ? 0u : static_cast<unsigned int>(value));
    else
        GXNodeLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
}

// --- radio groups ---

GXRadioButtonGroupLoader* GXRadioButtonGroupLoader::create()
{
    auto* loader = new GXRadioButtonGroupLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXRadioButtonGroupLoader::createGXNode(GXNode*, GXBReader*) { return made(new GXRadioButtonGroup()); }

GXPopupRadioButtonGroupLoader* GXPopupRadioButtonGroupLoader::create()
{
    auto* loader = new GXPopupRadioButtonGroupLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXPopupRadioButtonGroupLoader::createGXNode(GXNode*, GXBReader*) { return made(new GXPopupRadioButtonGroup()); }

// --- the spinner ---

GXSpinnerLoader* GXSpinnerLoader::create()
{
    auto* loader = new GXSpinnerLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXSpinnerLoader::createGXNode(GXNode*, GXBReader*) { return made(new GXSpinner()); }

void GXSpinnerLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                            GXBReader* reader)
{
    auto* spinner = dynamic_cast<GXSpinner*>(node);
    if (spinner && name == "autoAnimatesWhenVisible")
        spinner->setAutoAnimatesWhenVisible(value);
    else
        GXSmartLayerLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

GXMultilineTextBoxLoader* GXMultilineTextBoxLoader::create()
{
    auto* loader = new GXMultilineTextBoxLoader();
    loader->autorelease();
    return loader;
}

GXNode* GXMultilineTextBoxLoader::createGXNode(GXNode*, GXBReader*) { return GXMultilineTextBox::create(); }

void GXMultilineTextBoxLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                      const std::string& value, GXBReader* reader)
{
    auto* box = dynamic_cast<GXMultilineTextBox*>(node);
    const bool colour = name == "backgroundColor" || name == "textColor";
    // Past this check the box exists and the name is one of the four known ones, so the last
    // branch below can only be a colour.
    if (!box || (name != "text" && name != "font" && !colour)) {
        GXSmartLayerLoader::onHandlePropTypeString(node, parent, name, value, reader);
        return;
    }
    if (name == "text") {
        box->setText(value);
    } else if (name == "font") {
        box->setFont(value);
    } else {
        // A bad colour is a typo in one property, not a reason to lose the layout.
        try {
            // Decoding comes before either setter, so text that throws leaves both colours as they
            // were; the catch logs the property name and loading carries on.
            const gxColor4B c = decodeColor4B(value);
            if (name == "backgroundColor")
                box->getImpl()->setBackgroundColor(c);
            else
                box->getImpl()->setTextColor(c);
        } catch (const std::exception& e) {
            log(LogSeverity::error, "", std::string("GXMultilineTextBox ") + name + ": " + e.what());
        }
    }
}

namespace {
// Does what the create methods do, but as a template, which keeps the list below to one line per
// loader. The autoreleased loader lives on only if the library retains it.
template <typename Loader>
GXNodeLoader* fresh()
{
    auto* loader = new Loader();
    loader->autorelease();
    return loader;
}
} // namespace

// Has to run before data naming these classes is loaded. Each string is the key under which a
// loader is found, so it must match the node's class name in the data, not the loader's. A new
// node class needs a line here as well as its loader.
void registerFrameworkNodeLoaders(GXNodeLoaderLibrary* library)
{
    registerLayoutStrategyClasses();
    library->registerGXNodeLoader("GXMultiPassSprite", fresh<GXMultiPassSpriteLoader>());
    library->registerGXNodeLoader("GXSmartLayer", fresh<GXSmartLayerLoader>());
    library->registerGXNodeLoader("GXLoadableSpriteBatchNode", fresh<GXLoadableSpriteBatchNodeLoader>());
    library->registerGXNodeLoader("GXAutoScrollableEditBoxContainer", fresh<GXAutoScrollableEditBoxContainerLoader>());
    library->registerGXNodeLoader("GXLayout", fresh<GXLayoutLoader>());
    library->registerGXNodeLoader("GXDoubleSidedLayer", fresh<GXDoubleSidedLayerLoader>());
    library->registerGXNodeLoader("GXRadioButtonGroup", fresh<GXRadioButtonGroupLoader>());
    library->registerGXNodeLoader("GXPopupRadioButtonGroup", fresh<GXPopupRadioButtonGroupLoader>());
    library->registerGXNodeLoader("GXSpinner", fresh<GXSpinnerLoader>());
    library->registerGXNodeLoader("GXMultilineTextBox", fresh<GXMultilineTextBoxLoader>());
    library->registerGXNodeLoader("GXGenericButton", fresh<GXGenericButtonLoader>());
    library->registerGXNodeLoader("GXEnhancedControlButton", fresh<GXEnhancedControlButtonLoader>());
}

} // namespace extension
} // namespace gx
