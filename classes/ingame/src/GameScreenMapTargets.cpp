// The game screen's focusable map targets and the map's focus manager.
#include "kvingame/GameMap.h"
#include "kvingame/GameScreen.h"
#include "kvingame/TokenGroupLayer.h"
#include "kvingame/TokenGroupLayerManager.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/Token.h"

#include <VRN/Exception.h>
#include <VRN/Logging.h>

#include <algorithm>
#include <exception>

namespace kvapp {

namespace {
// One token of each type in the hand: the rules answer alike for the others.
std::vector<const kvdm::Token*> handTypes(const kvdm::Player& player)
{
    // Keeps the first token of each type name in hand order: a hand of types A, A, B gives two
    // entries. The pointers still belong to the player's hand.
    std::vector<const kvdm::Token*> types;
    for (const kvdm::Token* token : player.handTokens())
        if (std::none_of(types.begin(), types.end(),
                         [&](const kvdm::Token* t) { return t->typeName() == token->typeName(); }))
            types.push_back(token);
    return types;
}

// One token type that can attack or redeploy to the region is enough, and the search stops at the
// first.
bool canActOn(kvdm::Game& game, const std::vector<const kvdm::Token*>& hand, const kvdm::Region* region)
{
    return std::any_of(hand.begin(), hand.end(), [&](const kvdm::Token* token) {
        return game.canAttackRegion(token, region, nullptr) ||
               game.canRedeployToken(token, kvdm::Location::makeRegion(region));
    });
}

void addRegionTargets(kvdm::Game& game, GameMap& map, std::vector<MapFocusTarget>& targets)
{
    kvdm::Player* player = game.currentPlayer();
    const std::vector<const kvdm::Token*> hand = player ? handTypes(*player) : std::vector<const kvdm::Token*>();
    // No current player and an empty hand end alike: without a token to place, no region can be a
    // target.
    if (hand.empty())
        return;
    // Regions without a focus node are left out even when the rules would allow a move there. The
    // prefix keeps region names apart from stack names.
    for (const kvdm::Region* region : game.getGameBox()->board().regions())
        if (canActOn(game, hand, region))
            if (gx::GXNode* node = map.getRegionFocusNode(region))
                targets.push_back({"region:" + region->name(), {node}});
}

void addStackTargets(kvdm::Game& game, GameMap& map, TokenGroupLayerManager& manager,
                     std::vector<MapFocusTarget>& targets)
{
    for (const kvdm::Region* region : game.getGameBox()->board().regions()) {
        TokenGroupLayerMap* layers = map.getRegionLayers(region);
        if (!layers)
            continue;
        // The callback returns false throughout, so the walk goes on through the other layers
        // instead of stopping at the first that can be dragged.
        layers->any([&](TokenGroupLayer* layer) {
            if (manager.canDrag(layer))
                if (gx::GXNode* node = map.getStackFocusNode(region, layer->getTypeName()))
                    targets.push_back({"tokens:" + region->name() + ":" + layer->getTypeName(), {node}});
            return false;
        });
    }
}
} // namespace

// Lists regions before stacks, and that order matters: the focus manager falls back to the first
// usable entry and steps through the list in sequence.
std::vector<MapFocusTarget> GameScreen::getMapTargets()
{
    std::vector<MapFocusTarget> targets;
    TokenGroupLayerManager* manager = getTokenGroupLayerManager();
    GameMap* map = manager ? manager->getMap() : nullptr;
    if (!map || !_game || _gameOver || !_game->getGameBox())
        return targets;
    try {
        // Outside the local player's turn, or while the game isn't ready for an action, there is
        // nothing to focus and the list stays empty.
        if (!_game->isLocalPlayerTurn() || !_game->isReadyForAction())
            return targets;
        addRegionTargets(*_game, *map, targets);
        addStackTargets(*_game, *map, *manager, targets);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "GameScreen::getMapTargets - " << e.message();
        // An exception may come after some targets were added, so the partial list is dropped.
        targets.clear();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "GameScreen::getMapTargets - " << e.what();
        targets.clear();
    }
    return targets;
}

void GameScreen::_installMapFocus()
{
    TokenGroupLayerManager* manager = getTokenGroupLayerManager();
    GameMap* map = manager ? manager->getMap() : nullptr;
    if (!map)
        return;
    // The provider holds only a weak reference, so it doesn't keep the screen alive and answers
    // with an empty list once the screen is gone.
    std::weak_ptr<GameScreen*> self = _self;
    map->setMapTargetsProvider([self] {
        const auto screen = self.lock();
        return screen ? (*screen)->getMapTargets() : std::vector<MapFocusTarget>();
    });
    // Installed after the provider, so the manager finds the screen's targets from its first
    // request.
    map->setMapFocusManager(std::make_shared<gx::extension::MapFocusManager>(map));
}

} // namespace kvapp
