/*
 * Creates scene nodes from parsed elements by looking up a creator under the class name in one
 * shared table. A creator makes the node, names it, adds it to its parent, applies the properties
 * and then runs the node callback; a null result means that no node was made. Plain classes share
 * one generic sequence, while nested documents, scroll views, markdown views, Spine skeletons and
 * scale9 sprites have their own, because they need some properties before or after the usual
 * steps. On request, a copy of the element is kept with the node through its user data, and a
 * static map tracks these copies.
 */
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"

#include "gxext/scroll/GXScrollView.h"

#include "gxext/xmlscene/GXBLoaderNames.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXControlSlider.h"
#include "gxext/controls/GXEnhancedControlButton.h"
#include "gxext/controls/GXGenericButton.h"
#include "gxext/text/GXMarkdownView.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gxspine/SkeletonRenderer.h"

#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLayerColor.h"
#include "gx/GXLog.h"
#include "gx/GXParticleSystemQuad.h"
#include "gx/GXSprite.h"

#include <unordered_map>

namespace gx {
namespace extension {
namespace NodeFactory {

using namespace Properties;
namespace N = PropertyNames;

namespace {

// Heap object that a node's user data and the descriptions() map both point to. Comparing those
// two pointers later shows whether the user data is still ours.
struct DescriptionHolder {
    bool present = false;
    GXBNodeElement description;
    bool flag = false;
};

// Which nodes keep which description; entries leave with their node.
std::unordered_map<const GXNode*, DescriptionHolder*>& descriptions()
{
    static std::unordered_map<const GXNode*, DescriptionHolder*> map;
    return map;
}

// Last step of the creators in this table. The description is attached after the callback, so user
// data that the callback puts on the node is seen by attachElementDescription and wins over the
// description.
GXNode* finishCreation(GXNode* node, const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                       const NodeVisitor& visitor, const NodeCallback& nodeCallback)
{
    // Calling an empty std::function throws, and a callback is optional here.
    if (nodeCallback)
        nodeCallback(visitor, node);
    attachElementDescription(*node, element, parameters);
    return node;
}

// An empty display name leaves the present name alone, so the root of a nested document keeps the
// one it was loaded with. The parent test avoids a second addChild for a root that the nested
// load, given the same parameters, has already attached.
void nameAndAttach(GXNode* node, const GXBNodeElement& element, const NodeFactoryParameters& parameters)
{
    if (!element.displayName.text.empty())
        node->setAssignedName(element.displayName.text);
    if (parameters.parent && node->getParent() != parameters.parent)
        parameters.parent->addChild(node);
}

GXNode* spawnGXBFile(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                     std::shared_ptr<GXBLoadingCache>& cache, std::function<void(GXNode&)>&, NodeCallback nodeCallback,
                     NodeCallback&)
{
    std::string file;
    // The loop does not stop at a match, so the last gxbFile record in the list decides.
    for (const PropertyVariant& record : element.properties)
        if (const auto* r = std::get_if<OneStringProperty>(&record))
            if (r->name == N::gxbFile())
                file = r->value.text;
    if (file.empty())
        return nullptr;
    GXNode* root = GXBLoading::loadNodeGraph(file, parameters, cache, nodeCallback, element.ids);
    if (!root)
        return nullptr;
    // The outer element is applied on top of the finished nested root, so its name and properties
    // override what the nested document set, and properties it does not mention stay as loaded.
    nameAndAttach(root, element, parameters);
    NodeVisitor visitor = applyNodeClass(*root, element.properties, parameters);
    return finishCreation(root, element, parameters, visitor, nodeCallback);
}

// The scroll view group; answers the kept "container" document name.
std::string applyScrollViewGroup(GXScrollView* view, const PropertyList& list)
{
    std::string container;
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            if (r->name == N::container())
                container = r->value.text;
        } else if (!view) {
            // With a null view the loop collects the container name and nothing else.
            // spawnScrollView needs that name before it can create the view, so it runs this
            // function once with null and again later with the real view.
            continue;
        } else if (const auto* r = std::get_if<OneIntProperty>(&record)) {
            if (r->name == N::direction())
                view->setDirection(r->value.value);
        } else if (const auto* r = std::get_if<OneBoolProperty>(&record)) {
            if (r->name == N::clipsToBounds())
                view->setClippingToBounds(r->value.value);
            else if (r->name == N::bounces())
                view->setBounceable(r->value.value);
        } else if (const auto* r = std::get_if<OneFloatProperty>(&record)) {
            if (r->name == N::wheelSpeedFactor())
                view->setWheelScrollSpeed(r->value.value);
        }
    }
    return container;
}

NodeVisitor applyScrollViewClass(GXScrollView& view, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor visitor = applyNodeClass(view, list, p);
    applyFocusGroup(view, list);
    // The returned container name is not needed here, because the view was already created around
    // its container.
    applyScrollViewGroup(&view, list);
    return visitor;
}

GXNode* spawnScrollView(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                        std::shared_ptr<GXBLoadingCache>& cache, std::function<void(GXNode&)>&,
                        NodeCallback nodeCallback, NodeCallback&)
{
    // First pass, before any view exists: it decides which of the two create calls below is used.
    const std::string container = applyScrollViewGroup(nullptr, element.properties);
    GXScrollView* view = nullptr;
    if (!container.empty()) {
        // The nested load refuses a document that names itself, directly or through a cycle.
        GXNode* root = GXBLoading::loadNodeGraph(container, parameters, cache, nodeCallback, element.ids);
        if (!root)
            return nullptr;
        // The 200 by 200 size is a starting value; a contentSize record in the element replaces it
        // when the properties are applied below.
        view = GXScrollView::create(GXSize(200, 200), root);
    } else {
        view = GXScrollView::create();
    }
    if (!view)
        return nullptr;
    nameAndAttach(view, element, parameters);
    NodeVisitor visitor = applyScrollViewClass(*view, element.properties, parameters);
    // Strategy properties come second and therefore win over the element's own, but they are used
    // just for a view without a container document. The visitor of this second pass is dropped, so
    // the callback gets the position and size from element.properties.
    if (container.empty() && !element.strategyProperties.empty())
        applyScrollViewClass(*view, element.strategyProperties, parameters);
    return finishCreation(view, element, parameters, visitor, nodeCallback);
}

// The markdown group; answers the document the view shows once every property is applied.
std::string applyMarkdownGroup(GXMarkdownView& view, const PropertyList& list)
{
    std::string file;
    // Keeps the low eight bits instead of clamping: 300 becomes 44 and -1 becomes 255.
    auto byte = [](int v) { return static_cast<unsigned char>(v & 0xFF); };
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            if (r->name == N::markdownView())
                file = r->value.text;
            else if (r->name == N::markdownViewDefaultFont())
                view.setRegularFont(r->value.text);
            else if (r->name == N::markdownViewBoldFont())
                view.setBoldFont(r->value.text);
            else if (r->name == N::markdownViewItalicFont())
                view.setItalicFont(r->value.text);
        } else if (const auto* r = std::get_if<ThreeIntProperty>(&record)) {
            // The three channels are read before the name is known, since the four colour
            // properties share this record form. Alpha is fixed at 255.
            const unsigned char red = byte(r->red.value), green = byte(r->green.value), blue = byte(r->blue.value);
            if (r->name == N::markdownViewTextColor())
                view.setTextColor(red, green, blue, 255);
            else if (r->name == N::markdownViewLinkDefaultColor())
                view.setLinkColor(red, green, blue, 255);
            else if (r->name == N::markdownViewLinkHoverColor())
                view.setLinkHoverColor(red, green, blue, 255);
            else if (r->name == N::markdownViewLinkActiveColor())
                view.setLinkActiveColor(red, green, blue, 255);
        }
    }
    return file;
}

