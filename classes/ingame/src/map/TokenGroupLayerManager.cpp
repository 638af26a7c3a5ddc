/*
 * Runs the drag of a token stack from lift to landing, by pointer or keyboard, with at most one
 * stack lifted at a time. A drag starts by splitting a stack or detaching it from a hand. Moves
 * choose between drop targets and map regions and keep highlight, tip and preview up to date; a
 * drop on a region asks the rules again before it acts. Ended and cancelled drags alike pass
 * through finishDrag, which clears the shared drag state, while a stack that flies home or to its
 * new region does so on its own.
 */
#include "kvingame/map/TokenGroupLayerManager.h"

#include "kvingame/core/ComponentUIControllerManager.h"
#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/core/TokenGroupLayerController.h"
#include "kvingame/map/TokenGroupLayerDropTarget.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Token.h"

#include "gx/GXDirector.h"

#include <VRN/Exception.h>
#include <VRN/Logging.h>
#include <VRN/NotificationCenter.h>

#include <algorithm>
#include <exception>

namespace kvapp {

namespace {
constexpr unsigned char kOverTargetOpacity = 128;
constexpr unsigned char kPlainOpacity = 255;
const gx::gxColor4B kHoverColour{255, 255, 255, 255};
// How long the words of a refused drop stay next to the region.
constexpr float kRefusalSeconds = 4.0f;
// Hover codes handed to the drag's controller; 2 is a target outside the map.
constexpr int kCodeAttack = 0;
constexpr int kCodeMove = 1;
constexpr int kDragNodeZ = 1000;
// Also the sign finishDrag looks for before it gives the stack its own name back.
constexpr const char* kLiftedName = "liftedTokens";

void post(const VRN::Notification& notification)
{
    VRN::NotificationCenter::getInstance().postNotification(notification);
}
} // namespace

TokenGroupLayerManager::TokenGroupLayerManager(GameMap* map) : _map(map) {}

// If a drag is still going on, the lifted stack is taken off the screen and the references are
// given back; nothing flies home and the rules are not told.
TokenGroupLayerManager::~TokenGroupLayerManager()
{
    if (_dragged) {
        _dragged->removeFromParentAndCleanup(true);
        _dragged->release();
    }
    if (_source)
        _source->release();
    if (_dragNode)
        _dragNode->release();
}

// Targets are held as plain pointers without a reference, so each has to go through
// removeDropTarget before it is destroyed. Null and repeated targets are ignored. The order of
// adding is the order in which they are asked.
void TokenGroupLayerManager::addDropTarget(TokenGroupLayerDropTarget* target)
{
    if (target && std::find(_targets.begin(), _targets.end(), target) == _targets.end())
        _targets.push_back(target);
}

void TokenGroupLayerManager::removeDropTarget(TokenGroupLayerDropTarget* target)
{
    _targets.erase(std::remove(_targets.begin(), _targets.end(), target), _targets.end());
    // The hovered target is sent an exit later on, so a removed one must be forgotten here as
    // well.
    if (_hoveredTarget == target)
        _hoveredTarget = nullptr;
}

void TokenGroupLayerManager::setDragNode(gx::GXNode* node)
{
    // Retained before the old node is released, so that setting the same node again cannot destroy
    // it in between.
    if (node)
        node->retain();
    if (_dragNode)
        _dragNode->release();
    _dragNode = node;
}

// Gives null while no node was set and the map has no parent; tokenGroupLayerDragBegan then
// refuses the lift.
gx::GXNode* TokenGroupLayerManager::getDragNode()
{
    if (!_dragNode && _map && _map->getParent()) {
        // Lifted stacks ride above the map, outside its clipping.
        gx::GXNode* node = gx::GXNode::create();
        _map->getParent()->addChild(node, _map->getZOrder() + kDragNodeZ);
        setDragNode(node);
    }
    return _dragNode;
}

void TokenGroupLayerManager::refreshTouchState(TokenGroupLayer* layer)
{
    // Taps on any stack count (they highlight its region); whether it may be
    // dragged is asked when the drag starts.
    layer->setTouchEnabled(layer->count() > 0);
}

// Kept apart from mayTake so that sayWhyNotTaken can tell a refusal by the rules from a gate that
// is shut for the moment.
bool TokenGroupLayerManager::canDrag(TokenGroupLayer* layer) { return (!_inputGate || _inputGate()) && mayTake(layer); }

bool TokenGroupLayerManager::mayTake(TokenGroupLayer* layer)
{
    // A filter, when set, decides alone: neither the turn nor the rules are asked.
    if (_dragFilter)
        return _dragFilter(layer);
    kvdm::Game* game = _map ? _map->getGame() : layer->getGame();
    const kvdm::Token* token = layer->getFirstToken();
    if (!game || !token || !game->isLocalPlayerTurn())
        return false;
    try {
        return game->getGameState().canTakeToken(token);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "TokenGroupLayerManager::canDrag - " << e.message();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "TokenGroupLayerManager::canDrag - " << e.what();
    }
    return false;
}

// How many tokens leave with the drag. From a whole stack of five it is five in the conquest phase
// or while tokens may be moved, otherwise one. A layer that is not a whole stack gives one, and so
// does a missing game.
size_t TokenGroupLayerManager::liftCount(TokenGroupLayer* layer)
{
    if (!layer->isWholeStack())
        return 1;
    kvdm::Game* game = _map ? _map->getGame() : layer->getGame();
    if (!game)
        return 1;
    const kvdm::GameState& state = game->getGameState();
    return state.isInConquestPhase() || state.canMoveTokens() ? layer->count() : 1;
}

bool TokenGroupLayerManager::tokenGroupLayerDragBegan(TokenGroupLayer* layer, const gx::GXPoint& point)
{
    // Tested before anything is split or detached, so a refused drag leaves the stack as it was.
    if (_dragged || layer->count() == 0 || !getDragNode() || !layer->getParent() || !canDrag(layer))
        return false;
    const size_t moving = liftCount(layer);
    // Read before the split or detach, so that the lifted stack can start exactly where the
    // touched layer stood, whatever that step does to it.
    gx::GXNode* parent = layer->getParent();
    const gx::GXPoint at = layer->getPosition();
    const int z = layer->getZOrder();
    TokenGroupLayer* dragged = nullptr;
    TokenGroupLayer* source = nullptr;
    _hand = handOf(layer);
    if (_hand) {
        // The hand lets the dragged tokens go; its rest (if any) stays in the dock.
        source = _hand->detachDraggedTokens(layer, moving);
        dragged = layer;
    } else {
        // The argument is the number that stays: five tokens with one moving gives split(4). Here
        // the touched layer remains as the source and the new layer is dragged, the reverse of the
        // hand's case.
        dragged = layer->split(layer->count() - moving);
        source = layer;
    }
    if (!dragged)
        return false;
    // Null when the hand has no rest to leave behind. The references taken here on source and
    // dragged stack are given back in finishDrag.
    _source = source;
    if (_source)
        _source->retain();
    _dragged = dragged;
    _dragged->retain();
    // Named while it is lifted, so a look at the screen finds it; its own name comes back when it lands.
    _draggedName = _dragged->getAssignedName();
    _dragged->setAssignedName(kLiftedName);
    if (_dragged->getParent() != parent)
        parent->addChild(_dragged, z + 1);
    _dragged->setPosition(at);
    _dragged->setMoving(true);
    _dragged->lift(layer->getScale() * kLiftScale);
    markOwnerCorner(_dragged);
    if (_components)
        _controller.reset(_components->createTokenGroupLayerController(_dragged));
    // Cleared before the first move below, so that hoverRegion sees the region under the stack as
    // new and draws its highlight.
    _hoveredRegion = nullptr;
    _hoveredTarget = nullptr;
    _hoverKinds = 0;
    _lastResult = DropResult::None;
    post(TokenGroupLayerNotification(TokenGroupLayerDidStartDrag, _dragged));
    // Makes the first hover at once: a stack lifted and then held still already shows its verdict.
    tokenGroupLayerDragMoved(layer, point);
    return true;
}

// The first target that says it holds the layer wins. Null makes this a drag from the map, with
// _source as the place to go back to.
TokenGroupLayerDropTarget* TokenGroupLayerManager::handOf(TokenGroupLayer* layer) const
{
    for (TokenGroupLayerDropTarget* target : _targets)
        if (target->holdsInHand(layer))
            return target;
    return nullptr;
}

void TokenGroupLayerManager::markOwnerCorner(TokenGroupLayer* layer)
{
    const kvdm::Token* first = layer->getFirstToken();
    kvdm::Game* game = _map ? _map->getGame() : layer->getGame();
    if (!_ownerCorners || !game || !first || !first->isRaceToken())
        return;
    const kvdm::Player* owner = game->getGameState().ownerOfRaceToken(first);
    // The owner is tested inside the search so that an unknown one matches no hand, not even a
    // target whose own hand owner is null.
    auto hand = std::find_if(_targets.begin(), _targets.end(),
                             [owner](TokenGroupLayerDropTarget* t) { return owner && t->getHandOwner() == owner; });
    if (hand == _targets.end())
        return;
    // The marker leans toward the middle of the screen, where it stays in view.
    bool right = true;
    // In a window 1000 wide, a stack at x 300 gets the right corner and one at x 700 the left.
    if (gx::GXDirector::hasSharedInstance())
        right = layer->getWorldPosition().x < gx::GXDirector::sharedDirector()->getWinSize().width / 2;
    layer->setCornerMarker(
        std::string(right ? "corner-tokenRight_" : "corner-tokenLeft_") + (*hand)->getHandColorName() + ".png", right);
}

void TokenGroupLayerManager::tokenGroupLayerDragMoved(TokenGroupLayer*, const gx::GXPoint& point)
{
    if (!_dragged)
        return;
    // Only the picture is raised by the finger offset; the region is looked up at the bare touch
    // point.
    const float lift = TokenGroupLayer::isDesktopPointerMode() ? 0.0f : kFingerOffset;
    if (gx::GXNode* parent = _dragged->getParent())
        _dragged->setPosition(parent->convertToNodeSpace(gx::GXPoint(point.x, point.y + lift)));
    hoverTargets(_dragged);
    // A target beats the region beneath it. Hovering null takes the region's highlight and tip
    // away.
    if (_hoveredTarget)
        hoverRegion(nullptr);
    else
        hoverAt(point);
}

void TokenGroupLayerManager::hoverTargets(TokenGroupLayer* layer)
{
    TokenGroupLayerDropTarget* entered = nullptr;
    // Walks a copy, so that the list may change while a target answers. The first to accept wins
    // and the rest are not asked.
    for (TokenGroupLayerDropTarget* target : std::vector<TokenGroupLayerDropTarget*>(_targets))
        if (target->tokenGroupDidEnter(layer)) {
            entered = target;
            break;
        }
    // The new target has been entered before the old one is left. Staying on the same target sends
    // no exit, although it is asked to enter again at every move.
    if (_hoveredTarget && _hoveredTarget != entered)
        _hoveredTarget->tokenGroupDidExit(layer);
    _hoveredTarget = entered;
    // hoverRegion leaves the opacity alone while a target is hovered, so this value stands; once
    // the target is left, it sets the opacity anew.
    if (entered)
        layer->setGroupOpacity(kOverTargetOpacity);
}

const kvdm::Region* TokenGroupLayerManager::hoverAt(const gx::GXPoint& point)
{
    const kvdm::Region* region = _map ? _map->regionAtWorldPoint(point) : nullptr;
    hoverRegion(region);
    return region;
}

// Judges the region for the lifted stack and passes the verdict to highlight, tip, controller and
// preview; null means no region. A redeployment is asked only when there is no attack, so the two
// are never both true. If a question throws, the verdict so far stands: a throw in attacksNow
// leaves both false, while one in attackPlan leaves the attack allowed with no planned tokens.
void TokenGroupLayerManager::hoverRegion(const kvdm::Region* region)
{
    std::vector<const kvdm::Token*> planned;
    bool attack = false, move = false;
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    const kvdm::Token* token = _dragged ? _dragged->getFirstToken() : nullptr;
    if (region && game && token) {
        try {
            if ((attack = attacksNow(*game, token, region))) {
                kvdm::AttackPlan plan = game->getGameState().attackPlan(token, region);
                if (plan)
                    planned.assign(plan->tokens.begin(), plan->tokens.end());
            } else {
                move = game->canRedeployToken(token, kvdm::Location::makeRegion(region));
            }
        } catch (const VRN::Exception& e) {
            BOOST_LOG_TRIVIAL(warning) << "TokenGroupLayerManager::hover - " << e.message();
        } catch (const std::exception& e) {
            BOOST_LOG_TRIVIAL(warning) << "TokenGroupLayerManager::hover - " << e.what();
        }
    }
    if (_dragged && !_hoveredTarget)
        _dragged->setGroupOpacity(attack || move ? kOverTargetOpacity : kPlainOpacity);
    // Over the region it was lifted from, a drop only puts the stack back: nothing to refuse.
    const unsigned kinds = !region || isHome(region) ? 0u
                           : attack || move          ? unsigned(kHighlightOK)
                                                     : unsigned(kHighlightKO);
    // Only a change of region or verdict redraws the highlight and says why a region is refused.
    if (_map && (region != _hoveredRegion || kinds != _hoverKinds)) {
        // Over the home region kinds is 0, which highlightRegion treats as a removal, and the
        // exclusive flag puts out the region hovered before.
        RegionHighlights& highlights = _map->getRegionHighlights();
        if (!region)
            highlights.removeRegion(_hoveredRegion);
        else
            highlights.highlightRegion(region, kinds, kHoverColour, true);
        if (kinds == kHighlightKO && game && token)
            showRefusalTip(*_map, region, whyRefused(token, region), 0);
        else
            hideRefusalTip(*_map);
    }
    _hoverKinds = kinds;
    _hoveredRegion = region;
    // Reached at every move, not only on a change. A refused region is passed on as well, with the
    // move code.
    if (region && _controller)
        _controller->hover(kvdm::Location::makeRegion(region), attack ? kCodeAttack : kCodeMove);
    if (_preview && _dragged)
        _preview(_dragged, region, planned);
}

// A stack from a hand is never at home on a region. For one from the map, the source layer stays
// behind during the drag and tells which region it came from.
bool TokenGroupLayerManager::isHome(const kvdm::Region* region) const
{
    return region && _map && _source && !_hand && _map->regionOfLayer(_source) == region;
}

// Serves a change in the rules' state while the pointer rests. Without it hoverRegion could find
// region and verdict unchanged and leave the old words standing. Over a drop target there is no
// region verdict to renew.
void TokenGroupLayerManager::askAgain()
{
    if (!_dragged || _hoveredTarget)
        return;
    // A verdict never seen forces the highlight and the words to be made anew.
    _hoverKinds = ~0u;
    hoverRegion(_hoveredRegion);
}

// Runs a question or an action on the rules and turns a thrown VRN::Exception or std::exception
// into false and a log line; other thrown types pass through. True means only that nothing was
// thrown, so questions hand their answer out through captured variables.
bool TokenGroupLayerManager::tryAction(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "TokenGroupLayerManager::drop - the rules refused: " << e.message();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "TokenGroupLayerManager::drop - the rules refused: " << e.what();
    }
    return false;
}

