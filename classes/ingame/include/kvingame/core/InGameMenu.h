#pragma once
// What a game screen needs of the menu its menu button drops: whether it is
// out, and to drop it from the button. The screen's in-game controller makes
// the menu (InGameController::createInGameMenu); the menus themselves live
// with the panels they open.
//
// Contract: main thread only; showFrom on a menu that is out does nothing
// the screen relies on (the screen asks isShown first).
namespace gx {
class GXNode;
}

namespace kvapp {

class GameScreen;

class InGameMenu {
public:
    virtual ~InGameMenu() = default;
    virtual bool isShown() const = 0;
    // Drops the menu from the anchor (the screen's menu button) over the screen.
    virtual void showFrom(GameScreen& screen, gx::GXNode* anchor) = 0;
};

} // namespace kvapp