// Used for the strategy properties. The file name found by applyMarkdownGroup is not used here;
// the document shown is the one named in element.properties.
NodeVisitor applyMarkdownViewClass(GXMarkdownView& view, const PropertyList& list, const NodeFactoryParameters& p)
{
    applyMarkdownGroup(view, list);
    applyLayerInputGroup(view, list);
    return applyNodeClass(view, list, p);
}

GXNode* spawnMarkdownView(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                          std::shared_ptr<GXBLoadingCache>&, std::function<void(GXNode&)>&, NodeCallback nodeCallback,
                          NodeCallback&)
{
    GXMarkdownView* view = GXMarkdownView::create();
    if (!view)
        return nullptr;
    nameAndAttach(view, element, parameters);
    // Fonts and colours take effect at once, while the file name is held back until the end of
    // this function.
    const std::string file = applyMarkdownGroup(*view, element.properties);
    applyLayerInputGroup(*view, element.properties);
    NodeVisitor visitor = applyNodeClass(*view, element.properties, parameters);
    if (!element.strategyProperties.empty())
        applyMarkdownViewClass(*view, element.strategyProperties, parameters);
    // Loaded last, so that the fonts, colours and size the element gives are in place.
    if (!file.empty())
        view->initWithFile(file);
    return finishCreation(view, element, parameters, visitor, nodeCallback);
}

