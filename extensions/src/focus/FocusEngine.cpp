/*
 * Moves an input focus through the scene graph for keys, directions and buttons. Input is usually
 * offered to the managers of the focused containers first, innermost first, and what they leave
 * goes to a search over the focusable nodes, whose result is passed to focusObject. The managers
 * form a chain from the root's down through each focused container, rebuilt on request instead of
 * stored. Once navigation is active, update() repairs a focus whose object was hidden or covered,
 * using the noted trap entries and the last position. Nodes are remembered through sentinels,
 * whose object can be null.
 */
#include "gxext/focus/FocusEngine.h"

#include "gxext/focus/FocusRing.h"

#include "gx/GXActionInterval.h"
#include "gx/GXAmbientChanges.h"
#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXKeyCodes.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXScene.h"
#include "gx/GXTextFieldTTF.h"
#include "gx/GXTransition.h"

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
    if (!Direction::splitOffset(code, d.x, d.y, along, across))
        return std::numeric_limits<float>::infinity();
    if (along <= 0.5f || across > along)
        return std::numeric_limits<float>::infinity();
    // The sideways part counts double, so a well aligned object beats a nearer slanted one: to the
    // right, offset (10, 4) scores 18 and offset (16, 0) scores 16, and the second wins.
    return along + 2 * across;
}

} // namespace

// --- search ---------------------------------------------------------------

FocusSearch::FocusSearch(FocusEngineInterface* engine) : _engine(engine) {}

void FocusSearch::setRoot(GXNode* root) { _root = root ? root->sharedSentinel() : nullptr; }

GXNode* FocusSearch::getRoot() const
{
    // A root that was set but whose sentinel now holds null gives null here, not the running
    // scene; only a search without a root falls back to the scene.
    if (_root)
        return _root->object;
    return runningScene();
}

// Walks depth first, parents before children, so the output is in tree order. The starting node
// itself is not a candidate, and an invisible child hides its whole subtree.
void FocusSearch::collect(GXNode* node, std::vector<GXNode*>& out) const
{
    GXArray* children = node->getChildren();
    if (!children)
        return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* child = static_cast<GXNode*>(children->objectAtIndex(i));
        if (!child->isVisible())
            continue;
        auto* object = FocusableObject::fromNode(child);
        const bool container = object && object->isFocusContainer();
        if (_engine && _engine->canTakeFocus(child, getRoot())) {
            out.push_back(child);
            // An accepted container stands for its contents, which its own manager handles. An
            // accepted object that is no container is still searched below.
            if (container)
                continue;
        } else if (container && object->isFocusable()) {
            // A focus container decides about its own children: one that
            // takes no focus now (a map with nothing to act on) keeps them.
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
            // A negative order means none was given. The strict comparison lets the earlier node
            // in the tree win a tie: orders -1, 2, 0, 0 pick the third node.
            if (order >= 0 && order < bestOrder)
                best = n, bestOrder = order;
        }
        return best ? best : all.front();
    }
    GXNode* root = getRoot();
    GXNode* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (GXNode* n : all) {
        // The strategy's point is in the root's coordinates, so each centre is converted from
        // world space before the distance is measured.
        GXPoint c = root->convertToNodeSpace(worldCentre(n));
        float d = std::hypot(c.x - strategy.point.x, c.y - strategy.point.y);
        if (d < bestDistance)
            best = n, bestDistance = d;
    }
    return best;
}