TokenGroupLayerManager::DropResult TokenGroupLayerManager::dropOnRegion(const kvdm::Token* token,
                                                                        const kvdm::Region* region)
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    if (!region || !game || !token)
        return DropResult::Returned;
    const kvdm::Location there = kvdm::Location::makeRegion(region);
    // Asked again: the state may have changed since the last hover. The game
    // ignores an action while another is in progress, so that returns too.
    bool ready = false, canAttack = false, canMove = false;
    // Attack goes before redeployment, as in hoverRegion, so what was shown is what is tried. A
    // throw in any of these questions counts as a refusal and no action is started.
    if (!tryAction([&] {
            ready = game->isReadyForAction();
            canAttack = ready && attacksNow(*game, token, region);
            canMove = ready && !canAttack && game->canRedeployToken(token, there);
        }))
        return DropResult::Returned;
    if (canAttack)
        return tryAction([&] { game->attackRegion(token, region, nullptr); }) ? DropResult::Attack
                                                                              : DropResult::Returned;
    // One token per action, as from the docks.
    if (canMove)
        return tryAction([&] { game->redeployToken(token, there); }) ? DropResult::Redeploy : DropResult::Returned;
    return DropResult::Returned;
}

// A last move brings the hover state up to the point of release. The hovered target is then
// offered the stack first and the others in the order they were added; only when all decline does
// the region under the point decide.
void TokenGroupLayerManager::tokenGroupLayerDragEnded(TokenGroupLayer* layer, const gx::GXPoint& point)
{
    if (!_dragged)
        return;
    tokenGroupLayerDragMoved(layer, point);
    TokenGroupLayer* dragged = _dragged;
    // Both ways out end in finishDrag, which drops the manager's reference, and the notification
    // below still needs the layer.
    dragged->retain();
    bool taken = false;
    std::vector<TokenGroupLayerDropTarget*> order;
    if (_hoveredTarget)
        order.push_back(_hoveredTarget);
    for (TokenGroupLayerDropTarget* target : _targets)
        if (target != _hoveredTarget)
            order.push_back(target);
    for (TokenGroupLayerDropTarget* target : order)
        if ((taken = target->tokenGroupDidDrop(dragged)))
            break;
    if (taken) {
        if (_map && _hoveredRegion)
            _map->getRegionHighlights().removeRegion(_hoveredRegion);
        _lastResult = DropResult::Target;
        finishDrag();
    } else {
        releaseOverRegion(_map ? _map->regionAtWorldPoint(point) : nullptr);
    }
    post(TokenGroupLayerDidDropNotification(dragged, taken));
    dragged->release();
}