// Values a Spine node needs around its creation. The initialisers apply when the element has no
// matching record: the animation loops and the anchor is the centre.
struct SpineKept {
    std::string json, atlas, animation;
    bool loop = true;
    GXPoint anchor{0.5f, 0.5f};
};

// Gathers the records before any node exists, because json and atlas are arguments of the create
// call. A repeated name overwrites the earlier value.
SpineKept collectSpine(const PropertyList& list)
{
    SpineKept kept;
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            if (r->name == N::spineAtlas())
                kept.atlas = r->value.text;
            else if (r->name == N::spineJson())
                kept.json = r->value.text;
            else if (r->name == N::spineAnimation())
                kept.animation = r->value.text;
        } else if (const auto* r = std::get_if<OneBoolProperty>(&record)) {
            if (r->name == N::spineAnimationLoop())
                kept.loop = r->value.value;
        } else if (const auto* r = std::get_if<TwoFloatProperty>(&record)) {
            if (r->name == N::spineAnchor())
                kept.anchor = GXPoint(r->first.value, r->second.value);
        }
    }
    return kept;
}

GXNode* spawnSpineNode(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                       std::shared_ptr<GXBLoadingCache>&, std::function<void(GXNode&)>&, NodeCallback nodeCallback,
                       NodeCallback&)
{
    // The loader is needed to resolve both paths below, so without one the element yields no node,
    // and the log line gives its file and line.
    if (!parameters.fileLoader) {
        log(LogSeverity::debug, "",
            "You need a fileLoader defined to work in spawnSpineNode " + std::to_string(255) +
                ". The spine node trying to load is located in : " + element.fileName + " (line " +
                std::to_string(element.line) + ")");
        return nullptr;
    }
    SpineKept kept = collectSpine(element.properties);
    const std::string json = parameters.fileLoader->fullPathForFilename(kept.json.c_str());
    const std::string atlas = parameters.fileLoader->fullPathForFilename(kept.atlas.c_str());
    spine::SkeletonAnimation* node = spine::SkeletonAnimation::createFromFiles(json, atlas, 1.0f);
    if (!node)
        return nullptr;
    // The track is started just when an animation is named; without a name the skeleton is created
    // and no animation is played.
    if (!kept.animation.empty())
        node->playAnimation(0, kept.animation, kept.loop);
    node->setSkeletonAnchor(kept.anchor);
    nameAndAttach(node, element, parameters);
    NodeVisitor visitor = applyNodeClass(*node, element.properties, parameters);
    // applyNodeClass does not handle colour and opacity, so they are applied separately.
    applyColourGroup(*node, element.properties);
    return finishCreation(node, element, parameters, visitor, nodeCallback);
}