// Tells whether a comes before b in the order collect() walks the tree. Unlike a position in the
// candidate list, it also works for a node that is no candidate at the moment.
bool FocusSearch::precedes(GXNode* a, GXNode* b)
{
    if (!a || !b || a == b)
        return false;
    if (a->isAncestor(b))
        return true;
    if (b->isAncestor(a))
        return false;
    // Below their closest common ancestor, the child that comes first in its parent's children.
    std::vector<GXNode*> pathA, pathB;
    for (GXNode* n = a; n; n = n->getParent())
        pathA.push_back(n);
    for (GXNode* n = b; n; n = n->getParent())
        pathB.push_back(n);
    auto ia = pathA.rbegin(), ib = pathB.rbegin();
    while (ia != pathA.rend() && ib != pathB.rend() && *ia == *ib)
        ++ia, ++ib;
    // If the paths differ at their very first element, the nodes hang in different trees and have
    // no order. Past this check std::prev(ia) is the closest common ancestor, so it must stay
    // ahead of the sibling lookup.
    if (ia == pathA.rend() || ib == pathB.rend() || ia == pathA.rbegin())
        return false;
    GXArray* siblings = (*std::prev(ia))->getChildren();
    return siblings && siblings->indexOfObject(*ia) < siblings->indexOfObject(*ib);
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
        // Ancestors and descendants of the start are skipped, since moving to one would not leave
        // the place the focus is at. This also lets a search from inside a container pass over
        // that container and reach its neighbours.
        if (n == from || n->isAncestor(from) || from->isAncestor(n))
            continue;
        GXPoint c = worldCentre(n);
        float score = directionalScore(GXPoint(c.x - origin.x, c.y - origin.y), direction);
        // Objects that do not lie ahead score infinity and can't pass this strict comparison, so
        // the result stays null when nothing is ahead. On equal scores the earlier entry wins.
        if (score < bestScore)
            best = n, bestScore = score;
    }
    return best;
}

// --- handlers -------------------------------------------------------------

namespace {
// Scales a node between its rest scale and 5 % above it, forever; the rest
// scale is taken once, when the pulse starts, so that the hide can put it
// back whatever moment of the pulse it comes at.
class FocusPulse : public GXActionInterval {
public:
    static FocusPulse* create()
    {
        auto* pulse = new FocusPulse();
        pulse->initWithDuration(kPeriod);
        pulse->autorelease();
        return pulse;
    }
    void startWithTarget(GXNode* target) override
    {
        GXActionInterval::startWithTarget(target);
        _restX = target->getScaleX();
        _restY = target->getScaleY();
    }
    bool isDone() override { return false; }
    void step(float dt) override
    {
        // Keeps the phase between 0 and 1 by adding the share of the period that has passed: a 0.2
        // s frame adds 0.25. The wrap keeps it small however long the pulse runs.
        _phase = std::fmod(_phase + dt / kPeriod, 1.0f);
        update(_phase);
    }
    void update(float t) override
    {
        if (!m_pTarget)
            return;
        // A loop that never ends: drawn as a decoration, like every endless loop.
        AmbientChanges ambient;
        // The factor is 1 at t = 0, 1.05 at t = 0.5 and 1 again at t = 1, so the wrap of the phase
        // causes no jump in size.
        const float grow = 1.0f + 0.025f * (1.0f - std::cos(6.2831855f * t));
        m_pTarget->setScaleX(_restX * grow);
        m_pTarget->setScaleY(_restY * grow);
    }
    void restore(GXNode* node) const
    {
        node->setScaleX(_restX);
        node->setScaleY(_restY);
    }

private:
    static constexpr float kPeriod = 0.8f;
    float _restX = 1, _restY = 1, _phase = 0;
};
} // namespace

void PulseFocusHandler::show(FocusableObject* object)
{
    GXNode* node = object->asNode();
    // A second show must not start another pulse: it would take a scale from the middle of the
    // running one as its rest scale, and the node would stay enlarged after the hide.
    if (!node || node->getActionByTag(kActionTag))
        return;
    auto* pulse = FocusPulse::create();
    pulse->setTag(kActionTag);
    node->runAction(pulse);
}

void PulseFocusHandler::hide(FocusableObject* object)
{
    GXNode* node = object->asNode();
    if (!node)
        return;
    if (auto* pulse = dynamic_cast<FocusPulse*>(node->getActionByTag(kActionTag))) {
        // Stopping the action may drop the last reference to it, yet restore() still reads the
        // rest scale from it. The extra reference keeps it alive until the end of this block.
        GXObjectPtr<GXAction> keep(pulse);
        node->stopActionByTag(kActionTag);
        pulse->restore(node);
    }
}

