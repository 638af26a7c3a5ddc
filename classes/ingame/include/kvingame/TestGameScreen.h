#pragma once
// The stand-in game screen variant until the real variants exist: the board
// picture in the map container with each region's token count, the turn
// counter and a finish button that finishes the current phase for a local
// human. It places no docks.
//
// Contract: main thread only; create gives none when the layout
// "TestGameScreen" cannot be loaded (the error is logged).
#include "kvingame/GameScreen.h"

#include <map>

namespace kvapp {

class TestGameScreen : public GameScreen {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);

    void rotateDocksToCurrentPlayer() override {}
    bool isStandardGameScreen() override { return true; }
    void addPlayer(kvdm::Player&) override {}
    void setUpForGame() override;
    void refreshRegion(int regionIndex) override;

    // The count shown for a region; -1 for a region without a label.
    int shownTokenCount(int regionIndex) const;
    void _onFinish(gx::GXObject* sender = nullptr, unsigned int event = 0);

protected:
    TestGameScreen(std::shared_ptr<GameModeData> mode) : GameScreen("TestGameScreen", std::move(mode)) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    void _placeBoard();

    gx::GXNode* _turnCounterContainer = nullptr;
    gx::GXNode* _board = nullptr;
    std::map<int, gx::GXNode*> _regionLabels; // owned by the board
    std::map<int, int> _shownCounts;
};

} // namespace kvapp
