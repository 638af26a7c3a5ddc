// Every layer the game screens lay over the board, on a real game screen
// whose board offers targets, driven by real keys through the program's
// focus navigation: while the layer is up Tab stays inside it, the board
// offers nothing to the keys, and Return on what were the board's targets
// (pressed as the map's focus presses a focused one) moves nothing.
#include "InGameTestSupport.h"
#include "SettledGame.h"

#include "kvonline/ingame/OnlineGamePanels.h"

#include "kvoffline/LocalPlayWaitingPanel.h"

#include "kvingame/controllers/SingleDeviceInGameController.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/panels/InGameMenuController.h"
#include "kvingame/panels/InGameRulesController.h"
#include "kvingame/panels/InGameSettingsController.h"
#include "kvingame/panels/ModalComboDetailsController.h"

#include "groundfloor/MessageBoxController.h"
#include "gxext/focus/FocusEngine.h"
#include "gxext/focus/FocusableObject.h"

#include "kvdm/Player.h"

#include "testsupport/Files.h"

#include <functional>
#include <typeinfo>

namespace {

using kvapp::StandardGameScreen;

class LayersOverTheBoardTest : public ingametest::GameOnMapSceneTest {
protected:
    // kvplay's two players at the start of the second turn: the player whose
    // turn it is conquers from the hand.
    StandardGameScreen* show()
    {
        const std::string file = saves.file("turn2.pbbin");
        EXPECT_EQ(0, testsupport::runCommand(std::string(KV_KVPLAY) + " --players 2 --seed 11 --save " + file +
                                             " --save-at-turn 2 --stop-after-save --quiet"));
        game = ingametest::loadSettled(file);
        return showOnStandardScreen(game, screen);
    }
    gx::extension::FocusEngine* engine() { return gx::extension::focusNavigationEngine(); }
    gx::GXNode* focused() { return engine() ? engine()->getFocusedNode() : nullptr; }
    static bool inside(gx::GXNode* root, gx::GXNode* node)
    {
        return root && node && (node == root || root->isAncestor(node));
    }
    static std::string describe(gx::GXNode* node)
    {
        return node ? typeid(*node).name() + std::string(" '") + node->getAssignedName() + "'" : "nothing";
    }
    std::size_t handSize() { return game->currentPlayer() ? game->currentPlayer()->handTokens().size() : 0; }
    bool atRest(StandardGameScreen& standard)
    {
        gx::AnimationQueue* queue = standard.getAnimationQueue();
        return !queue->getCurrentAnimation() && queue->pendingCount() == 0 && game->queuedEventCount() == 0 &&
               game->isReadyForAction() && standard.isUserInteractionEnabled();
    }
    // Presses the board's first region target as the map's focus presses a focused one (Return).
    static void pressRegion(const kvapp::MapFocusTarget& region)
    {
        if (auto* object = gx::extension::FocusableObject::fromNode(region.objects.front()))
            object->activate();
    }