GXNode* spawnScale9(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                    std::shared_ptr<GXBLoadingCache>&, std::function<void(GXNode&)>&, NodeCallback nodeCallback,
                    NodeCallback&)
{
    if (!parameters.fileLoader) {
        log(LogSeverity::debug, "",
            "You need a fileLoader defined to work in spawnScale9 " + std::to_string(204) +
                ". The scale9 node trying to load is located in : " + element.fileName + " (line " +
                std::to_string(element.line) + ")");
        return nullptr;
    }
    GXScale9Sprite* sprite = GXScale9Sprite::create();
    if (!sprite)
        return nullptr;
    // The scale9 records are applied before the common node records, so a contentSize in the
    // element is set on a sprite that already has its scale9 settings. In contrast to the generic
    // sequence, the sprite joins its parent after its properties are applied.
    applyScale9Group(*sprite, element.properties, parameters);
    NodeVisitor visitor = applyNodeClass(*sprite, element.properties, parameters);
    applyColourGroup(*sprite, element.properties);
    nameAndAttach(sprite, element, parameters);
    return finishCreation(sprite, element, parameters, visitor, nodeCallback);
}

// Hides the concrete type behind a function returning GXNode*, so makeSpawnNode can serve any
// class with a static create() that takes no arguments.
template <class T>
std::function<GXNode*()> creator()
{
    return [] { return static_cast<GXNode*>(T::create()); };
}

} // namespace

// Builds the generic creator for a class. apply receives a plain GXNode& and may cast it down
// without a check, so create has to produce the type that apply expects; applySpriteClass, for
// instance, needs a GXSprite.
NodeCreator makeSpawnNode(std::function<GXNode*()> create, ClassApplication apply)
{
    // Captured by value, because the closure is stored in the table and outlives this call.
    return [create, apply](const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                           std::shared_ptr<GXBLoadingCache>&, std::function<void(GXNode&)>&, NodeCallback nodeCallback,
                           NodeCallback&) -> GXNode* {
        GXNode* node = create();
        if (!node)
            return nullptr;
        // Attached before the properties are applied, so that setters which adjust the node to its
        // parent, such as centerInParent, find one.
        nameAndAttach(node, element, parameters);
        NodeVisitor visitor = apply(*node, element.properties, parameters);
        // The second pass overrides equal names from the first. Its visitor is discarded, so the
        // callback is given the position and size from element.properties.
        if (!element.strategyProperties.empty())
            apply(*node, element.strategyProperties, parameters);
        return finishCreation(node, element, parameters, visitor, nodeCallback);
    };
}

// The common sequence, then a step that runs once the node's children exist.
static NodeCreator withChildrenBuilt(NodeCreator spawn, std::function<void(GXNode&)> step)
{
    return [spawn, step](const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                         std::shared_ptr<GXBLoadingCache>& cache, std::function<void(GXNode&)>& onChildrenBuilt,
                         NodeCallback nodeCallback, NodeCallback& childNodeCallback) -> GXNode* {
        GXNode* node = spawn(element, parameters, cache, onChildrenBuilt, nodeCallback, childNodeCallback);
        // The step is only handed out here; the children do not exist yet. The caller has to run
        // it once they are built. When spawn fails, onChildrenBuilt keeps its former value.
        if (node)
            onChildrenBuilt = step;
        return node;
    };
}