// The end shared by pointer and keyboard drops. The order matters: the rules act first, the
// refusal is worded while _source and _hand still tell whether the region is home, and the
// controller hears of the drop. Only then does the stack leave, because returnToSource and
// settleOn finish the drag and clear all of this.
void TokenGroupLayerManager::releaseOverRegion(const kvdm::Region* region)
{
    if (_map && _hoveredRegion)
        _map->getRegionHighlights().removeRegion(_hoveredRegion);
    const kvdm::Token* token = _dragged ? _dragged->getFirstToken() : nullptr;
    _lastResult = dropOnRegion(token, region);
    // A refused drop says why next to the region for a while.
    if (_map) {
        kvdm::Game* game = _map->getGame();
        std::string why;
        if (_lastResult == DropResult::Returned && game && token && !isHome(region)) {
            why = whyRefused(token, region);
            // The rules would have taken it a moment ago: a drop that comes back always says so.
            if (why.empty())
                why = unexplainedRefusal(*game);
        }
        if (why.empty())
            hideRefusalTip(*_map);
        else
            showRefusalTip(*_map, region, why, kRefusalSeconds);
    }
    if (_lastResult != DropResult::Returned && _controller)
        _controller->drop(kvdm::Location::makeRegion(region),
                          _lastResult == DropResult::Attack ? kCodeAttack : kCodeMove);
    if (_lastResult == DropResult::Returned)
        returnToSource();
    else
        settleOn(region);
}

