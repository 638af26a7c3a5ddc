#pragma once
// The combo details on their own over the game screen, opened by a player
// dock when a combo is tapped: the embedded panel's two sides in a
// parchment panel with a close button, dimming the screen behind it.
//
// Contract:
// - create(game, screen) loads "ModalComboDetailsController"; show(parent,
//   combo, onClose) pauses the screen's animation queue, adds the panel to
//   the parent and fades it in over 0.25 s; only then may pages show.
//   A panel already shown ignores a second show.
// - "_close" hides the pages, fades out over 0.25 s, removes the panel,
//   calls onClose with the panel, then resumes the queue: queued game
//   animations wait until the panel is gone. The panel keeps itself alive
//   until then; a panel destroyed while open still resumes the queue once.
// - A more-info button's rules panel nests its own pause in the queue.
// - Its root is named "comboDetailsPanel" for the automation.
#include "kvingame/panels/ComboDetailsController.h"

#include "groundfloor/PanelFocus.h"

#include <functional>

namespace kvapp {

class ModalComboDetailsController : public ComboDetailsController {
public:
    using CloseCallback = std::function<void(ModalComboDetailsController*)>;

    static gx::GXObjectPtr<ModalComboDetailsController> create(kvdm::Game* game, GameScreen* screen);
    static gx::GXObjectPtr<ModalComboDetailsController> create(const InGamePanelHost& host);

    void show(gx::GXNode* parent, const kvdm::RacePowerCombo* combo, CloseCallback onClose);
    void _close(gx::GXObject* sender = nullptr, unsigned int event = 0);
    // From show until the fade-out has finished.
    bool isPresented() const { return _shown; }

    ~ModalComboDetailsController() override;

protected:
    explicit ModalComboDetailsController(const InGamePanelHost& host) : ComboDetailsController(host) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    CloseCallback _onClose;
    QueuePause _pause;
    gx::extension::PanelFocus _keys; // Escape closes it; the keyboard focus stays inside while shown
    gx::GXNode* _closePanelButton = nullptr;
    bool _shown = false;
    bool _closing = false;
};

} // namespace kvapp