void DefaultFocusHandler::show(FocusableObject* object)
{
    GXNode* node = object->asNode();
    // The indicator's tag marks a ring that is already there, so repeated shows don't stack rings
    // on the node.
    if (node && !node->getChildByTag(kIndicatorTag))
        showFocusRing(node, object->getFocusHighlightColor(0), object->getFocusHighlightColor(1), "focusRing",
                      kIndicatorTag);
}

void DefaultFocusHandler::hide(FocusableObject* object) { hideFocusRing(object->asNode(), kIndicatorTag); }

// --- engine ---------------------------------------------------------------

FocusEngine::FocusEngine()
{
    addHandler(std::make_unique<PulseFocusHandler>());
    addHandler(std::make_unique<DefaultFocusHandler>());
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getKeypadDispatcher()) {
        GXDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(this);
        // Remembers that the delegate was really added, so that the destructor removes only a
        // registration that was made.
        _listening = true;
    }
}

FocusEngine::~FocusEngine()
{
    // The root manager was built with a pointer to this engine, so the engine gives up its hold on
    // it first, while its own members still exist.
    _rootManager.reset();
    if (_listening && GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getKeypadDispatcher())
        GXDirector::sharedDirector()->getKeypadDispatcher()->removeDelegate(this);
}

// Gives null when there is no current engine, and also when the current one is another
// implementation of the interface.
FocusEngine* FocusEngine::getInstance() { return dynamic_cast<FocusEngine*>(FocusEngineInterface::getInstance()); }

bool FocusEngine::isFocusActiveNow()
{
    FocusEngine* engine = getInstance();
    return engine && engine->isFocusActive();
}

// The flag is shared by all engines. While it is set, keyPressed() turns down every key, but
// direct calls such as onButton() still work.
void FocusEngine::setKeyboardCaptured(bool captured) { sKeyboardCaptured = captured; }
bool FocusEngine::isKeyboardCaptured() { return sKeyboardCaptured; }

void FocusEngine::addHandler(std::unique_ptr<FocusHandler> handler)
{
    // Keeps the handlers sorted by rising flag, with a new one placed after those of equal flag.
    // With flags 1, 2, 4, another 2 goes between the 2 and the 4. The order decides which handler
    // shows, hides and refreshes first.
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
    // Must run before _root changes, so that the focus is cleared in the manager of the old root.
    dropFocus();
    _root = root ? root->sharedSentinel() : nullptr;
}

GXNode* FocusEngine::getRootNode() const
{
    if (_root)
        return _root->object;
    return runningScene();
}

// Builds the manager on first use and again when the root differs from the one it was made for.
// The comparison goes through the sentinel, so a new scene that happens to reuse an old address is
// not taken for the old one.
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
    // The manager is asked to clear its focus only while its root node still exists. Afterwards
    // all memory of earlier positions goes too, but the announced traps and the active state stay.
    if (_rootManager && _rootManagerNode && _rootManagerNode->object)
        _rootManager->clearFocus();
    _rootManager.reset();
    _rootManagerNode.reset();
    _returns.clear();
    _lastFocused.reset();
    _hasLastPosition = false;
    _idleFrames = 0;
}

// Makes a manager choose its focus anew. The root manager goes through focusFirst(), which
// respects an open trap; another one is first brought into the chain by focusing its container,
// then entered unless that already gave it a focus.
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

// Lists the managers from the root's inwards, following each focused object to its own manager.
// Callers walk it backwards to ask the innermost first. The pointers are not owned, so the list is
// built anew for each request and not kept.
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
        // A manager already in the chain would make the loop run forever, so the walk ends there.
        // A null inner manager ends it through the loop condition.
        if (inner == m || std::find(chain.begin(), chain.end(), inner) != chain.end())
            break;
        m = inner;
    }
    return chain;
}

// Returns the deepest focus there is. If a container has the root's focus but its manager has none
// inside, the container itself is the answer.
GXNode* FocusEngine::getFocusedNode()
{
    auto chain = managerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (GXNode* n = (*it)->getFocused())
            return n;
    return nullptr;
}