// Lifts at the layer's own place, so the first hover is judged there. False when there is no
// layer, another stack is already lifted or the drag is refused.
bool TokenGroupLayerManager::liftByKeyboard(TokenGroupLayer* layer)
{
    return layer && !_dragged && tokenGroupLayerDragBegan(layer, layer->getWorldPosition());
}

// Only asks, without acting. A throw leaves the answer false, so the token counts as unable to act
// there.
bool TokenGroupLayerManager::canActOn(const kvdm::Token* token, const kvdm::Region* region)
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    bool can = false;
    if (game && token)
        tryAction([&] {
            can = attacksNow(*game, token, region) || game->canRedeployToken(token, kvdm::Location::makeRegion(region));
        });
    return can;
}

// Looks only in hands of the current player and gives the first usable stack, by target and then
// by stack. Both tests are needed: canDrag asks whether the token may leave the hand, canActOn
// whether this region would take it.
TokenGroupLayer* TokenGroupLayerManager::handStackFor(const kvdm::Region* region)
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    const kvdm::Player* acting = game ? game->currentPlayer() : nullptr;
    for (TokenGroupLayerDropTarget* target : _targets) {
        if (!acting || target->getHandOwner() != acting)
            continue;
        for (TokenGroupLayer* stack : target->handStacks())
            if (stack->count() > 0 && canDrag(stack) && canActOn(stack->getFirstToken(), region))
                return stack;
    }
    return nullptr;
}