// Single owner of the table, built on first use, so registerNodeCreator can be called during
// static initialisation of another file. In each entry the created type and the apply function
// must fit together, because the apply functions and the two steps cast without a check.
static CreationTable& mutableDefaultTable()
{
    static CreationTable table = {
        {"GXNode", makeSpawnNode(creator<GXNode>(), applyNodeClass)},
        {"GXNodeRGBA", makeSpawnNode(creator<GXNodeRGBA>(), applyNodeRGBAClass)},
        {"GXSprite", makeSpawnNode(creator<GXSprite>(), applySpriteClass)},
        {"GXLayer", makeSpawnNode(creator<GXLayer>(), applyLayerClass)},
        {"GXLayerColor", makeSpawnNode(creator<GXLayerColor>(), applyLayerColorClass)},
        {"GXLabelTTF", makeSpawnNode(creator<GXLabelTTF>(), applyLabelClass)},
        {"GXEnhancedLabelTTF", makeSpawnNode(creator<GXEnhancedLabelTTF>(), applyEnhancedLabelClass)},
        {"GXParticleSystemQuad", makeSpawnNode(creator<GXParticleSystemQuad>(), applyParticlesClass)},
        {"GXBFile", spawnGXBFile},
        {"GXScrollView", spawnScrollView},
        {"GXControlButton", makeSpawnNode(creator<GXControlButton>(), applyControlButtonClass)},
        {"GXEnhancedControlButton", makeSpawnNode(creator<GXEnhancedControlButton>(), applyControlButtonClass)},
        {"GXGenericButton", withChildrenBuilt(makeSpawnNode(creator<GXGenericButton>(), applyGenericButtonClass),
                                              [](GXNode& n) { static_cast<GXGenericButton&>(n).collectStateNodes(); })},
        {"GXControlSlider",
         withChildrenBuilt(makeSpawnNode(creator<GXControlSlider>(), applySliderClass),
                           [](GXNode& n) { static_cast<GXControlSlider&>(n).onNodeLoaded(&n, nullptr); })},
        {"GXScale9Sprite", spawnScale9},
        {"SpineNode", spawnSpineNode},
        {"GXMarkdownView", spawnMarkdownView},
    };
    return table;
}

// Gives a reference to the live table, not a copy, so creators registered later show up through
// it.
const CreationTable& defaultNodeCreators() { return mutableDefaultTable(); }

// An existing entry of the same name is replaced, so registering "GXSprite" swaps the built-in
// creator for nodes created after that.
void registerNodeCreator(const std::string& className, NodeCreator creator)
{
    mutableDefaultTable()[className] = std::move(creator);
}

// Does nothing unless the parameters ask for descriptions. Otherwise it copies the element to the
// heap, so the description does not depend on how long the parsed element lives.
void attachElementDescription(GXNode& node, const GXBNodeElement& element, const NodeFactoryParameters& parameters)
{
    if (!parameters.keepElementDescriptions)
        return;
    auto* holder = new DescriptionHolder();
    GXBNodeElement& d = holder->description;
    // The fields are copied one by one, so a field newly added to GXBNodeElement is missing from
    // the description until it is copied here as well.
    d.fileName = element.fileName;
    d.line = element.line;
    d.baseClass = element.baseClass;
    d.customClass = element.customClass;
    d.displayName = element.displayName;
    d.memberVarAssignmentName = element.memberVarAssignmentName;
    d.ids = element.ids;
    d.properties = element.properties;
    d.strategyProperties = element.strategyProperties;
    holder->present = true;
    auto& map = descriptions();
    auto earlier = map.find(&node);
    if (earlier != map.end()) {
        // A nested root already kept its own element: this one replaces it.
        delete earlier->second;
        map.erase(earlier);
    } else if (node.getUserData()) {
        // The user data belongs to someone else, so it is left in place and the new holder is
        // freed before it enters the map.
        log(LogSeverity::warning, "",
            "GXBLoading : a loaded node already holds user data; its description is not kept");
        delete holder;
        return;
    }
    // Map entry and user data must name the same holder, as keptElementDescription accepts a
    // description just when both agree.
    map[&node] = holder;
    node.setUserData(holder);
    const GXNode* key = &node;
    // The deleter owns the holder. It works from the captured pointers, not its argument, and
    // removes the map entry first, so the map does not keep a pointer to a freed holder.
    node.setUserDataDeleter([holder, key](void*) {
        descriptions().erase(key);
        delete holder;
    });
}

const GXBNodeElement* keptElementDescription(const GXNode& node)
{
    auto it = descriptions().find(&node);
    // User data replaced since: the description can no longer be told apart from foreign data.
    if (it == descriptions().end() || node.getUserData() != it->second || !it->second->present)
        return nullptr;
    // The pointer goes into the holder: it becomes invalid when the user data deleter runs or a
    // later attachElementDescription replaces the holder, so callers should not store it.
    return &it->second->description;
}

} // namespace NodeFactory
} // namespace extension
} // namespace gx
