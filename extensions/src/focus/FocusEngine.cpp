#include "gxext/focus/FocusEngine.h"

#include "gx/GXActionInterval.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXKeyCodes.h"
#include "gx/GXLayerColor.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXScene.h"
#include "gx/GXTextFieldTTF.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gx {
namespace extension {

namespace {
bool sKeyboardCaptured = false;

GXPoint worldCentre(GXNode* node)
{
    const GXSize& s = node->getContentSize();
    return node->convertToWorldSpace(GXPoint(s.width / 2, s.height / 2));
}

GXNode* runningScene()
{
    if (!GXDirector::hasSharedInstance())
        return nullptr;
    return GXDirector::sharedDirector()->getRunningScene();
}

// Distance score of a candidate offset in a direction; infinity when it
// does not lie ahead (within 45° either side, ties kept ahead).
float directionalScore(const GXPoint& d, Direction::Code code)
{
    float along = 0, across = 0;
    switch (code) {
    case Direction::Left:
        along = -d.x, across = d.y;
        break;
    case Direction::Right:
        along = d.x, across = d.y;
        break;
    case Direction::Up:
        along = d.y, across = d.x;
        break;
    case Direction::Down:
        along = -d.y, across = d.x;
        break;
    default:
        return std::numeric_limits<float>::infinity();
    }
    if (along <= 0.5f || std::fabs(across) > along)
        return std::numeric_limits<float>::infinity();
    return along + 2 * std::fabs(across);
}

GXLayerColor* strip(const gxColor3B& c, float x, float y, float w, float h)
{
    GXLayerColor* layer = GXLayerColor::create(gxColor4B{c.r, c.g, c.b, 255}, w, h);
    layer->setPosition(GXPoint(x, y));
    return layer;
}

// A rectangular ring of width w inset by `inset` inside a size.
void addRing(GXNode* parent, const GXSize& s, float inset, float w, const gxColor3B& c)
{
    const float W = s.width - 2 * inset, H = s.height - 2 * inset;
    if (W <= 0 || H <= 0)
        return;
    parent->addChild(strip(c, inset, inset, W, w));
    parent->addChild(strip(c, inset, inset + H - w, W, w));
    parent->addChild(strip(c, inset, inset, w, H));
    parent->addChild(strip(c, inset + W - w, inset, w, H));
}
} // namespace

// --- search ---------------------------------------------------------------

FocusSearch::FocusSearch(FocusEngineInterface* engine) : _engine(engine) {}

void FocusSearch::setRoot(GXNode* root) { _root = root ? root->sharedSentinel() : nullptr; }

GXNode* FocusSearch::getRoot() const
{
    if (_root)
        return _root->object;
    return runningScene();
}

void FocusSearch::collect(GXNode* node, std::vector<GXNode*>& out) const
{
    GXArray* children = node->getChildren();
    if (!children)
        return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* child = static_cast<GXNode*>(children->objectAtIndex(i));
        if (_engine && _engine->canTakeFocus(child, getRoot())) {
            out.push_back(child);
            // A focus container decides about its own children.
            auto* object = FocusableObject::fromNode(child);
            if (object && object->isFocusContainer())
                continue;
        }
        collect(child, out);
    }
}

std::vector<GXNode*> FocusSearch::candidates() const
{
    std::vector<GXNode*> out;
    if (GXNode* root = getRoot())
        collect(root, out);
    return out;
}

GXNode* FocusSearch::findFirst(const SearchingStrategy& strategy) const
{
    auto all = candidates();
    if (all.empty())
        return nullptr;
    if (strategy.kind == SearchingStrategy::FirstFocusableChild) {
        // An explicit first-focus order wins over tree order.
        GXNode* best = nullptr;
        int bestOrder = std::numeric_limits<int>::max();
        for (GXNode* n : all) {
            int order = FocusableObject::fromNode(n)->getFirstFocusOrder();
            if (order >= 0 && order < bestOrder)
                best = n, bestOrder = order;
        }
        return best ? best : all.front();
    }
    GXNode* root = getRoot();
    GXNode* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (GXNode* n : all) {
        GXPoint c = root->convertToNodeSpace(worldCentre(n));
        float d = std::hypot(c.x - strategy.point.x, c.y - strategy.point.y);
        if (d < bestDistance)
            best = n, bestDistance = d;
    }
    return best;
}

