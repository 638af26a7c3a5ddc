#pragma once
// The tests' stand-in game screen variant: the map (board, token stacks,
// highlights, drag and drop) in the map container, the turn counter and a
// finish button that finishes the current phase for a local human. It
// places no docks.
//
// Contract: main thread only; create gives none when the layout
// "TestGameScreen" cannot be loaded or the board's definitions are wrong
// (the error is logged and kept in MapGameScreen::lastError()).
#include "kvingame/map/MapGameScreen.h"

#include <string>

namespace kvapp {

class TestGameScreen : public MapGameScreen {
public:
    static ScreenPtr create(const std::shared_ptr<kvdm::Game>& game, const std::shared_ptr<GameModeData>& mode);

    void rotateDocksToCurrentPlayer() override {}
    bool isStandardGameScreen() override { return true; }
    void addPlayer(kvdm::Player&) override {}
    void setUpForGame() override;

    void _onFinish(gx::GXObject* sender = nullptr, unsigned int event = 0);

protected:
    TestGameScreen(std::shared_ptr<GameModeData> mode) : MapGameScreen("TestGameScreen", std::move(mode)) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    gx::GXNode* _turnCounterContainer = nullptr;
};

} // namespace kvapp
