/*
 * Gives a node the state it needs to take part in focus handling: a rule for when it is focusable,
 * callbacks, highlight colours and, for containers, a nested focus manager made on first use. It
 * is mixed in beside GXNode, so fromNode and asNode cross between the two with dynamic_cast and
 * yield null when the other half is missing. The parse functions at the end set its fields from
 * named properties.
 */
#include "gxext/focus/FocusableObject.h"

#include "gx/GXNode.h"

#include "gxext/focus/FocusManager.h"
#include "gxext/focus/FocusRing.h"

#include "gx/GXLayer.h"

namespace gx {
namespace extension {

// The focus ring's blues: one look of the focus everywhere.
const gxColor3B FocusableObject::kDefaultFocusHighlightColors[2] = {FocusRing::kOuterColour, FocusRing::kInnerColour};

FocusableObject::FocusableObject(FocusType type)
    : _focusType(type), _focusHighlightColors{kDefaultFocusHighlightColors[0], kDefaultFocusHighlightColors[1]}
{}

FocusableObject::~FocusableObject()
{
    // A container focused on itself (a slider) would otherwise be asked for
    // its manager again while that manager is being destroyed.
    if (_focusManager)
        _focusManager->forgetNodes();
}

bool FocusableObject::isFocusable()
{
    switch (_focusType) {
    case alwaysFocusable:
        return true;
    // Needs the object to be a GXLayer too; with this type, anything else is not focusable.
    case useTouch: {
        auto* layer = dynamic_cast<GXLayer*>(this);
        return layer && layer->isTouchEnabled();
    }
    default:
        return false;
    }
}

void FocusableObject::activate()
{
    if (_clickCallback)
        _clickCallback();
}

// What the factory returns is not used: it has to store the manager through setFocusManager. If it
// does not, this returns null and the next call runs the factory again.
std::shared_ptr<FocusManager> FocusableObject::getFocusManager()
{
    if (!_focusManager) {
        auto factory = getFocusManagerFactory();
        if (factory)
            factory();
    }
    return _focusManager;
}

void FocusableObject::setFocusManager(std::shared_ptr<FocusManager> manager)
{
    _focusManager = std::move(manager);
    // setContainer ignores null, so an object that is no GXNode leaves the manager's container as
    // it was.
    if (_focusManager)
        _focusManager->setContainer(asNode());
}

// Follows the focus down through nested containers. Null means that a container on the way has no
// manager or nothing focusable in focus.
FocusableObject* FocusableObject::getInnermostFocusedObject()
{
    if (!isFocusContainer())
        return this;
    auto manager = getFocusManager();
    GXNode* focused = manager ? manager->getFocused() : nullptr;
    FocusableObject* object = fromNode(focused);
    if (!object)
        return nullptr;
    // A container focused on itself ends the search; going on would call this same function
    // forever.
    if (object == this)
        return this;
    return object->getInnermostFocusedObject();
}

void FocusableObject::setFocusHighlightColors(const gxColor3B& first, const gxColor3B& second)
{
    _focusHighlightColors[0] = first;
    _focusHighlightColors[1] = second;
}

GXNode* FocusableObject::asNode() { return dynamic_cast<GXNode*>(this); }

namespace {
// The stand-in that takes the focus for a node that cannot.
class FocusableNode : public GXNode, public FocusableObject {
public:
    FocusableNode() : FocusableObject(alwaysFocusable) { setFocusHandlerFlags(AllHandlers); }
    std::string getType() const override { return "FocusableNode"; }
};
} // namespace

// Returns the node itself when it is already a FocusableObject; otherwise a new child of the same
// size takes the focus for it.
FocusableObject* FocusableObject::makeFocusable(GXNode* node)
{
    if (!node)
        return nullptr;
    if (auto* object = fromNode(node))
        return object;
    auto* stand = new FocusableNode();
    stand->init();
    stand->autorelease();
    stand->setAssignedName("FocusableNode:" + node->getAssignedName());
    stand->setContentSize(node->getContentSize());
    node->addChild(stand);
    return stand;
}

FocusableObject* FocusableObject::fromNode(GXNode* node) { return dynamic_cast<FocusableObject*>(node); }

// Names come in table order, so Highlight with Pulse gives "Pulse | Highlight". Bits without a
// name are left out, and no named bit at all gives "None".
std::string FocusableObject::focusHandlerFlagsToString(unsigned char flags)
{
    if (flags == AllHandlers)
        return "All";
    static const std::pair<unsigned char, const char*> names[] = {{Pulse, "Pulse"},
                                                                  {GenericButton, "GenericButton"},
                                                                  {EnhancedControlButton, "EnhancedControlButton"},
                                                                  {TableViewCell, "TableViewCell"},
                                                                  {Highlight, "Highlight"}};
    std::string text;
    for (const auto& [bit, name] : names) {
        if (!(flags & bit))
            continue;
        if (!text.empty())
            text += " | ";
        text += name;
    }
    return text.empty() ? "None" : text;
}

// True means that the property belongs to this class, not that the value was known: an unlisted
// value leaves the type unchanged.
bool FocusableObject::parseFocusTypeProperty(GXNode* node, const std::string& name, const std::string& value)
{
    auto* object = fromNode(node);
    if (!object || name != "focusType")
        return false;
    if (value == "alwaysFocusable")
        object->setFocusType(alwaysFocusable);
    else if (value == "neverFocusable")
        object->setFocusType(neverFocusable);
    else if (value == "useTouch")
        object->setFocusType(useTouch);
    return true;
}

bool FocusableObject::parseFirstFocusOrderProperty(GXNode* node, const std::string& name, int value)
{
    auto* object = fromNode(node);
    if (!object || name != "firstFocusOrder")
        return false;
    object->setFirstFocusOrder(value);
    return true;
}

} // namespace extension
} // namespace gx