// Looks only at the parents strictly between node and root: neither the node itself nor the root
// counts as its container.
GXNode* FocusEngine::nearestContainer(GXNode* node, GXNode* root)
{
    for (GXNode* p = node ? node->getParent() : nullptr; p && p != root; p = p->getParent()) {
        auto* object = FocusableObject::fromNode(p);
        if (object && object->isFocusContainer())
            return p;
    }
    return nullptr;
}

bool FocusEngine::focusObject(GXNode* node, const Direction& direction)
{
    GXNode* root = getRootNode();
    auto rootManager = getRootManager();
    if (!node || !rootManager)
        return false;
    GXNode* container = nearestContainer(node, root);
    // A container that takes no focus now keeps its objects to itself.
    if (container && refuses(container))
        return false;
    // Has to come before any setFocus or clearFocus below, because it reads which object has the
    // focus now in order to return to it later.
    noteTrapEntry(node);
    if (!container) {
        rootManager->setFocus(node, root, true, direction);
    } else {
        // The container takes the root's focus quietly, then focuses inside.
        rootManager->clearFocus();
        rootManager->setFocus(container, root, false, direction);
        if (auto manager = FocusableObject::fromNode(container)->getFocusManager())
            manager->setFocus(node, root, true, direction);
    }
    GXNode* focused = getFocusedNode();
    notePosition(focused);
    // The managers decide where the focus really lands, so it is read back. Focusing a container
    // counts as success when the focus ended on it or on something inside it.
    return focused && (focused == node || node->isAncestor(focused));
}

void FocusEngine::addTrap(GXNode* container)
{
    if (!container)
        return;
    // The list is ordered by announcement, newest last. A container announced again loses its old
    // place and moves to the end, and entries whose node is gone are dropped on the way.
    _traps.erase(std::remove_if(
                     _traps.begin(), _traps.end(),
                     [container](const GXNode::WeakSentinel& t) { return !t || !t->object || t->object == container; }),
                 _traps.end());
    _traps.push_back(container->sharedSentinel());
}

// The newest dialog or panel shown that keeps the focus: looked for among the
// containers announced, never by walking the scene (this runs every frame).
GXNode* FocusEngine::topmostTrap()
{
    GXNode* root = getRootNode();
    for (auto it = _traps.rbegin(); root && it != _traps.rend(); ++it) {
        GXNode* node = *it ? (*it)->object : nullptr;
        auto* object = FocusableObject::fromNode(node);
        // The state is checked anew at each call, so a hidden panel may stay in the list: it is
        // passed over now and counts again once it can take the focus. Panels outside the current
        // root are passed over as well.
        if (!object || !object->isFocusContainer() || !root->isAncestor(node) || !canTakeFocus(node, root))
            continue;
        if (auto manager = object->getFocusManager(); manager && manager->trapsFocus())
            return node;
    }
    return nullptr;
}

// The screen's switch (off while its animations play) holds its own
// controls; a dialog or panel shown over it takes the keys all the same.
bool FocusEngine::takesInput() { return _interactionEnabled || topmostTrap() != nullptr; }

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

// --- keeping the focus ------------------------------------------------------

bool FocusEngine::refuses(GXNode* container)
{
    auto* object = FocusableObject::fromNode(container);
    return object && object->isFocusContainer() && object->isFocusable() && !canTakeFocus(container, getRootNode());
}

bool FocusEngine::insideRefusing(GXNode* node)
{
    GXNode* root = getRootNode();
    for (GXNode* p = node->getParent(); p && p != root; p = p->getParent())
        if (refuses(p))
            return true;
    return false;
}

// The strict test, used before giving the focus back to an object: it must be able to take it now.
// stillShown() is the milder one, for a focus that is already there.
bool FocusEngine::stillFocusable(GXNode* node)
{
    GXNode* root = getRootNode();
    return node && root && canTakeFocus(node, root) && !insideRefusing(node);
}

