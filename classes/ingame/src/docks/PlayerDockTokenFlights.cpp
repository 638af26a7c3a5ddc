// The dock's token flights: other players' moves into and out of the dock,
// the tokens an attack would take lifted above the hand while a stack is
// dragged, their flight into the attacked region, and the hand following
// the rules' token moves of its player.
#include "kvingame/docks/PlayerDockController.h"

#include "pieces/DockArt.h"

#include "kvingame/map/GameMap.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/map/RegionHighlights.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/map/TokenGroupLayerManager.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"
#include "kvdm/Token.h"
#include "kvdm/Tokens.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXAnimationQueue.h"
#include "gx/GXPropertyActions.h"

#include <VRN/NotificationCenter.h>

#include <algorithm>
#include <map>

using namespace gx;

namespace kvapp {

namespace {

// All durations here are in seconds. A flying token gets the delay and the flight time separately,
// 0.4 and 0.5, so a move takes about 0.9 s in all.
constexpr float kFlightDelay = 0.4f;
constexpr float kFlightSeconds = 0.5f;
constexpr float kPopSeconds = 0.125f;
constexpr float kLiftSeconds = 0.15f;
constexpr float kLiftedToRegionSeconds = 0.1f;
constexpr float kSlotSeconds = 0.25f;
constexpr int kLiftedZ = 100;
constexpr float kLiftedScale = 1.5f;
// The inverse of kLiftedScale. The lifted stack is a child of the stack it rises from, so their
// scales multiply: 1.5 * 0.6666667 is 1, and the lifted tokens keep their normal size while the
// stack below shrinks to two thirds. Change both together.
constexpr float kBaseScale = 0.6666667f;
const gxColor3B kGrey{200, 200, 200};
const gxColor3B kWhite{255, 255, 255};

using TokenList = std::vector<const kvdm::Token*>;

// Compares tokens by pointer and keeps the order of a: {t1, t2, t3} minus {t2, t9} gives {t1, t3}.
// Tokens of b that a lacks do not matter, so callers may subtract lists that overlap only partly.
TokenList minus(const TokenList& a, const TokenList& b)
{
    TokenList out;
    for (const kvdm::Token* t : a)
        if (std::find(b.begin(), b.end(), t) == b.end())
            out.push_back(t);
    return out;
}

// Keeps the order of the container, which lets show() find an unchanged stack equal and leave it
// alone.
TokenList ofType(const kvdm::Tokens& tokens, const std::string& type)
{
    TokenList out;
    for (const kvdm::Token* t : tokens)
        if (t->typeName() == type)
            out.push_back(t);
    return out;
}

// Groups by type name, in name order.
std::map<std::string, TokenList> byType(const TokenList& tokens)
{
    std::map<std::string, TokenList> groups;
    for (const kvdm::Token* t : tokens)
        groups[t->typeName()].push_back(t);
    return groups;
}

// Only a change redraws a stack: the hover runs at every pointer move.
void show(TokenGroupLayer* layer, const TokenList& tokens)
{
    if (layer->getTokens() != tokens)
        layer->setTokens(tokens);
}

// The scale a node has on the screen: its own times that of each ancestor. A node at 0.5 under a
// parent at 2 gives 1, and a null node gives 1 too.
float worldScale(GXNode* node)
{
    float scale = 1.0f;
    for (GXNode* n = node; n; n = n->getParent())
        scale *= n->getScale();
    return scale;
}

// Shared by the start and stop steps of one move. Start stores the flying layer here and the
// landing clears it, so a stop that comes after the landing of a flight finds nothing to remove.
struct MoveTokenAnimData {
    GXObjectPtr<TokenGroupLayer> layer;
};

} // namespace

// Without a screen or a queue the animation starts at once instead of being dropped, so the work
// in its start step is still done. A null animation is ignored, which lets callers pass on a
// result unchecked.
void PlayerDockController::_queueAnimation(const AnimationPtr& animation)
{
    if (!animation)
        return;
    if (AnimationQueue* queue = _screen ? _screen->getAnimationQueue() : nullptr)
        queue->queueAnimation(animation, true);
    else
        animation->start();
}

// ---------------------------------------------------------------- observers

void PlayerDockController::_observeTokenMoves()
{
    using namespace kvdm::NotificationNames;
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    // The callbacks hold the sentinel rather than the dock and test its object before each use,
    // because a notification, a queued animation or an action may come after the dock is gone.
    auto self = sharedSentinel();
    // Registers one handler under this dock. A null sender means the handler is not tied to this
    // player, so it has to check for itself whether the event concerns this dock.
    auto on = [this, &center, self](const std::string& name, void* sender,
                                    std::function<void(PlayerDockController*, const VRN::Notification&)> f) {
        center.addObserver(
            this, name,
            [self, f](void*, const VRN::Notification& n) {
                if (self && self->object)
                    f(static_cast<PlayerDockController*>(self->object), n);
            },
            sender, 0);
    };
    // A token whose origin is None comes from no stack and was not dragged by anybody, so its
    // appearance is shown for the local player as well.
    on(RedeployingToken, _player, [](PlayerDockController* dock, const VRN::Notification& n) {
        auto* move = dynamic_cast<const kvdm::RedeployingTokenNotification*>(&n);
        // The local player's own moves were made by dragging: not flown again.
        if (move && (move->from.kind() == kvdm::Location::None || !dock->isLocalPlayer()))
            dock->_queueAnimation(dock->moveTokenAnimation(move->from, move->to, move->token));
    });
    // The test is made when the observers are registered, not at each attack. A dock that turns
    // local or stops being so must register them again.
    if (!isLocalPlayer())
        on(AttackingRegion, _player, [](PlayerDockController* dock, const VRN::Notification& n) {
            auto* attack = dynamic_cast<const kvdm::AttackingRegionNotification*>(&n);
            if (attack && attack->region)
                dock->_queueAnimation(dock->moveTokenAnimation(kvdm::Location::makePlayerHand(dock->_player),
                                                               kvdm::Location::makeRegion(attack->region),
                                                               attack->token));
        });
    // The hand shows the rules' truth once the queue reaches a move of its tokens.
    on(RegionAttacked, _player, [](PlayerDockController* dock, const VRN::Notification& n) {
        auto* attacked = dynamic_cast<const kvdm::RegionAttackedNotification*>(&n);
        const kvdm::Region* region = attacked ? attacked->region : nullptr;
        const bool success = attacked && attacked->success;
        // Only the region and the outcome are copied, since the notification may not outlive its
        // delivery. The lifted stacks are looked up when this step runs, because earlier
        // animations may still change them.
        dock->_queueInstant([region, success](PlayerDockController* d) {
            GXObjectPtr<SpawnAnimation> spawn;
            // The spawn stays null after a failed attack and also when no lifted stack can fly. In
            // both cases the lifted stacks are simply taken away below.
            if (success && region)
                d->makeLiftedTokensAnimation(spawn, region);
            if (spawn)
                d->_queueAnimation(spawn);
            else
                d->removeLiftedTokenLayers();
            d->queueTokenLayersRefresh();
        });
    });
    on(TokenRedeployed, nullptr, [](PlayerDockController* dock, const VRN::Notification& n) {
        auto* moved = dynamic_cast<const kvdm::TokenRedeployedNotification*>(&n);
        auto mine = [dock](const kvdm::Location& l) {
            return l.kind() == kvdm::Location::PlayerHand && l.player() == dock->_player;
        };
        // Both ends count: a move from hand to region matches by its origin, one from region to
        // hand by its target. A move between two regions leaves this hand alone.
        if (moved && (mine(moved->from) || mine(moved->to)))
            dock->queueTokenLayersRefresh();
    });
    on(FullGameStateChanged, nullptr,
       [](PlayerDockController* dock, const VRN::Notification&) { dock->_onFullStateChanged(); });
    // A drag that ends without an attack puts the lifted tokens back.
    on(TokenGroupLayerDidCancelDrag, nullptr, [](PlayerDockController* dock, const VRN::Notification& n) {
        auto* drag = dynamic_cast<const TokenGroupLayerNotification*>(&n);
        dock->_onDragOver(drag ? drag->getLayer() : nullptr, true);
    });
    on(TokenGroupLayerDidDrop, nullptr, [](PlayerDockController* dock, const VRN::Notification& n) {
        auto* drag = dynamic_cast<const TokenGroupLayerNotification*>(&n);
        TokenGroupLayerManager* manager = dock->_screen ? dock->_screen->getTokenGroupLayerManager() : nullptr;
        // After an attack the lifted stacks stay up, since the RegionAttacked handler flies them
        // to the region or removes them. A missing manager counts as a drag that returned.
        dock->_onDragOver(drag ? drag->getLayer() : nullptr,
                          !manager || manager->getLastDropResult() != TokenGroupLayerManager::DropResult::Attack);
    });
}

void PlayerDockController::_onFullStateChanged()
{
    // The old players are gone already: nothing may reach them again.
    kvdm::GameState& state = _game->getGameState();
    if (_seat < 0 || static_cast<size_t>(_seat) >= state.playerCount())
        return;
    // The player is looked up again by seat, as the pointer held so far belongs to the replaced
    // state. This comes before anything below that could read the hand.
    _player = state.player(_seat);
    _liftedLayers.removeAll(true);
    // Combo layers stay on the screen until the reload, so they lose their tap callbacks now and a
    // tap in between reaches no old player.
    for (auto& layer : _comboLayers)
        layer->setTapCallback(nullptr);
    // Observers are registered again outside this delivery.
    auto self = sharedSentinel();
    auto rebind = [self] {
        if (self && self->object)
            static_cast<PlayerDockController*>(self->object)->reload();
    };
    // As an action the reload runs after the current delivery has returned. Without a root node
    // there is nothing to run an action on, so it happens within this call.
    if (_rootNode)
        _rootNode->runAction(GXCallLambda::create(rebind));
    else
        rebind();
}

// Does nothing when the drag ended in an attack or when no tokens were lifted. The lifted stacks
// go first, then each hand stack gets its tokens back.
void PlayerDockController::_onDragOver(TokenGroupLayer* dragged, bool returned)
{
    if (!returned || _liftedLayers.empty() || !_player)
        return;
    _liftedLayers.removeAll(true);
    // The hand shows all but the dragged tokens, which fly back to their stack.
    const TokenList none;
    // The rules still count the dragged tokens as in the hand while they fly back, so without this
    // subtraction they would be seen twice. With five of a type in the hand and two dragged, the
    // stack shows three.
    const TokenList& away = dragged ? dragged->getTokens() : none;
    // The callback returns false to keep the walk going through all stacks.
    _handLayers.any([&](TokenGroupLayer* layer) {
        show(layer, minus(ofType(_player->handTokens(), layer->getTypeName()), away));
        return false;
    });
}

// ---------------------------------------------------------------- flights

AnimationPtr PlayerDockController::moveTokenAnimation(const kvdm::Location& from, const kvdm::Location& to,
                                                      const kvdm::Token* token)
{
    // Source, target and positions are all worked out in the start step, not here, since the
    // stacks may have changed by the time the queue gets to this move. Each way through start must
    // finish the animation, at once or from the landing callback, or the queue would be left
    // waiting for it.
    auto data = std::make_shared<MoveTokenAnimData>();
    auto self = sharedSentinel();
    auto start = [self, data, from, to, token](const AnimationPtr& animation) {
        auto* dock = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
        if (!dock || !dock->_screen || !dock->_game || !token) {
            animation->finish();
            return;
        }
        GameScreen* screen = dock->_screen;
        GameMap* map = screen->getMap();
        const std::string& type = token->typeName();
        TokenGroupLayer* source = nullptr;
        if (from.kind() == kvdm::Location::PlayerHand)
            source = dock->_handLayers.find(type);
        else if (from.kind() == kvdm::Location::RegionKind && map && map->getRegionLayers(from.region()))
            source = map->getRegionLayers(from.region())->find(type);
        // A stack without a parent is not in the scene: the flying piece could not be placed
        // beside it, so the move is treated as having no source.
        if (source && !source->getParent())
            source = nullptr;
        GXNode* targetNode = nullptr;
        // Given in the coordinates of targetNode: the token place on the map, or the middle of the
        // tokens container or of the other player's avatar frame. It is converted only after the
        // piece has found its parent.
        GXPoint targetPoint;
        if (to.kind() == kvdm::Location::RegionKind && map && to.region()) {
            targetNode = map->getTokenNode();
            targetPoint = map->getTokenGroupLayerPosition(to.region(), type);
        } else if (to.kind() == kvdm::Location::PlayerHand && dock->_tokensContainer) {
            targetNode = dock->_tokensContainer;
            const GXSize size = targetNode->getContentSize();
            targetPoint = GXPoint(size.width / 2, size.height / 2);
        } else if (to.kind() == kvdm::Location::PlayerKind && to.player()) {
            PlayerDockController* other = dockOf(*screen, *to.player());
            if ((targetNode = other ? other->getAvatarFrame() : nullptr)) {
                const GXSize size = targetNode->getContentSize();
                targetPoint = GXPoint(size.width / 2, size.height / 2);
            }
        }
        // Only a token with origin None pops up at its target. Any other move without a visible
        // source ends at once, and the queue goes on.
        if (!source) {
            if (from.kind() == kvdm::Location::None && targetNode)
                dock->_popTokenAt(data->layer, token, targetNode, targetPoint, animation);
            else
                animation->finish();
            return;
        }
        if (!targetNode) {
            animation->finish();
            return;
        }
        // One token leaves the stack; the stack shows the rest meanwhile.
        TokenGroupLayer* piece = source->copy();
        piece->setTokens({token});
        // With three tokens in the stack, one flies and two stay visible. The source list is
        // reduced only after the copy was made.
        show(source, minus(source->getTokens(), {token}));
        source->getParent()->addChild(piece, source->getZOrder() + 1);
        piece->setPosition(source->getPosition());
        data->layer = piece;
        GXNode* dragNode = piece->getDelegate() ? piece->getDelegate()->getDragNode() : nullptr;
        if (dragNode) {
            // Keeps the piece at its size on the screen when it changes to the drag node: a source
            // at world scale 0.5 and a drag node at 1.25 give 0.4. The lower bound prevents a
            // division by zero.
            const float scale = worldScale(source) / std::max(0.0001f, worldScale(dragNode));
            piece->lift(scale);
        }
        // The parent is read after the lift, because lifting may have moved the piece to another
        // node. The target goes through world coordinates into that parent, as the flight moves
        // the piece within it.
        GXNode* parent = piece->getParent();
        const GXPoint at = parent->convertToNodeSpace(targetNode->convertToWorldSpace(targetPoint));
        // On landing the piece is removed and the shared pointer cleared before the animation
        // finishes, so that whatever follows in the queue starts without it. The dock may be gone
        // by then; the animation finishes all the same.
        piece->fly(kFlightDelay, kFlightSeconds, at, [self, data, animation](TokenGroupLayer* layer) {
            layer->removeFromParentAndCleanup(true);
            data->layer = nullptr;
            auto* d = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
            if (d)
                d->_clearHighlights();
            animation->finish();
        });
    };
    auto stop = [data](const AnimationPtr&) {
        if (data->layer) {
            // Actions stop before the removal, so the landing callback of an interrupted flight no
            // longer runs.
            data->layer->stopAllActions();
            data->layer->removeFromParentAndCleanup(true);
            data->layer = nullptr;
        }
    };
    return LambdaAnimation::createLambda(start, stop, false);
}

// Shows a token that comes from nowhere: it swells at the target while turning once, then
// disappears. The caller must have checked screen, token and target node. The holder lets the stop
// step remove the layer early.
void PlayerDockController::_popTokenAt(GXObjectPtr<TokenGroupLayer>& holder, const kvdm::Token* token,
                                       GXNode* targetNode, const GXPoint& targetPoint, const AnimationPtr& animation)
{
    GXNode* overlay = _player ? _screen->orientOverlayNodeForPlayer(*_player) : nullptr;
    TokenGroupLayer* layer = overlay ? TokenGroupLayer::create(_game, token->typeName()) : nullptr;
    if (!layer) {
        animation->finish();
        return;
    }
    layer->setTokens({token});
    layer->ignoreAnchorPointForPosition(false);
    layer->setAnchorPoint(GXPoint(0.5f, 0.5f));
    layer->setPosition(overlay->convertToNodeSpace(targetNode->convertToWorldSpace(targetPoint)));
    overlay->addChild(layer);
    holder = layer;
    dockart::playSound("generation");
    // Growing and shrinking take 0.125 s each, as long together as the full turn of 0.25 s, so the
    // token is back at its size and angle when it is removed.
    GXFiniteTimeAction* grow = GXScaleBy::create(kPopSeconds, 1.4f);
    GXObjectPtr<TokenGroupLayer> keep(layer);
    layer->runAction(GXSequence::createWithTwoActions(
        GXSpawn::createWithTwoActions(GXSequence::createWithTwoActions(grow, grow->reverse()),
                                      GXRotateBy::create(2 * kPopSeconds, 360)),
        GXCallLambda::create([keep, animation] {
            keep->removeFromParentAndCleanup(true);
            animation->finish();
        })));
}

// ---------------------------------------------------------------- drag from the hand

std::vector<TokenGroupLayer*> PlayerDockController::handStacks() const
{
    // The pointers are not owned by the caller and hold only until the hand changes its stacks.
    std::vector<TokenGroupLayer*> stacks;
    _handLayers.any([&stacks](TokenGroupLayer* layer) {
        stacks.push_back(layer);
        return false;
    });
    return stacks;
}

// Compares the layer itself, not just its type: a copy or a piece split off from a stack has the
// same type name but does not belong to the hand.
bool PlayerDockController::holdsInHand(TokenGroupLayer* layer) const
{
    return layer && _handLayers.find(layer->getTypeName()) == layer;
}

void PlayerDockController::takeBackDraggedTokens(TokenGroupLayer* layer, float seconds)
{
    // A strong reference, unlike the sentinel used elsewhere: the dock stays alive until the
    // tokens have landed and the refresh has been asked for.
    GXObjectPtr<PlayerDockController> dock(this);
    layer->fly(0, seconds, getTokenGroupLayerSlotPosition(layer), [dock](TokenGroupLayer* flown) {
        flown->removeFromParentAndCleanup(true);
        dock->queueTokenLayersRefresh();
    });
}

// The given layer itself becomes the dragged piece, and a new layer takes over what stays in the
// hand. Null comes back in two cases: the layer is not a stack of this hand, or the split left
// nothing behind.
TokenGroupLayer* PlayerDockController::detachDraggedTokens(TokenGroupLayer* layer, size_t count)
{
    if (!layer || _handLayers.find(layer->getTypeName()) != layer)
        return nullptr;
    // Alive for the caller until the frame ends (it lifts it into the drag node).
    layer->retain();
    layer->autorelease();
    layer->removeFromParentAndCleanup(false);
    TokenGroupLayer* rest = layer->split(count);
    if (!rest) {
        _handLayers.remove(layer->getTypeName(), false);
    } else {
        // The rest must serve as a full hand stack, so it takes over the delegate and the assigned
        // name before it joins the hand under the same type.
        rest->setDelegate(_screen ? _screen->getTokenGroupLayerManager() : layer->getDelegate());
        rest->setAssignedName(layer->getAssignedName());
        _handLayers.add(rest);
        _tokensContainer->addChild(rest);
    }
    layoutTokenLayers();
    return rest;
}

// Runs at each hover, so it must give the same picture when called again with the same tokens. For
// each type the attack takes, it shares the hand's tokens between a base stack and a lifted child
// of it. Then it puts away types no longer taken, restores the dragged stack if nothing of its own
// is lifted, and updates the bonus indicator.
void PlayerDockController::showLiftedTokens(TokenGroupLayer* dragged, const std::vector<const kvdm::Token*>& tokens)
{
    if (!dragged || !_player || !_game)
        return;
    const kvdm::Tokens& hand = _player->handTokens();
    const TokenList& draggedTokens = dragged->getTokens();
    const auto groups = byType(tokens);
    for (const auto& [type, group] : groups) {
        // Only a whole dragged stack is its own base. When part of a stack is dragged, the rest
        // still stands in the hand under that type and serves as the base.
        const bool draggedType = dragged->isWholeStack() && dragged->getTypeName() == type;
        TokenGroupLayer* base = draggedType ? dragged : _handLayers.find(type);
        if (!base)
            continue;
        TokenGroupLayer* lifted = _liftedLayers.find(type);
        // A lifted stack is kept while it hangs on the same base, so its turn is not restarted at
        // each hover. One left on another base is replaced.
        if (!lifted || lifted->getParent() != base) {
            if (lifted)
                _liftedLayers.remove(type, true);
            lifted = TokenGroupLayer::create(_game, type);
            if (!lifted)
                continue;
            _liftedLayers.add(lifted);
            lifted->ignoreAnchorPointForPosition(false);
            base->addChild(lifted, kLiftedZ);
            if (draggedType) {
                lifted->setAnchorPoint(GXPoint(0.5f, 0));
            } else {
                lifted->setAnchorPoint(GXPoint(0, 1));
                auto* turn = GXRotateTo::create(kLiftSeconds, -45);
                turn->setTag(TokenGroupLayer::kActionTag);
                lifted->runAction(turn);
            }
        }
        TokenList liftedTokens, baseTokens;
        if (draggedType) {
            liftedTokens = group;
            // With five in the hand and three taken, three are lifted and two stay below. If all
            // five are taken the base would be empty, so the roles swap: the base shows all five
            // and nothing is lifted.
            baseTokens = minus(ofType(hand, type), liftedTokens);
            if (baseTokens.empty()) {
                baseTokens = liftedTokens;
                liftedTokens.clear();
                // A shrink still running would override the scale set here.
                base->stopAllActions();
                lifted->stopAllActions();
                base->setScale(1.0f);
            }
        } else {
            // The dragged tokens are already in the player's grip, so they appear in neither list.
            // With a, b, c, d in the hand, a dragged and a, b taken, b is lifted and c, d remain.
            liftedTokens = minus(group, draggedTokens);
            baseTokens = minus(minus(ofType(hand, type), liftedTokens), draggedTokens);
        }
        show(lifted, liftedTokens);
        show(base, baseTokens);
        // A stack that changed rebuilt its children: the lifted one goes back on top, turned.
        if (lifted->getParent() != base) {
            base->addChild(lifted, kLiftedZ);
            // The angle is set outright, as the turn started at creation may have ended with the
            // removal from the base.
            if (!draggedType)
                lifted->setRotation(-45);
        }
        // A stack is drawn around its origin: the centre is (0, 0), the top edge half a token up.
        const GXSize size = base->getTokenSize();
        const float scale = base->getTokenScale();
        lifted->setTokenScale(scale);
        if (draggedType) {
            lifted->setPosition(GXPoint(0, 0));
            // The tag keeps hovers from starting a second grow while one runs. Once it has ended,
            // another only aims at the scale and angle already reached.
            if (!lifted->getActionByTag(TokenGroupLayer::kActionTag) && !liftedTokens.empty()) {
                auto* grow = GXSpawn::createWithTwoActions(GXScaleTo::create(kLiftSeconds, kLiftedScale),
                                                           GXRotateTo::create(kLiftSeconds, -20));
                grow->setTag(TokenGroupLayer::kActionTag);
                lifted->runAction(grow);
                auto* shrink = GXScaleTo::create(kLiftSeconds, kBaseScale);
                shrink->setTag(TokenGroupLayer::kActionTag);
                base->runAction(shrink);
            }
            base->setColor(kGrey);
            lifted->setColor(kWhite);
        } else {
            // At the middle of the stack's top edge, leaning out of it, so that the hand shows both.
            lifted->setPosition(GXPoint(0, size.height / 2));
        }
    }
    // Lifted stacks whose type the attack no longer takes go back to the hand.
    std::vector<std::string> gone;
    // The types are collected first and removed afterwards, so the layers do not change during the
    // walk.
    _liftedLayers.any([&](TokenGroupLayer* lifted) {
        if (!groups.count(lifted->getTypeName()))
            gone.push_back(lifted->getTypeName());
        return false;
    });
    for (const std::string& type : gone) {
        if (TokenGroupLayer* handLayer = _handLayers.find(type))
            show(handLayer, minus(ofType(hand, type), draggedTokens));
        _liftedLayers.remove(type, true);
    }
    const kvdm::Token* first = dragged->getFirstToken();
    TokenGroupLayer* liftedOwn = _liftedLayers.find(dragged->getTypeName());
    // Also reached when the attack takes the whole dragged stack, since its lifted part is then
    // empty; the scale set below replaces the one set in the loop. The test on the first token
    // limits this to tokens the hand really holds.
    if (dragged->isWholeStack() && first && hand.contains(first) && (!liftedOwn || liftedOwn->count() == 0)) {
        dragged->stopAllActions();
        show(dragged, ofType(hand, dragged->getTypeName()));
        // A hand drawn at full scale or more gives 1.5; a smaller one, say 0.8, gives 1.
        dragged->setScale(_handScale() >= 1.0f ? 1.5f : 1.0f);
        dragged->setColor(kWhite);
    }
    updateBonusIndicator(dragged);
}

void PlayerDockController::removeLiftedTokenLayers() { _liftedLayers.removeAll(true); }

// Builds one flight per lifted stack, all run side by side. The spawn is created only for the
// first stack that can fly, so a null spawn on return tells the caller that there is nothing to
// queue.
void PlayerDockController::makeLiftedTokensAnimation(GXObjectPtr<SpawnAnimation>& spawn, const kvdm::Region* region)
{
    GameMap* map = _screen ? _screen->getMap() : nullptr;
    TokenGroupLayerManager* manager = _screen ? _screen->getTokenGroupLayerManager() : nullptr;
    if (!region || !map || !manager)
        return;
    auto self = sharedSentinel();
    // A lifted stack that does not fly (empty, off the screen) is put away:
    // one left lifted keeps the hand from following the rules. A stack lifted
    // anew since is not this flight's to put away.
    auto ground = [self](TokenGroupLayer* layer) {
        auto* dock = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
        if (dock && dock->_liftedLayers.find(layer->getTypeName()) == layer)
            dock->_liftedLayers.remove(layer->getTypeName(), true);
    };
    std::vector<TokenGroupLayer*> grounded;
    _liftedLayers.any([&](TokenGroupLayer* lifted) {
        // The parent is the base stack and its parent the node that holds the base. Without the
        // latter the base is off the screen, and there is no position to start from.
        if (lifted->count() == 0 || !lifted->getParent() || !lifted->getParent()->getParent()) {
            // Put away only after the walk, because removing a stack changes the set being walked.
            grounded.push_back(lifted);
            return false;
        }
        if (!spawn)
            spawn = SpawnAnimation::create();
        // This reference keeps the stack alive between its removal from the base and its arrival
        // in the drag node, and until the animation is dropped.
        GXObjectPtr<TokenGroupLayer> layer(lifted);
        auto start = [self, layer, region, map, manager, ground](const AnimationPtr& animation) {
            auto* dock = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
            GXNode* dragNode = manager->getDragNode();
            // Another flight may have taken it meanwhile.
            if (!dock || !dragNode || dock->_liftedLayers.find(layer->getTypeName()) != layer.get() ||
                !layer->getParent()) {
                ground(layer.get());
                animation->finish();
                return;
            }
            // Must be read before the removal below, which takes the stack off its parent and with
            // it its place on the screen.
            const GXPoint world = layer->getWorldPosition();
            dock->_liftedLayers.remove(layer->getTypeName(), true);
            dragNode->addChild(layer.get(), kLiftedZ);
            layer->setPosition(dragNode->convertToNodeSpace(world));
            const GXPoint to = dragNode->convertToNodeSpace(map->getTokenNode()->convertToWorldSpace(
                map->getTokenGroupLayerPosition(region, layer->getTypeName())));
            auto* flight = GXSpawn::create(GXMoveTo::create(kLiftedToRegionSeconds, to),
                                           GXRotateTo::create(kLiftedToRegionSeconds, 0), nullptr);
            layer->setAnchorPoint(GXPoint(0.5f, 0.5f));
            layer->runAction(GXSequence::createWithTwoActions(
                flight, GXCallLambda::create([self, layer, animation] {
                    layer->removeFromParentAndCleanup(true);
                    if (self && self->object)
                        static_cast<PlayerDockController*>(self->object)->queueTokenLayersRefresh();
                    animation->finish();
                })));
        };
        auto stop = [layer](const AnimationPtr&) {
            layer->stopAllActions();
            layer->removeFromParentAndCleanup(true);
        };
        spawn->addAnimation(LambdaAnimation::createLambda(start, stop, false));
        return false;
    });
    for (TokenGroupLayer* layer : grounded)
        ground(layer);
}

// ---------------------------------------------------------------- flights into the dock

GXPoint PlayerDockController::getTokenGroupLayerSlotPosition(TokenGroupLayer* layer)
{
    // The result is in the coordinates of the layer's parent, or in world coordinates if it has
    // none, so a layer must already hang where it will fly.
    if (!layer || !_tokensContainer)
        return GXPoint(0, 0);
    GXNode* into = layer->getParent();
    auto convert = [&](TokenGroupLayer* slot) {
        const GXPoint world = _tokensContainer->convertToWorldSpace(slot->getPosition());
        return into ? into->convertToNodeSpace(world) : world;
    };
    if (TokenGroupLayer* own = _handLayers.find(layer->getTypeName()))
        return convert(own);
    // The hand has no stack of this type yet, so a temporary copy is added and laid out to learn
    // where one would stand. The point is read before the copy goes, and the second layout moves
    // the other stacks back to their places.
    TokenGroupLayer* stand = layer->copy();
    stand->setDelegate(nullptr);
    _handLayers.add(stand);
    _tokensContainer->addChild(stand);
    layoutTokenLayers();
    const GXPoint at = convert(stand);
    _handLayers.remove(layer->getTypeName(), true);
    layoutTokenLayers();
    return at;
}

AnimationPtr PlayerDockController::makeTokenGroupLayerAnimation(TokenGroupLayer* layer, bool animated, float duration)
{
    if (!layer)
        return {};
    GXObjectPtr<TokenGroupLayer> keep(layer);
    auto self = sharedSentinel();
    // The common ending for a landing, a dock that is gone and a call without animation, where the
    // animation is null. The layer goes before the refresh, so its tokens are not seen both in
    // flight and in the hand.
    auto complete = [self, keep](const AnimationPtr& animation) {
        keep->removeFromParentAndCleanup(true);
        auto* dock = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
        if (dock && dock->_refreshCounter >= 0 && dock->_player)
            dock->refreshTokenLayers(dock->_player->handTokens());
        if (animation && !animation->isFinished())
            animation->finish();
    };
    // Everything is done before the return, and the empty result can be given to _queueAnimation,
    // which ignores it.
    if (!animated) {
        complete(nullptr);
        return {};
    }
    // Zero or a negative duration selects the default of 0.25 s.
    const float seconds = duration > 0 ? duration : kSlotSeconds;
    auto start = [self, keep, seconds, complete](const AnimationPtr& animation) {
        auto* dock = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
        if (!dock) {
            complete(animation);
            return;
        }
        const bool touch = keep->isTouchEnabled();
        // No touch may grab the layer in flight; the former setting returns just before the ending
        // runs.
        keep->setTouchEnabled(false);
        keep->lift(1.0f);
        // Asked for after the lift, since the answer depends on the parent the layer has at that
        // moment.
        const GXPoint to = dock->getTokenGroupLayerSlotPosition(keep.get());
        const float scale = dock->_handScale();
        keep->runAction(GXSequence::createWithTwoActions(
            GXSpawn::createWithTwoActions(GXMoveTo::create(seconds, to), GXScaleTo::create(seconds, scale)),
            GXCallLambda::create([keep, touch, complete, animation] {
                keep->setTouchEnabled(touch);
                complete(animation);
            })));
    };
    auto stop = [keep](const AnimationPtr&) { keep->stop(); };
    return LambdaAnimation::createLambda(start, stop, false);
}

// ---------------------------------------------------------------- preview

void PlayerDockController::installLiftedTokensPreview(GameScreen* screen, TokenGroupLayerManager* manager)
{
    if (!screen || !manager)
        return;
    // The current player is looked up at each call, so the preview follows the turns without being
    // installed again. The screen is captured as a plain pointer and must outlive the manager's
    // use of this callback.
    manager->setAttackPreview([screen](TokenGroupLayer* dragged, const kvdm::Region*, const TokenList& tokens) {
        kvdm::Game* game = screen->getGame().get();
        kvdm::Player* current = game ? game->getGameState().currentPlayer() : nullptr;
        if (PlayerDockController* dock = current ? dockOf(*screen, *current) : nullptr)
            dock->showLiftedTokens(dragged, tokens);
    });
}

} // namespace kvapp