GXNode* FocusSearch::findNext(GXNode* from, Direction::Code direction) const
{
    return from ? nearestAhead(from, candidates(), direction) : nullptr;
}

GXNode* FocusSearch::nearestAhead(GXNode* from, const std::vector<GXNode*>& among, Direction::Code direction)
{
    if (!from)
        return nullptr;
    const GXPoint origin = worldCentre(from);
    GXNode* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (GXNode* n : among) {
        if (n == from || n->isAncestor(from) || from->isAncestor(n))
            continue;
        GXPoint c = worldCentre(n);
        float score = directionalScore(GXPoint(c.x - origin.x, c.y - origin.y), direction);
        if (score < bestScore)
            best = n, bestScore = score;
    }
    return best;
}

// --- handlers -------------------------------------------------------------

void PulseFocusHandler::show(FocusableObject* object)
{
    GXNode* node = object->asNode();
    if (!node || node->getActionByTag(kActionTag))
        return;
    const float scale = node->getScale();
    auto* pulse = GXRepeatForever::create(
        GXSequence::createWithTwoActions(GXScaleTo::create(0.4f, scale * 1.05f), GXScaleTo::create(0.4f, scale)));
    pulse->setTag(kActionTag);
    node->runAction(pulse);
}

void PulseFocusHandler::hide(FocusableObject* object)
{
    if (GXNode* node = object->asNode())
        node->stopActionByTag(kActionTag);
}

void DefaultFocusHandler::show(FocusableObject* object)
{
    GXNode* node = object->asNode();
    if (!node || node->getChildByTag(kIndicatorTag))
        return;
    GXNode* frame = GXNode::create();
    const GXSize& size = node->getContentSize();
    addRing(frame, size, 0, kRingWidth, object->getFocusHighlightColor(0));
    addRing(frame, size, kRingWidth, kRingWidth, object->getFocusHighlightColor(1));
    node->addChild(frame, std::numeric_limits<int>::max(), kIndicatorTag);
}

void DefaultFocusHandler::hide(FocusableObject* object)
{
    if (GXNode* node = object->asNode())
        node->removeChildByTag(kIndicatorTag, true);
}

// --- engine ---------------------------------------------------------------

FocusEngine::FocusEngine()
{
    addHandler(std::make_unique<PulseFocusHandler>());
    addHandler(std::make_unique<DefaultFocusHandler>());
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getKeypadDispatcher()) {
        GXDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
        _listening = true;
    }
}

FocusEngine::~FocusEngine()
{
    _rootManager.reset();
    if (_listening && GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getKeypadDispatcher())
        GXDirector::sharedDirector()->getKeypadDispatcher()->removeDelegate(this);
}

FocusEngine* FocusEngine::getInstance() { return dynamic_cast<FocusEngine*>(FocusEngineInterface::getInstance()); }

bool FocusEngine::isFocusActiveNow()
{
    FocusEngine* engine = getInstance();
    return engine && engine->isFocusActive();
}

void FocusEngine::setKeyboardCaptured(bool captured) { sKeyboardCaptured = captured; }
bool FocusEngine::isKeyboardCaptured() { return sKeyboardCaptured; }

void FocusEngine::addHandler(std::unique_ptr<FocusHandler> handler)
{
    auto at = std::upper_bound(_handlers.begin(), _handlers.end(), handler->flag(),
                               [](unsigned char flag, const auto& h) { return flag < h->flag(); });
    _handlers.insert(at, std::move(handler));
}

void FocusEngine::showFocus(FocusableObject* object)
{
    for (auto& h : _handlers)
        if (h->appliesTo(object))
            h->show(object);
}

void FocusEngine::hideFocus(FocusableObject* object)
{
    for (auto& h : _handlers)
        if (h->appliesTo(object))
            h->hide(object);
}

