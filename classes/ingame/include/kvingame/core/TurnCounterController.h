#pragma once
// The game screen's turn counter ("current/last" turn) with a glow in the
// colour of the player whose turn it is, and the popup bubble: a short text
// shown centred in a node that pops in with a pulse and fades out by
// itself after a delay.
//
// Contract:
// - Main thread only. setGlowing on twice runs one blinking action; a call
//   that does not change the state does nothing.
// - A second popup text while one is shown keeps the bubble in place,
//   pulses again and restarts the delay from the second call; the callback
//   runs each time the bubble has been removed.
#include "groundfloor/NodeController.h"

#include "gx/GXGeometry.h"

#include <functional>
#include <optional>
#include <string>

namespace kvdm {
class GameState;
class Player;
} // namespace kvdm

namespace kvapp {

class GameScreen;

class TurnCounterController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<TurnCounterController> create();
    ~TurnCounterController() override;

    void updateTurn(const kvdm::GameState& state);
    // The same with the numbers read when the turn began (the rules may be ahead of the screen).
    void updateTurn(int turn, int lastTurn);
    void setCurrentPlayer(GameScreen* screen, const kvdm::Player* player);
    void setGlowing(bool glowing);
    gx::GXNode* getTurnLabel() const { return _turnLabel; }
    gx::GXNode* getGlowSprite() const { return _glowSprite; }

protected:
    TurnCounterController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    gx::GXNode* _turnLabel = nullptr;
    gx::GXNode* _glowSprite = nullptr;
    const kvdm::Player* _player = nullptr;
};

class PopupMessageController : public gx::extension::NodeController {
public:
    using Callback = std::function<void(PopupMessageController*)>;

    static gx::GXObjectPtr<PopupMessageController> create();
    ~PopupMessageController() override;

    void setCallback(Callback callback) { _callback = std::move(callback); }
    void showInNode(gx::GXNode* node, const std::string& text, float delay,
                    const std::optional<gx::GXRect>& rect = std::nullopt);
    void hide(bool animated);
    gx::GXNode* getLabel() const { return _label; }

protected:
    PopupMessageController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    void _remove();

    gx::GXNode* _label = nullptr;
    Callback _callback;
};

} // namespace kvapp