// Still on screen where the focus is: a control disabled for a moment, or a
// map that offers nothing while the game plays an animation, keeps the focus
// (keys go on from it); a dialog or panel that has closed does not.
bool FocusEngine::stillShown(GXNode* node)
{
    GXNode* root = getRootNode();
    if (!node || !root || !node->isVisibleOnScreen() || !root->isAncestor(node))
        return false;
    const GXSize& size = node->getContentSize();
    if (size.width == 0 || size.height == 0)
        return false;
    // Only announced traps count here. Any other container that refuses for the moment leaves the
    // focus inside it alone.
    for (GXNode* p = node->getParent(); p && p != root; p = p->getParent())
        if (isAnnouncedTrap(p) && refuses(p))
            return false;
    return true;
}

bool FocusEngine::isAnnouncedTrap(GXNode* node) const
{
    return std::any_of(_traps.begin(), _traps.end(),
                       [node](const GXNode::WeakSentinel& t) { return t && t->object == node; });
}

// Finds the innermost trapping container around a node, starting with the node itself and stopping
// before the root. It asks the managers directly, so the container need not have been announced.
GXNode* FocusEngine::trapOf(GXNode* node)
{
    GXNode* root = getRootNode();
    for (GXNode* n = node; n && n != root; n = n->getParent()) {
        auto* object = FocusableObject::fromNode(n);
        if (object && object->isFocusContainer() && object->getFocusManager() &&
            object->getFocusManager()->trapsFocus())
            return n;
    }
    return nullptr;
}

// Entering a dialog or panel from outside it: the object to go back to once it has gone.
void FocusEngine::noteTrapEntry(GXNode* node)
{
    GXNode* trap = trapOf(node);
    GXNode* previous = getFocusedNode();
    // Moves within the same trap are not entries and leave no record; neither does a trap opened
    // while nothing had the focus.
    if (!trap || !previous || trapOf(previous) == trap)
        return;
    _returns.erase(std::remove_if(_returns.begin(), _returns.end(),
                                  [](const TrapReturn& r) { return !r.trap || !r.trap->object; }),
                   _returns.end());
    // The records work as a stack. Opening one dialog from a button and a second from inside the
    // first leaves the button below and the first dialog's control on top, so closing them goes
    // back step by step.
    _returns.push_back({trap->sharedSentinel(), previous->sharedSentinel()});
}

void FocusEngine::notePosition(GXNode* focused)
{
    // The position is taken when the focus reaches an object and not on later calls for the same
    // one, so update() can call this each time at little cost.
    if (!focused || (_lastFocused && _lastFocused->object == focused))
        return;
    _lastFocused = focused->sharedSentinel();
    _lastPosition = worldCentre(focused);
    _hasLastPosition = true;
}

// No focus, one on an object that went away or was hidden, or a dialog or
// panel shown over it.
bool FocusEngine::focusIsLost()
{
    GXNode* focused = getFocusedNode();
    if (!focused || !stillShown(focused))
        return true;
    GXNode* trap = topmostTrap();
    // A trap that is open while the focus is neither on it nor inside it makes the focus count as
    // lost, even if the focused object is still visible.
    return trap && trap != focused && !trap->isAncestor(focused);
}

GXNode* FocusEngine::nearestTo(const GXPoint& point, GXNode* within, Direction::Code direction)
{
    FocusSearch search(this);
    search.setRoot(within);
    GXNode* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    // The first pass accepts only objects ahead in the given direction, the second takes the
    // nearest on any side. The second runs only if the first found nothing, and without a
    // direction it is the only one.
    for (int pass = direction == Direction::None ? 1 : 0; pass < 2 && !best; ++pass)
        for (GXNode* n : search.candidates()) {
            if (!FocusableObject::fromNode(n)->takesLostFocus())
                continue;
            const GXPoint c = worldCentre(n), d(c.x - point.x, c.y - point.y);
            const float score = pass == 0 ? directionalScore(d, direction) : std::hypot(d.x, d.y);
            if (score < bestScore)
                best = n, bestScore = score;
        }
    return best;
}