void FocusEngine::refreshFocus(FocusableObject* object)
{
    for (auto& h : _handlers)
        if (h->appliesTo(object))
            h->refresh(object);
}

void FocusEngine::setRootNode(GXNode* root)
{
    dropFocus();
    _root = root ? root->sharedSentinel() : nullptr;
}

GXNode* FocusEngine::getRootNode() const
{
    if (_root)
        return _root->object;
    return runningScene();
}

std::shared_ptr<FocusManager> FocusEngine::getRootManager()
{
    GXNode* root = getRootNode();
    if (!root)
        return nullptr;
    // A new root (another scene) gets a fresh manager.
    if (!_rootManager || !_rootManagerNode || _rootManagerNode->object != root) {
        _rootManager = std::make_shared<FocusManager>(this);
        _rootManager->setContainer(root);
        _rootManagerNode = root->sharedSentinel();
    }
    return _rootManager;
}

void FocusEngine::dropFocus()
{
    if (_rootManager && _rootManagerNode && _rootManagerNode->object)
        _rootManager->clearFocus();
    _rootManager.reset();
    _rootManagerNode.reset();
}

void FocusEngine::refocus(FocusManager* manager)
{
    if (!manager)
        return;
    manager->clearFocus();
    if (manager == _rootManager.get()) {
        focusFirst();
        return;
    }
    // A container that does not hold the focus yet takes it first.
    auto chain = managerChain();
    if (GXNode* container = manager->getContainer();
        container && std::find(chain.begin(), chain.end(), manager) == chain.end())
        focusObject(container, Direction::none());
    if (!manager->getFocused())
        manager->enterFocus(Direction::none(), getRootNode());
}

std::vector<FocusManager*> FocusEngine::managerChain()
{
    std::vector<FocusManager*> chain;
    auto root = getRootManager();
    FocusManager* m = root.get();
    while (m) {
        chain.push_back(m);
        auto* object = FocusableObject::fromNode(m->getFocused());
        if (!object || !object->hasFocusManager())
            break;
        FocusManager* inner = object->getFocusManager().get();
        if (inner == m || std::find(chain.begin(), chain.end(), inner) != chain.end())
            break;
        m = inner;
    }
    return chain;
}

GXNode* FocusEngine::getFocusedNode()
{
    auto chain = managerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (GXNode* n = (*it)->getFocused())
            return n;
    return nullptr;
}

GXNode* FocusEngine::nearestContainer(GXNode* node, GXNode* root)
{
    for (GXNode* p = node ? node->getParent() : nullptr; p && p != root; p = p->getParent()) {
        auto* object = FocusableObject::fromNode(p);
        if (object && object->isFocusContainer())
            return p;
    }
    return nullptr;
}

void FocusEngine::focusObject(GXNode* node, const Direction& direction)
{
    GXNode* root = getRootNode();
    auto rootManager = getRootManager();
    if (!node || !rootManager)
        return;
    GXNode* container = nearestContainer(node, root);
    if (!container) {
        rootManager->setFocus(node, root, true, direction);
        return;
    }
    // The container takes the root's focus quietly, then focuses inside.
    rootManager->clearFocus();
    rootManager->setFocus(container, root, false, direction);
    if (auto manager = FocusableObject::fromNode(container)->getFocusManager())
        manager->setFocus(node, root, true, direction);
}

GXNode* FocusEngine::topmostTrap()
{
    FocusSearch search(this);
    search.setRoot(getRootNode());
    auto all = search.candidates();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto* object = FocusableObject::fromNode(*it);
        if (object->isFocusContainer() && object->getFocusManager() && object->getFocusManager()->trapsFocus())
            return *it;
    }
    return nullptr;
}

void FocusEngine::focusFirst()
{
    if (GXNode* trap = topmostTrap()) {
        focusObject(trap, Direction::none());
        return;
    }
    FocusSearch search(this);
    search.setRoot(getRootNode());
    focusObject(search.findFirst(_strategy), Direction::none());
}

