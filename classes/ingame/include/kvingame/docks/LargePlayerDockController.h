#pragma once
// The dock of a player shown in full (main dock of the two-or-three-player
// screen, face-to-face docks): the player dock with the player's action
// buttons embedded, a chat button and the chat panel's anchors, the newest
// combo apart ("selectedCombosContainer") from the older ones stacked 30
// points apart ("notSelectedCombosContainer"). Each stack hangs from its
// container's top, one column centred on its widest combo.
//
// Contract: create(withMenuSpace) loads "LargePlayerDockControllerWithMenuSpace"
// or "LargePlayerDockController" (VRN::Exception when it cannot); the root is
// named "largePlayerDock" for the automation; chat bubbles use
// "ChatBubbleDownController" pointing at "chatBaloonHotSpot".
// Combos are never enlarged; empty containers are left alone. Main thread.
#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/docks/PlayerDockController.h"

namespace kvapp {

class LargePlayerDockController : public PlayerDockController {
public:
    static gx::GXObjectPtr<LargePlayerDockController> create(bool withMenuSpace);
    ~LargePlayerDockController() override;

    void setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player) override;
    void layoutComboLayers() override;
    ActionButtonsController* getActionButtons() const { return _actionButtons.get(); }
    gx::GXNode* getSelectedCombosContainer() const { return _selectedCombosContainer; }
    gx::GXNode* getNotSelectedCombosContainer() const { return _notSelectedCombosContainer; }

    // The chat panels' layer and the chat button (hidden until a chat uses it).
    gx::GXNode* getChatSupportLayer() const { return _chatSupportLayer; }
    gx::GXNode* getChatButton() const { return _chatButton; }
    gx::GXPoint getChatClosedPosition();
    gx::GXPoint getChatOpenedPosition();
    gx::GXPoint getChatSupportClosedPosition();
    gx::GXPoint getChatSupportOpenedPosition();

protected:
    LargePlayerDockController() = default;
    void showChatBubble(const std::string& text, int emoticon) override;
    void _onWillLoad() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    gx::GXObjectPtr<ActionButtonsController> _actionButtons;
    gx::GXNode* _chatButton = nullptr;
    gx::GXNode* _notSelectedCombosContainer = nullptr;
    gx::GXNode* _selectedCombosContainer = nullptr;
    gx::GXNode* _chatSupportLayer = nullptr;
    gx::GXNode* _chatSupportClosedAnchor = nullptr;
    gx::GXNode* _chatSupportOpenedAnchor = nullptr;
    gx::GXNode* _chatClosedAnchor = nullptr;
    gx::GXNode* _chatOpenedAnchor = nullptr;
    gx::GXNode* _chatBaloonHotSpot = nullptr;
};

} // namespace kvapp
