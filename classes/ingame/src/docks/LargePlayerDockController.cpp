/*
 * Builds the large form of the player dock, in a layout with or without menu space, and adds
 * action buttons, two combo containers and chat anchors to the base dock. The action buttons load
 * inside the dock's own layout: they join its bindings first and are completed once the root node
 * is there. The last combo of the list is laid out apart from the earlier ones. Chat positions are
 * given in the space of the chat support layer.
 */
#include "kvingame/docks/LargePlayerDockController.h"

#include "kvingame/core/GameScreen.h"

namespace kvapp {

using namespace gx;
using namespace gx::extension;

namespace {
constexpr float kStackStep = 30.0f;

// A node's position counts in its parent's space, so the conversion starts from the parent. A
// missing node, parent or target space gives (0, 0).
GXPoint anchorIn(GXNode* space, GXNode* node)
{
    if (!space || !node || !node->getParent())
        return GXPoint(0, 0);
    return GXNode::convertToNodeSpace(space, node->getParent(), node->getPosition());
}
} // namespace

GXObjectPtr<LargePlayerDockController> LargePlayerDockController::create(bool withMenuSpace)
{
    auto dock = GXObjectPtr<LargePlayerDockController>::adopt(new LargePlayerDockController());
    dock->load(withMenuSpace ? "LargePlayerDockControllerWithMenuSpace" : "LargePlayerDockController");
    return dock;
}

LargePlayerDockController::~LargePlayerDockController()
{
    // The buttons let go of game, screen and player before the dock's own nodes are released.
    if (_actionButtons)
        _actionButtons->setPlayer(nullptr, nullptr, nullptr);
    // Each of these fields owns one reference when it is set, and this is where it is given back.
    // A field added to the bindings needs a place in this list too.
    for (GXNode* node :
         {_chatButton, _notSelectedCombosContainer, _selectedCombosContainer, _chatSupportLayer,
          _chatSupportClosedAnchor, _chatSupportOpenedAnchor, _chatClosedAnchor, _chatOpenedAnchor, _chatBaloonHotSpot})
        if (node)
            node->release();
}

void LargePlayerDockController::_onWillLoad()
{
    PlayerDockController::_onWillLoad();
    _actionButtons = ActionButtonsController::create();
}

void LargePlayerDockController::_fillBindings(GXBBindings& bindings)
{
    PlayerDockController::_fillBindings(bindings);
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("chatButton", &_chatButton);
    members->addMember("notSelectedCombosContainer", &_notSelectedCombosContainer);
    members->addMember("selectedCombosContainer", &_selectedCombosContainer);
    members->addMember("chatSupportLayer", &_chatSupportLayer);
    members->addMember("chatSupportClosedAnchor", &_chatSupportClosedAnchor);
    members->addMember("chatSupportOpenedAnchor", &_chatSupportOpenedAnchor);
    members->addMember("chatClosedAnchor", &_chatClosedAnchor);
    members->addMember("chatOpenedAnchor", &_chatOpenedAnchor);
    members->addMember("chatBaloonHotSpot", &_chatBaloonHotSpot);
    // The buttons must exist before the next call, and _didLoad also uses them without a test.
    if (!_actionButtons)
        _actionButtons = ActionButtonsController::create();
    _actionButtons->prepareEmbeddedLoading(bindings);
}

void LargePlayerDockController::_didLoad()
{
    PlayerDockController::_didLoad();
    nameRoot("largePlayerDock");
    if (_chatButton)
        _chatButton->setVisible(false);
    _actionButtons->completeEmbeddedLoadingWithNode(_rootNode);
}

void LargePlayerDockController::setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player)
{
    // The buttons learn of the player before the base class refreshes the hand and lays out the
    // combos.
    if (_actionButtons)
        _actionButtons->setPlayer(game, screen, player);
    PlayerDockController::setPlayer(game, screen, player);
}

void LargePlayerDockController::layoutComboLayers()
{
    if (_comboLayers.empty())
        return;
    std::vector<RacePowerComboLayer*> older;
    // Writing i + 1 < size avoids size() - 1, which would wrap round on an empty list. With three
    // layers, 0 and 1 go into the older stack and 2 stands alone; with one layer the older list is
    // empty and _stackInto does nothing.
    for (size_t i = 0; i + 1 < _comboLayers.size(); ++i)
        older.push_back(_comboLayers[i].get());
    _stackInto(_selectedCombosContainer, {_comboLayers.back().get()}, kStackStep, 1.0f,
               ComboStackPlacement::HangFromTop);
    _stackInto(_notSelectedCombosContainer, older, kStackStep, 1.0f, ComboStackPlacement::HangFromTop);
}

void LargePlayerDockController::showChatBubble(const std::string& text, int emoticon)
{
    if (!_screen)
        return;
    setChatBubble(
        ChatBubbleController::create("ChatBubbleDownController", _screen, _chatBaloonHotSpot, text, emoticon));
}

GXPoint LargePlayerDockController::getChatClosedPosition()
{
    GXNode* support = _chatSupportClosedAnchor ? _chatSupportClosedAnchor->getParent() : nullptr;
    return _chatClosedAnchor && support ? GXNode::convertToNodeSpace(_chatSupportLayer, _chatClosedAnchor->getParent(),
                                                                     _chatClosedAnchor->getPosition())
                                        : GXPoint(0, 0);
}

GXPoint LargePlayerDockController::getChatOpenedPosition()
{
    GXNode* support = _chatSupportOpenedAnchor ? _chatSupportOpenedAnchor->getParent() : nullptr;
    return _chatOpenedAnchor && support ? GXNode::convertToNodeSpace(_chatSupportLayer, _chatOpenedAnchor->getParent(),
                                                                     _chatOpenedAnchor->getPosition())
                                        : GXPoint(0, 0);
}

GXPoint LargePlayerDockController::getChatSupportClosedPosition()
{
    return anchorIn(_chatSupportLayer, _chatSupportClosedAnchor);
}

GXPoint LargePlayerDockController::getChatSupportOpenedPosition()
{
    return anchorIn(_chatSupportLayer, _chatSupportOpenedAnchor);
}

} // namespace kvapp