TokenGroupLayerManager::DropResult TokenGroupLayerManager::dropByKeyboard(const kvdm::Region* region)
{
    if (!region)
        return DropResult::None;
    // A stack already lifted is the one dropped; otherwise a fitting one is looked for in the
    // dock. handStackFor may give null, which liftByKeyboard turns into false.
    if (!_dragged && !liftByKeyboard(handStackFor(region)))
        return actFromTheRulesHand(region);
    TokenGroupLayer* dragged = _dragged;
    dragged->retain();
    if (_hoveredTarget)
        _hoveredTarget->tokenGroupDidExit(dragged);
    _hoveredTarget = nullptr;
    // Hovering first gives controller and preview the same sequence as a pointer drag. The target
    // had to be cleared before it, or the opacity would not follow the region's verdict.
    hoverRegion(region);
    releaseOverRegion(region);
    const DropResult result = _lastResult;
    // Drop targets are not offered the stack on this path, so taken is false even when the region
    // accepted it; the outcome is in the return value.
    post(TokenGroupLayerDidDropNotification(dragged, false));
    dragged->release();
    return result;
}

void TokenGroupLayerManager::tokenGroupLayerDragCancelled(TokenGroupLayer*)
{
    if (!_dragged)
        return;
    TokenGroupLayer* dragged = _dragged;
    dragged->retain();
    // Every target is told, not just the hovered one, and from a copy in case the list changes
    // meanwhile.
    for (TokenGroupLayerDropTarget* target : std::vector<TokenGroupLayerDropTarget*>(_targets))
        target->tokenGroupDidCancel(dragged);
    if (_map && _hoveredRegion)
        _map->getRegionHighlights().removeRegion(_hoveredRegion);
    if (_map)
        hideRefusalTip(*_map);
    _lastResult = DropResult::Returned;
    returnToSource();
    post(TokenGroupLayerNotification(TokenGroupLayerDidCancelDrag, dragged));
    dragged->release();
}

