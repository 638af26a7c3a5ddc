#pragma once
// The stand-in game screen variant until the real variants exist: the map
// (board, token stacks, highlights, drag and drop) in the map container,
// the turn counter and a finish button that finishes the current phase for
// a local human. It places no docks.
//
// Contract: main thread only; create gives none when the layout
// "TestGameScreen" cannot be loaded or the board's definitions are wrong
// (the error is logged and kept in lastError()).
#include "kvingame/GameScreen.h"
#include "kvingame/GameMap.h"

#include <string>

namespace kvapp {

class TestGameScreen : public GameScreen {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);

    void rotateDocksToCurrentPlayer() override {}
    bool isStandardGameScreen() override { return true; }
    void addPlayer(kvdm::Player&) override {}
    void setUpForGame() override;
    void refreshRegion(int regionIndex) override;
    RegionHighlights* getRegionHighlights() override;
    TokenGroupLayerManager* getTokenGroupLayerManager() override;
    void resetMapZoom() override;
    GameMap* getMap() const { return _map; }
    // Why the last create gave no screen.
    static const std::string& lastError();

    // The tokens the map shows on a region; -1 for a region it does not know.
    int shownTokenCount(int regionIndex) const;
    void _onFinish(gx::GXObject* sender = nullptr, unsigned int event = 0);

protected:
    TestGameScreen(std::shared_ptr<GameModeData> mode) : GameScreen("TestGameScreen", std::move(mode)) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    void _placeBoard();

    gx::GXNode* _turnCounterContainer = nullptr;
    GameMap* _map = nullptr; // a child of the map container
};

} // namespace kvapp