// Nothing focused, a focused node that left the stage, or a dialog shown
// over the focus: the next input starts afresh.
bool FocusEngine::needsFirstFocus()
{
    GXNode* focused = getFocusedNode();
    if (!_active || !focused || !focused->isRunning())
        return true;
    GXNode* trap = topmostTrap();
    return trap && trap != focused && !trap->isAncestor(focused);
}

void FocusEngine::focusNextInOrder() { stepInOrder(true); }

void FocusEngine::focusPreviousInOrder() { stepInOrder(false); }

void FocusEngine::stepInOrder(bool forward)
{
    if (!_interactionEnabled)
        return;
    if (needsFirstFocus()) {
        _active = true;
        focusFirst();
        return;
    }
    // A focused container may step through its own objects first.
    auto chain = managerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (*it != chain.front() && (forward ? (*it)->focusNextInOrder() : (*it)->focusPreviousInOrder()))
            return;
    // Inside a dialog its own objects take turns; elsewhere the root's.
    GXNode* trap = topmostTrap();
    FocusSearch search(this);
    search.setRoot(trap ? trap : getRootNode());
    auto all = search.candidates();
    if (all.empty())
        return;
    if (!forward)
        std::reverse(all.begin(), all.end());
    GXNode* focused = getFocusedNode();
    auto at = std::find_if(all.begin(), all.end(), [&](GXNode* n) { return n == focused || n->isAncestor(focused); });
    GXNode* next = (at == all.end() || std::next(at) == all.end()) ? all.front() : *std::next(at);
    focusObject(next, Direction::none());
}

void FocusEngine::onDirectionalInput(const Direction& direction)
{
    if (!_interactionEnabled)
        return;
    const Direction::Code code = direction.getDirectionCode();
    if (code == Direction::None)
        return;
    if (needsFirstFocus()) {
        _active = true;
        focusFirst();
        return;
    }
    auto chain = managerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (*it != chain.front() && (*it)->moveFocus(direction, getRootNode()))
            return;
    FocusSearch search(this);
    search.setRoot(getRootNode());
    if (GXNode* next = search.findNext(getFocusedNode(), code))
        focusObject(next, direction);
}

void FocusEngine::onButton(std::uint16_t button)
{
    if (!_interactionEnabled || !_active)
        return;
    auto chain = managerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->handleButtonEvent(FocusButtonEvent{button}))
            return;
    if (button == static_cast<std::uint16_t>(GamepadButton::A)) {
        if (auto* object = FocusableObject::fromNode(getFocusedNode()))
            object->activate();
    } else if (button == static_cast<std::uint16_t>(GamepadButton::B) && _backHandler) {
        _backHandler();
    }
}

bool FocusEngine::onPageKey(PageKey key)
{
    if (!_interactionEnabled || !_active)
        return false;
    auto chain = managerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (*it != chain.front() && (*it)->handlePageKey(key))
            return true;
    return false;
}

bool FocusEngine::keyPressed(GXKeyCode code)
{
    if (sKeyboardCaptured)
        return false;
    switch (code) {
    case 6:
        onDirectionalInput(Direction(0, 1, 0));
        return true;
    case 7:
        onDirectionalInput(Direction(0, -1, 0));
        return true;
    case 8:
        onDirectionalInput(Direction(-1, 0, 0));
        return true;
    case 9:
        onDirectionalInput(Direction(1, 0, 0));
        return true;
    case 16: // Tab
        focusNextInOrder();
        return true;
    case kGXKeyBackTab:
        focusPreviousInOrder();
        return true;
    case 15: // Space presses the focused control, as on the desktop, unless it is typed text
        if (GXIMEDispatcher::sharedDispatcher()->attachedDelegate())
            return false;
        [[fallthrough]];
    case 4: // Return
        if (!_active)
            return false;
        confirm();
        return true;
    case 5: // Escape
        if (!_active)
            return false;
        back();
        return true;
    case 107:
        return onPageKey(PageKey::Home);
    case 83:
        return onPageKey(PageKey::End);
    case 112:
        return onPageKey(PageKey::PageUp);
    case 111:
        return onPageKey(PageKey::PageDown);
    default:
        return false;
    }
}

} // namespace extension
} // namespace gx