TokenGroupLayerManager::DropResult TokenGroupLayerManager::actFromTheRulesHand(const kvdm::Region* region)
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    const kvdm::Player* acting = game && game->isLocalPlayerTurn() ? game->currentPlayer() : nullptr;
    // The dock's hand is refreshed as the screen's queue reaches each change, so it may
    // not show yet the tokens the rules already hold there: those act as a drop would.
    if (acting && (!_inputGate || _inputGate()))
        for (const kvdm::Token* token : acting->handTokens()) {
            bool takes = false;
            tryAction([&] { takes = game->getGameState().canTakeToken(token); });
            if (takes && canActOn(token, region)) {
                // One attempt only: the loop ends with this token whatever the result, so it never
                // goes on over a hand that the action may have changed.
                _lastResult = dropOnRegion(token, region);
                if (_lastResult == DropResult::Returned) {
                    const std::string why = whyRefused(token, region);
                    showRefusalTip(*_map, region, why.empty() ? unexplainedRefusal(*game) : why, kRefusalSeconds);
                }
                return _lastResult;
            }
        }
    sayWhyTheHandCannotAct(region);
    return DropResult::None;
}

void TokenGroupLayerManager::sayWhyTheHandCannotAct(const kvdm::Region* region)
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    // An animation holding the screen is no refusal: the keys wait for it.
    if (!game || (_inputGate && !_inputGate()))
        return;
    const kvdm::Player* acting = game->isLocalPlayerTurn() ? game->currentPlayer() : nullptr;
    if (!acting)
        return;
    // The words of the token a drag would take first (the dock's hand, then the rules'):
    // one the rules let be taken, else one they keep.
    std::vector<const kvdm::Token*> hand;
    for (TokenGroupLayerDropTarget* target : _targets)
        if (target->getHandOwner() == acting)
            for (TokenGroupLayer* stack : target->handStacks())
                if (stack->count() > 0)
                    hand.push_back(stack->getFirstToken());
    hand.insert(hand.end(), acting->handTokens().begin(), acting->handTokens().end());
    const kvdm::Token* token = nullptr;
    const kvdm::Token* kept = nullptr;
    // With A kept and B and C free, token becomes B and kept becomes A. A token found both in the
    // dock and in the rules' hand does no harm, as only the first of each sort counts. A throw
    // leaves takes false, so that token counts as kept.
    for (const kvdm::Token* t : hand) {
        bool takes = false;
        tryAction([&] { takes = game->getGameState().canTakeToken(t); });
        if (takes && !token)
            token = t;
        else if (!takes && !kept)
            kept = t;
    }
    // A free token is explained against the region. A kept one goes with a null region, which asks
    // why it may not be taken at all.
    std::string why = token ? whyRefused(token, region) : kept ? whyRefused(kept, nullptr) : emptyHandRefusal(*game);
    if (why.empty())
        why = unexplainedRefusal(*game);
    showRefusalTip(*_map, region, why, kRefusalSeconds);
}

