#pragma once
// The combo details panel embedded in the combo pickers: the race's and the
// power's pictures side by side (power first when the language names the
// power first), each side with its spinner and more-info button.
//
// Contract:
// - create(game, screen) loads "ComboDetailsController" (VRN::Exception
//   when it cannot). setCombo shows a combo; the same combo again changes
//   nothing. setWebViewsVisible stores whether loaded pages may show.
// - This build has no page view: every side shows its picture only, with
//   its spinner hidden, which is the panel's behaviour for a missing page;
//   the more-info buttons stay hidden until the in-game rules panel exists.
// - The combo is not owned. Main thread only.
#include "groundfloor/NodeController.h"

namespace kvdm {
class ComboComponent;
class Game;
class RacePowerCombo;
} // namespace kvdm

namespace kvapp {

class GameScreen;

class ComboDetailsController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<ComboDetailsController> create(kvdm::Game* game, GameScreen* screen);
    ~ComboDetailsController() override;

    void setCombo(const kvdm::RacePowerCombo* combo);
    const kvdm::RacePowerCombo* getCombo() const { return _combo; }
    void setWebViewsVisible(bool visible) { _webViewsVisible = visible; }
    bool areWebViewsVisible() const { return _webViewsVisible; }

protected:
    struct Side {
        gx::GXNode* spriteContainer = nullptr;
        gx::GXNode* webView = nullptr;
        gx::GXNode* spinner = nullptr;
        gx::GXNode* moreInfoButton = nullptr;
    };
    ComboDetailsController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    void _load(Side& side, const kvdm::ComboComponent* component);

    kvdm::Game* _game = nullptr;
    GameScreen* _screen = nullptr;
    const kvdm::RacePowerCombo* _combo = nullptr;
    bool _webViewsVisible = true;
    Side _left;
    Side _right;
};

} // namespace kvapp