// Tries in turn the object focused before a closed trap, the open trap, the nearest object to the
// last position, and the first object by the strategy. Each step returns only if the focus really
// moved, so a failed one falls through to the next.
void FocusEngine::recoverFocus(Direction::Code direction)
{
    GXNode* root = getRootNode();
    GXNode* trap = topmostTrap();
    // Back to what had the focus before the dialog or panel that went.
    while (!_returns.empty()) {
        const TrapReturn back = _returns.back();
        GXNode* gone = back.trap ? back.trap->object : nullptr;
        // The newest record is kept while its trap is still open, and the older ones below it wait
        // too. Only a trap that is gone or can't take the focus has its record used up.
        if (gone && (gone == trap || canTakeFocus(gone, root)))
            break;
        _returns.pop_back();
        GXNode* to = back.to ? back.to->object : nullptr;
        // With a trap open, only a return to an object inside it counts. If this one is unusable
        // the loop goes on to the next older record, so several dialogs closed at once still lead
        // back to the first opener.
        if (to && stillFocusable(to) && (!trap || trap->isAncestor(to)) && focusObject(to, Direction::none()))
            return;
    }
    // A dialog or panel shown over the focus takes it.
    GXNode* focused = getFocusedNode();
    if (trap && !(focused && (focused == trap || trap->isAncestor(focused))) && focusObject(trap, Direction::none()))
        return;
    GXNode* within = trap ? trap : root;
    if (_hasLastPosition)
        if (GXNode* near = nearestTo(_lastPosition, within, direction); near && focusObject(near, Direction::none()))
            return;
    FocusSearch search(this);
    search.setRoot(within);
    GXNode* first = search.findFirst(_strategy);
    // The strategy's choice may be an object that does not accept a lost focus; then the first
    // candidate in tree order that does is taken. If there is none, focusObject() gets null and
    // changes nothing.
    if (first && !FocusableObject::fromNode(first)->takesLostFocus()) {
        const auto all = search.candidates();
        auto landing = std::find_if(all.begin(), all.end(),
                                    [](GXNode* n) { return FocusableObject::fromNode(n)->takesLostFocus(); });
        first = landing == all.end() ? nullptr : *landing;
    }
    focusObject(first, Direction::none());
}

void FocusEngine::update()
{
    GXNode* root = getRootNode();
    // During a transition the running scene is the transition itself, so the focus is left alone
    // until the real scene is the root.
    if (!_active || !root || dynamic_cast<GXTransitionScene*>(root))
        return;
    if (!focusIsLost()) {
        notePosition(getFocusedNode());
        _idleFrames = 0;
        return;
    }
    // Nothing to take the focus (a screen still empty): looked for again a few frames later, not every frame.
    if (_idleFrames > 0) {
        --_idleFrames;
        return;
    }
    recoverFocus(Direction::None);
    if (!getFocusedNode())
        _idleFrames = kIdleFrames;
}

void FocusEngine::leave(GXNode* container)
{
    GXNode* focused = getFocusedNode();
    if (!container || !focused || !(container == focused || container->isAncestor(focused)))
        return;
    // The position is noted before the focus is cleared, since recoverFocus() looks for the
    // nearest object from there.
    notePosition(focused);
    if (auto rootManager = getRootManager())
        rootManager->clearFocus();
    recoverFocus(Direction::None);
}

// The first input activates navigation on the first object; later ones
// first bring back a lost focus.
bool FocusEngine::startOrRecover(Direction::Code direction)
{
    if (!_active) {
        _active = true;
        focusFirst();
        return true;
    }
    if (!focusIsLost())
        return false;
    recoverFocus(direction);
    return true;
}

void FocusEngine::focusNextInOrder() { stepInOrder(true); }

void FocusEngine::focusPreviousInOrder() { stepInOrder(false); }