// A null region changes the question from why the region refuses the token to why the token cannot
// be picked up. An empty answer means no reason was found; callers that must say something then
// use unexplainedRefusal.
std::string TokenGroupLayerManager::whyRefused(const kvdm::Token* token, const kvdm::Region* region)
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    if (!game || !token)
        return {};
    // The race or power whose rule refuses says it in its own words.
    std::string why;
    if (_components)
        tryAction([&] { why = _components->refusalOf(token, region); });
    if (why.empty())
        why = region ? refusalOf(*game, token, region) : takingRefusalOf(*game, token);
    return why;
}

// True only when words were shown, so that callers can otherwise treat the touch as a plain tap.
// The region only places the words: the reason itself is asked with a null region.
bool TokenGroupLayerManager::sayWhyNotTaken(TokenGroupLayer* layer, const kvdm::Region* region)
{
    kvdm::Game* game = _map ? _map->getGame() : nullptr;
    const kvdm::Token* token = layer->getFirstToken();
    // Only the acting player's own tokens, refused by the rules (not by an animation holding the screen).
    if (!game || !token || _dragged || (_inputGate && !_inputGate()) || mayTake(layer))
        return false;
    std::string why;
    tryAction([&] {
        // Null outside the local player's turn. It is tested together with own below, because a
        // missing owner would otherwise equal a missing player.
        const kvdm::Player* acting = game->isLocalPlayerTurn() ? game->currentPlayer() : nullptr;
        const TokenGroupLayerDropTarget* hand = handOf(layer);
        const bool own = hand ? hand->getHandOwner() == acting
                              : token->isRaceToken() && game->getGameState().ownerOfRaceToken(token) == acting;
        if (acting && own)
            why = whyRefused(token, nullptr);
    });
    if (why.empty())
        return false;
    showRefusalTip(*_map, region, why, kRefusalSeconds);
    return true;
}

void TokenGroupLayerManager::tokenGroupLayerTapped(TokenGroupLayer* layer, const gx::GXPoint& point)
{
    if (!_map)
        return;
    const kvdm::Region* region = _map->regionAtWorldPoint(point);
    // A tap on the hand wants its tokens to move: when the rules keep them, it says why.
    if (handOf(layer) && sayWhyNotTaken(layer, nullptr))
        return;
    // A point that hits no region falls back on the one the layer belongs to, so a stack reaching
    // past its region still selects it.
    _map->onRegionTapped(region ? region : _map->regionOfLayer(layer));
}

void TokenGroupLayerManager::tokenGroupLayerDragRefused(TokenGroupLayer* layer, const gx::GXPoint& point)
{
    if (!_map)
        return;
    // Let go where the player meant to put the tokens: the words go there.
    const kvdm::Region* region = _map->regionAtWorldPoint(point);
    if (!sayWhyNotTaken(layer, region))
        tokenGroupLayerTapped(layer, point);
}

void TokenGroupLayerManager::tokenGroupLayerHover(TokenGroupLayer* layer, const kvdm::Location& location, int code)
{
    // The controller belongs to the lifted stack alone: calls for another layer, or after
    // finishDrag has reset it, do nothing.
    if (_controller && layer == _dragged)
        _controller->hover(location, code);
}