    testsupport::TempDir saves;
    gx::GXObjectPtr<gx::GXObject> held;
};

// One layer: how it comes up over the screen (its root), and how it goes.
struct Layer {
    const char* what;
    std::function<gx::GXNode*(StandardGameScreen&, gx::GXObjectPtr<gx::GXObject>&)> open;
    // Escape, once per nested panel, unless the layer has a close of its own.
    int escapes = 1;
    std::function<void(gx::GXObjectPtr<gx::GXObject>&)> close = nullptr;
};

kvapp::InGameMenuController* menuOf(StandardGameScreen& standard)
{
    standard.showMenu();
    return dynamic_cast<kvapp::InGameMenuController*>(standard.getMenu());
}

// One of the menu's panels, opened from the menu: its root.
template <typename Open, typename Panel>
gx::GXNode* menuPanel(StandardGameScreen& standard, Open open, Panel panel)
{
    kvapp::InGameMenuController* menu = menuOf(standard);
    if (!menu)
        return nullptr;
    (menu->*open)(nullptr, 0);
    auto* shown = (menu->*panel)();
    return shown ? shown->getRootNode() : nullptr;
}

const Layer kLayers[] = {
    {"the in-game menu",
     [](StandardGameScreen& s, auto&) {
         auto* menu = menuOf(s);
         return menu ? menu->getRootNode() : nullptr;
     }},
    {"the menu's rules",
     [](StandardGameScreen& s, auto&) {
         return menuPanel(s, &kvapp::InGameMenuController::showCompendium, &kvapp::InGameMenuController::getRulesPanel);
     },
     2},
    {"the menu's settings",
     [](StandardGameScreen& s, auto&) {
         return menuPanel(s, &kvapp::InGameMenuController::showSettings,
                          &kvapp::InGameMenuController::getSettingsPanel);
     },
     2},
    {"the combo details",
     [](StandardGameScreen& s, auto& held) -> gx::GXNode* {
         kvdm::Player* player = s.getGame()->currentPlayer();
         const kvdm::RacePowerCombo* combo =
             player && !player->liveCombos().empty() ? &*player->liveCombos().front() : nullptr;
         auto details = kvapp::ModalComboDetailsController::create(s.getGame().get(), &s);
         details->show(s.getOverlayNode(), combo, nullptr);
         held = gx::GXObjectPtr<gx::GXObject>(details.get());
         return details->getRootNode();
     }},
    {"a message box",
     [](StandardGameScreen& s, auto& held) {
         auto box = gx::extension::MessageBoxController::createWithTwoButtons("LeaveGameMessageBox_Title", "?",
                                                                              "MessageBox_Yes", "MessageBox_No");
         box->showInNode(&s, nullptr, false);
         held = gx::GXObjectPtr<gx::GXObject>(box.get());
         return box->getRootNode();
     }},
    {"the pass-the-device box",
     [](StandardGameScreen& s, auto& held) {
         auto box = kvapp::YourTurnMessageBoxController::create(&s, s.getGame()->currentPlayer());
         box->showInNode(&s, nullptr, false);
         held = gx::GXObjectPtr<gx::GXObject>(box.get());
         return box->getRootNode();
     }},
    {"the local waiting panel",
     [](StandardGameScreen& s, auto& held) {
         auto panel = kvapp::LocalPlayWaitingPanel::create(false, nullptr, nullptr, &s);
         panel->setInGame();
         held = gx::GXObjectPtr<gx::GXObject>(panel.get());
         return panel->getRootNode();
     }},
    // As the online game's controller lays it over its screen while the server is silent.
    {"the online wait panel",
     [](StandardGameScreen& s, auto& held) {
         auto panel = kvapp::WaitForServerResponseController::create();
         s.addChild(panel->getRootNode(), 1000);
         panel->takeKeys();
         held = gx::GXObjectPtr<gx::GXObject>(panel.get());
         return panel->getRootNode();
     },
     0,
     [](gx::GXObjectPtr<gx::GXObject>& held) {
         auto* panel = dynamic_cast<kvapp::WaitForServerResponseController*>(held.get());
         panel->releaseKeys();
         panel->getRootNode()->removeFromParentAndCleanup(true);
     }},
};

TEST_F(LayersOverTheBoardTest, WhileOneIsUpTabStaysInsideItAndReturnOnTheBoardsTargetsMovesNothing)
{
    StandardGameScreen* standard = show();
    ASSERT_NE(standard, nullptr);
    kvapp::TokenGroupLayerManager* manager = standard->getTokenGroupLayerManager();
    xdotool("key --window %1 Tab");
    ASSERT_TRUE(pumpUntil([&] { return engine() && engine()->isFocusActive(); }));
    for (const Layer& layer : kLayers) {
        SCOPED_TRACE(layer.what);
        std::vector<kvapp::MapFocusTarget> targets;
        ASSERT_TRUE(pumpUntil([&] { return atRest(*standard) && !(targets = standard->getMapTargets()).empty(); }))
            << "the board offers no target";
        const std::size_t hand = handSize();
        gx::GXNode* root = layer.open(*standard, held);
        ASSERT_NE(root, nullptr);
        const gx::GXObjectPtr<gx::GXNode> kept(root);
        ASSERT_TRUE(pumpUntil([&] { return inside(root, focused()); })) << "it took no focus: " << describe(focused());
        for (int press = 0; press < 6; ++press) {
            xdotool("key --window %1 Tab");
            pump(4);
            EXPECT_TRUE(inside(root, focused())) << "Tab " << press + 1 << " left it for " << describe(focused());
        }
        EXPECT_TRUE(standard->getMapTargets().empty()) << "the board offers targets under it";
        pressRegion(targets.front());
        pump(10);
        EXPECT_EQ(handSize(), hand) << "a token left the hand";
        EXPECT_EQ(manager->getDraggedLayer(), nullptr) << "a stack was lifted";
        EXPECT_EQ(game->queuedEventCount(), 0u) << "the rules were asked";
        if (layer.close) {
            layer.close(held);
        } else {
            for (int i = 0; i < layer.escapes; ++i) {
                pump(20); // the panel's own fade-in ends first
                xdotool("key --window %1 Escape");
            }
        }
        ASSERT_TRUE(pumpUntil([&] { return !root->getParent(); })) << "it did not go";
        held = nullptr;
        if (auto* menu = dynamic_cast<kvapp::InGameMenuController*>(standard->getMenu())) {
            ASSERT_TRUE(pumpUntil([&] { return !menu->isShown(); }));
        }
    }
    // With nothing over it, the same press takes the region from the hand.
    std::vector<kvapp::MapFocusTarget> targets;
    ASSERT_TRUE(pumpUntil([&] { return atRest(*standard) && !(targets = standard->getMapTargets()).empty(); }));
    const std::size_t hand = handSize();
    pressRegion(targets.front());
    EXPECT_TRUE(pumpUntil([&] { return handSize() != hand; })) << "the press moved nothing with the board bare";
}

} // namespace