void FocusEngine::stepInOrder(bool forward)
{
    if (!takesInput() || startOrRecover(Direction::None))
        return;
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
    // The focus may lie deep inside a container that stands in the list as one entry, so an
    // ancestor of the focused object matches too.
    auto at = std::find_if(all.begin(), all.end(), [&](GXNode* n) { return n == focused || n->isAncestor(focused); });
    GXNode* next = nullptr;
    if (at != all.end()) {
        next = std::next(at) == all.end() ? all.front() : *std::next(at);
    } else {
        // A focused control disabled for now is no candidate: the order goes on from its place.
        auto after = std::find_if(all.begin(), all.end(), [&](GXNode* n) {
            // With A, C and D in the list and B disabled between A and C, forwards gives C.
            // Backwards the list reads D, C, A, and the first one before B is A. If nothing
            // follows, the order wraps to the front.
            return forward ? FocusSearch::precedes(focused, n) : FocusSearch::precedes(n, focused);
        });
        next = after == all.end() ? all.front() : *after;
    }
    // Backwards, a container that steps through its own objects is entered on its last one.
    if (auto* object = FocusableObject::fromNode(next); !forward && object && object->isFocusContainer())
        if (GXNode* last = object->getFocusManager() ? object->getFocusManager()->lastInOrder() : nullptr;
            last && focusObject(last, Direction::none()))
            return;
    focusObject(next, Direction::none());
}

void FocusEngine::onDirectionalInput(const Direction& direction)
{
    if (!takesInput())
        return;
    const Direction::Code code = direction.getDirectionCode();
    if (code == Direction::None || startOrRecover(code))
        return;
    auto chain = managerChain();
    // The innermost manager may move the focus among its own objects. If none of them does, the
    // search runs over the whole root, and without an object ahead the focus stays where it is;
    // there is no wrap here.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (*it != chain.front() && (*it)->moveFocus(direction, getRootNode()))
            return;
    FocusSearch search(this);
    search.setRoot(getRootNode());
    if (GXNode* next = search.findNext(getFocusedNode(), code))
        focusObject(next, direction);
}

// Unlike the moves and page keys, a button is offered to the root's manager too, after the inner
// ones. The result tells whether one of them used it.
bool FocusEngine::offerButton(std::uint16_t button)
{
    if (!takesInput() || !_active)
        return false;
    auto chain = managerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->handleButtonEvent(FocusButtonEvent{button}))
            return true;
    return false;
}

// Offers the back button to the managers only when the focus lies under the given root. The back
// handler is not called here, so the caller can act on a false result itself.
bool FocusEngine::offerBackWithin(const GXNode* root)
{
    GXNode* focused = _active && root ? getFocusedNode() : nullptr;
    if (!focused || !root->isAncestor(focused))
        return false;
    return offerButton(static_cast<std::uint16_t>(GamepadButton::B));
}

void FocusEngine::onButton(std::uint16_t button)
{
    if (!takesInput() || !_active)
        return;
    // A focus left behind a dialog or panel that came over it goes into it, and presses nothing behind it.
    if (topmostTrap() && focusIsLost()) {
        recoverFocus(Direction::None);
        return;
    }
    if (offerButton(button))
        return;
    // Only a button that no manager used gets here: A activates the focused object, and B runs the
    // back handler if one is set.
    if (button == static_cast<std::uint16_t>(GamepadButton::A)) {
        if (auto* object = FocusableObject::fromNode(getFocusedNode()))
            object->activate();
    } else if (button == static_cast<std::uint16_t>(GamepadButton::B) && _backHandler) {
        _backHandler();
    }
}

bool FocusEngine::onPageKey(PageKey key)
{
    if (!takesInput() || !_active)
        return false;
    auto chain = managerChain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (*it != chain.front() && (*it)->handlePageKey(key))
            return true;
    return false;
}

// The result tells whether the key was used. Arrows and Tab report true even when nothing moved,
// while the page keys pass on the answer of the container managers.
bool FocusEngine::keyPressed(GXKeyCode code)
{
    if (sKeyboardCaptured)
        return false;
    switch (code) {
    case 6:
        // With a dead zone of 0 the unit vector has length 1, above the 0.5 that
        // getDirectionCode() asks for, so a key always gives a clear direction.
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
        // An attached text delegate means that the space belongs to the text being typed, so the
        // key is left to it.
        if (GXIMEDispatcher::sharedDispatcher()->attachedDelegate())
            return false;
        [[fallthrough]];
    case 4: // Return
        // Until navigation has started, confirm and back keys are passed on unused, so they don't
        // act on a focus that nobody sees.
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