void TokenGroupLayerManager::tokenGroupLayerDrop(TokenGroupLayer* layer, const kvdm::Location& location, int code)
{
    if (_controller && layer == _dragged)
        _controller->drop(location, code);
}

// finishDrag runs at once, while the stack is still in the air, so the next drag need not wait for
// the landing. That is why the flight's callback works on captured values and not on _dragged or
// _source.
void TokenGroupLayerManager::settleOn(const kvdm::Region* region)
{
    // The stack flies to its new place; the map then shows the rules' truth.
    TokenGroupLayer* dragged = _dragged;
    TokenGroupLayer* source = _source;
    const kvdm::Region* from = _map ? _map->regionOfLayer(source) : nullptr;
    gx::GXPoint to = dragged->getPosition();
    // The place is given in the token node's space and has to end in that of the stack's parent,
    // which may be another node, so it goes through world space.
    if (_map && region && dragged->getParent())
        to = dragged->getParent()->convertToNodeSpace(_map->getTokenNode()->convertToWorldSpace(
            _map->getTokenGroupLayerPosition(region, dragged->getTypeName())));
    GameMap* map = _map;
    dragged->fly(0, kReturnSeconds, to, [map, from, region](TokenGroupLayer* layer) {
        layer->removeFromParentAndCleanup(true);
        if (map) {
            map->refreshRegion(from);
            map->refreshRegion(region);
        }
    });
    finishDrag();
}

// The hand must get the stack before finishDrag clears both _dragged and _hand.
void TokenGroupLayerManager::returnToHand()
{
    _hand->takeBackDraggedTokens(_dragged, kReturnSeconds);
    finishDrag();
}

// Past the hand's case _source is always set, since tokenGroupLayerDragBegan took the touched
// layer itself as source. If either layer has no parent, the stack ends its flight where it is.
void TokenGroupLayerManager::returnToSource()
{
    if (_hand) {
        returnToHand();
        return;
    }
    TokenGroupLayer* dragged = _dragged;
    TokenGroupLayer* source = _source;
    gx::GXPoint to = dragged->getPosition();
    if (source->getParent() && dragged->getParent())
        to = dragged->getParent()->convertToNodeSpace(source->getWorldPosition());
    // Held for the length of the flight, because finishDrag gives up the manager's own reference
    // before the callback runs; the callback releases it last.
    source->retain();
    GameMap* map = _map;
    dragged->fly(0, kReturnSeconds, to, [map, source](TokenGroupLayer* layer) {
        // Joins both stacks without repeats: a source with A and B and a returning stack with B
        // and C give A, B, C. The result is used only when the source lies on no region; otherwise
        // the region is refreshed instead.
        TokenGroupLayer::Tokens tokens = source->getTokens();
        for (const kvdm::Token* t : layer->getTokens())
            if (std::find(tokens.begin(), tokens.end(), t) == tokens.end())
                tokens.push_back(t);
        layer->removeFromParentAndCleanup(true);
        const kvdm::Region* region = map ? map->regionOfLayer(source) : nullptr;
        if (region)
            map->refreshRegion(region); // the rules' truth
        else
            source->setTokens(tokens);
        source->release();
    });
    finishDrag();
}

// Must come after everything that reads the drag state. _lastResult is left alone, because
// dropByKeyboard reads it afterwards.
void TokenGroupLayerManager::finishDrag()
{
    if (_hoveredTarget && _dragged)
        _hoveredTarget->tokenGroupDidExit(_dragged);
    _hoveredTarget = nullptr;
    _hoveredRegion = nullptr;
    _hoverKinds = 0;
    _controller.reset();
    if (_dragged) {
        _dragged->setMoving(false);
        // A name given to the stack by other code during the drag is kept.
        if (_dragged->getAssignedName() == kLiftedName)
            _dragged->setAssignedName(_draggedName);
        _dragged->release();
        _dragged = nullptr;
    }
    if (_source) {
        _source->release();
        _source = nullptr;
    }
    _hand = nullptr;
}

} // namespace kvapp
