#pragma once
// A game screen whose board is a GameMap in its "mapContainer": the real
// screens and the tests' stand-in derive from it, and find the map, its
// highlights and its stacks' drag and drop here.
//
// Contract:
// - _placeMap makes the map of the game's board ("BoardUI-kv-<players>",
//   the small-screen definitions when asked) or throws VRN::Exception with
//   the reason, leaving no map; the map's stacks then follow the screen's
//   queue (refreshRegion), not the rules' notifications, its tokens turn
//   with their owner's side of the screen, drags go through the screen's
//   component controllers and over its overlay node; the map's least zoom
//   shows the whole board, which opens at that zoom in the middle of the
//   container; the map then gets its focus manager and this screen's targets.
// - While it is not the local player's turn the keyboard focus is not left
//   on the map (its ring and highlight go with it).
// - A stack lifted (by keys or by the pointer) goes back where it came from
//   once the step it was lifted in has ended (as the screen's queue reaches
//   the rules' state change) and its tokens can no longer be taken, or the
//   turn is no longer the local player's (a stack that stays is judged
//   again where it hovers); the words of a refused drop go with the turn.
// - While a dialog or panel lies over the board (a message box, the in-game
//   menu or one of its panels, the combo details, a waiting room: whatever
//   holds the keys as a dialog, isBoardCovered) the board offers no target
//   and neither keys nor the pointer act on it.
// - Without a map (no container, no game) every operation does nothing.
// - Main thread only.
#include "kvingame/core/GameScreen.h"
#include "kvingame/map/MapFocusManager.h"

#include <memory>
#include <string>
#include <vector>

namespace kvdm {
class Region;
}

namespace kvapp {

class GameMap;

class MapGameScreen : public GameScreen {
public:
    // Why the last screen asked for could not be made (its layout, its board, its seats).
    static const std::string& lastError();
    static void setLastError(const std::string& reason);

    GameMap* getMap() const override { return _map; }
    RegionHighlights* getRegionHighlights() override;
    TokenGroupLayerManager* getTokenGroupLayerManager() override;
    gx::GXPoint regionPlaceOnBoard(const kvdm::Region* region) const override;
    void lightRegionForChoice(const kvdm::Region* region, bool on) override;
    void refreshRegion(int regionIndex) override;
    void resetMapZoom() override;
    std::vector<std::string> picturesShownLater() override;
    // The tokens the map shows on a region; -1 for a region it does not know.
    int shownTokenCount(int regionIndex) const;
    // The rules have answered and wait for a player of a game not over, the
    // queue has shown all it held, and no stack is dragged or flies.
    bool isAtRest();
    // Keyboard focus over the map: the regions the local player can act on
    // now (attack in a conquest step, or place a token), in board order,
    // then the map stacks the player may take, by region and type name; each
    // with the map's focus node for it. Empty when none, outside the local
    // player's turn, while an action is under way or without a map.
    std::vector<MapFocusTarget> getMapTargets();
    // A dialog or panel that holds the keys lies over the board.
    static bool isBoardCovered();
    // Enter on a map target, on the local player's turn: on a stack it lifts
    // it (or, lifted, puts it back); on a region it drops the lifted stack,
    // else the hand's first stack the rules let act there, as a drag would.
    void activateMapTarget(const kvdm::Region* region, const std::string& typeName);
    // Puts back a lifted stack the rules no longer let act, and, outside the
    // local player's turn, the words of a refused drop.
    void putBackWhatCannotAct();
    ~MapGameScreen() override;

protected:
    MapGameScreen(const std::string& layoutName, std::shared_ptr<GameModeData> mode)
        : GameScreen(layoutName, std::move(mode))
    {}
    void _placeMap(bool displayModeZero);
    // Opens the whole board in the middle of the container as it is now.
    void _fitMap();

    GameMap* _map = nullptr; // a child of the map container

private:
    // Gives the map its focus manager and this screen's targets.
    void _installMapFocus();
    // Another player's turn, or the end: the keyboard focus leaves the map.
    void _onPlayerChanged(const VRN::Notification& notification);

    // Follows the steps and turns of the game shown: what is lifted waits for the queue to reach each change;
    // another's turn takes the focus off the map.
    void _observeSteps();

    // The key of the step observations: the screen framework drops the
    // screen's own ones when it appears.
    char _stepObserver = 0;
    // The map's target provider may outlive the screen: it checks this first.
    std::shared_ptr<MapGameScreen*> _self = std::make_shared<MapGameScreen*>(this);
};

} // namespace kvapp
