// Docks and action buttons on a real game: a kvplay save at the start of
// seat 0's second turn, shown by the stand-in game screen. The finish
// button names the next action, the decline box's answers, the docks'
// combos and hand, and every dock layout binds what its class binds.
#include "InGameTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/pieces/CoinLayer.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/docks/LargePlayerDockController.h"
#include "kvingame/docks/SmallPlayerDockController.h"
#include "kvingame/docks/StackedPlayerController.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/screens/BoardGameScreen.h"
#include "kvingame/pieces/TokenGroupLayerMap.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include "gxmanagers/AvatarManager.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXSpriteBatchNode.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXString.h"
#include "gx/GXTextureCache.h"
#include "gx/GXTooltip.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"

#include <VRN/NotificationCenter.h>

#include "testsupport/DecodedSave.h"
#include "testsupport/NewGame.h"
#include "testsupport/Processes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>

using namespace gx;
using namespace gx::extension;
using namespace kvapp;

namespace {

std::string layoutFile(const std::string& name)
{
    return std::string(KV_GENERATED_RESOURCES_DIR) + "/" + name + ".gxbi";
}

// A 30 s animation that a skip ends at once (through an instant replacement).
class LongAnimation : public Animation {
public:
    explicit LongAnimation(GXNode* timer) : _timer(timer) {}
    void start() override
    {
        AnimationPtr self(this);
        _timer->runAction(GXSequence::createWithTwoActions(GXDelayTime::create(30), GXCallLambda::create([this, self] {
                                                               ended = true;
                                                               finish();
                                                           })));
    }
    void stop() override { _timer->stopAllActions(); }
    AnimationPtr _skip() override
    {
        stopped = true;
        return LambdaAnimation::createInstant([](const AnimationPtr&) {});
    }
    bool stopped = false;
    bool ended = false;

private:
    GXObjectPtr<GXNode> _timer;
};

class PlayerDockTest : public ingametest::SceneTest {
protected:
    void SetUp() override
    {
        ingametest::SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        GXStringPool* pool = GXStringPool::sharedInstance();
        for (const char* name :
             {"Conquer", "MayRollDie", "Redeploy", "FinishTurn", "FinishRedeployment", "Bivouacking"})
            pool->setStringForKey(std::string("NextActionLabel_") + name, std::string("Label of ") + name);
    }
    void TearDown() override
    {
        docks.clear();
        if (screen)
            screen->setGame(nullptr);
        screen = nullptr;
        ingametest::SceneTest::TearDown();
    }

    // A 3-player game saved by kvplay at the start of seat 0's second turn, on screen.
    void startGame()
    {
        showKvplayTurnTwo(game, screen, savePath);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pumpUntil([&] { return !screen->getAnimationQueue()->getCurrentAnimation(); }));
    }

    template <typename Dock>
    Dock* show(GXObjectPtr<Dock> dock, int seat, const GXPoint& at)
    {
        EXPECT_TRUE(dock);
        kvdm::Player* player = game->getGameState().player(seat);
        dock->setPlayer(game.get(), screen.get(), player);
        dock->getRootNode()->setPosition(at);
        screen->addChild(dock->getRootNode(), 10);
        docks.push_back(GXObjectPtr<NodeController>(dock.get()));
        return dock.get();
    }

    std::string decodedSave()
    {
        const std::string path = root + "/now.pbbin";
        game->saveToFile(path);
        std::string out;
        testsupport::runCommand(
            std::string(KV_PROTOC) + " --decode=pb.Game -I " + KV_PROTO_DIR + " gameObjects.proto < " + path, &out);
        return out;
    }

    std::shared_ptr<kvdm::Game> game;
    GameScreen::ScreenPtr screen;
    std::vector<GXObjectPtr<NodeController>> docks;
    std::string savePath;
};

TEST_F(PlayerDockTest, EveryDockLayoutBindsWhatItsClassBinds)
{
    struct Case {
        const char* layout;
        GXObjectPtr<NodeController> dock;
    };
    const Case cases[] = {
        {"LargePlayerDockController", GXObjectPtr<NodeController>(LargePlayerDockController::create(false).get())},
        {"LargePlayerDockControllerWithMenuSpace",
         GXObjectPtr<NodeController>(LargePlayerDockController::create(true).get())},
        {"SmallPlayerDockController", GXObjectPtr<NodeController>(SmallPlayerDockController::create().get())},
        {"StackedPlayerController", GXObjectPtr<NodeController>(StackedPlayerController::create(false).get())},
        {"BottomStackedPlayerController", GXObjectPtr<NodeController>(StackedPlayerController::create(true).get())},
        {"StackedPlayerControllerWithActionButtonController",
         GXObjectPtr<NodeController>(StackedPlayerControllerWithActionButtonController::create().get())},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.dock) << c.layout;
        // The opponent highlight is optional: the stacked layouts have none.
        EXPECT_EQ(
            groundfloortest::bindingMismatches(*c.dock, layoutFile(c.layout), GXBDUMP, {"member coloredHighlights"}),
            "")
            << c.layout;
    }
}

TEST_F(PlayerDockTest, TheFinishButtonNamesTheNextAction)
{
    startGame();
    auto* dock = show(LargePlayerDockController::create(false), 0, GXPoint(20, 20));
    ActionButtonsController* buttons = dock->getActionButtons();
    ASSERT_NE(buttons, nullptr);
    GXControlButton* finish = buttons->getFinishButton();
    ASSERT_NE(finish, nullptr);
    GXTexture2D* done = GXTextureCache::sharedTextureCache()->addImage("button-action-done.png");
    GXTexture2D* redeployed = GXTextureCache::sharedTextureCache()->addImage("button-action-redeployed.png");
    ASSERT_TRUE(done && redeployed && done != redeployed);
    ASSERT_NE(finish->getBackgroundSprite(), nullptr);
    const GXSize face = finish->getBackgroundSprite()->getContentSize();
    for (const char* name : {"Redeploy", "MayRollDie", "Conquer", "FinishTurn", "FinishRedeployment", "Bivouacking"})
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(std::string(name) + (enabled ? ", enabled" : ", disabled"));
            buttons->setNextAction(name);
            // A drag under way greys the step.
            if (!enabled)
                VRN::NotificationCenter::getInstance().postNotification(TokenGroupLayerDidStartDrag);
            EXPECT_EQ(finish->isEnabled(), enabled);
            ASSERT_NE(finish->getTitleForState(GXControlState::Normal), nullptr);
            EXPECT_EQ(std::string(finish->getTitleForState(GXControlState::Normal)->getCString()),
                      std::string("Label of ") + name);
            // What the button shows: the action's name, or no title at all while disabled.
            auto* label = dynamic_cast<GXLabelProtocol*>(finish->getTitleLabel());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(std::string(label->getString()), enabled ? std::string("Label of ") + name : std::string());
            GXScale9Sprite* background = finish->getBackgroundSprite();
            ASSERT_TRUE(background && background->getBatchNode());
            EXPECT_EQ(background->getBatchNode()->getTexture(), std::string(name) == "Redeploy" ? redeployed : done);
            // Without its title the face keeps its size.
            EXPECT_EQ(background->getContentSize().width, face.width);
            EXPECT_EQ(background->getContentSize().height, face.height);
        }
    VRN::NotificationCenter::getInstance().postNotification(TokenGroupLayerDidCancelDrag);
    // On seat 0's own turn the rules name the action themselves.
    const std::string next = game->getFinishStateActionName(*game->getGameState().player(0));
    ASSERT_FALSE(next.empty());
    GXStringPool::sharedInstance()->setStringForKey("NextActionLabel_" + next, "Rules say " + next);
    // Once the screen lets seat 0 act, the buttons follow the rules.
    ASSERT_TRUE(pumpUntil(
        [&] { return buttons->getDeclineButton()->isEnabled() && buttons->getDeclineButton()->isVisible(); }));
    buttons->updateButtons();
    EXPECT_EQ(finish->isEnabled(), game->canFinishCurrentState());
    if (game->canFinishCurrentState()) {
        EXPECT_EQ(std::string(finish->getTitleForState(GXControlState::Normal)->getCString()), "Rules say " + next);
    }
}

// With the program's own texts, every action the rules can name reads as
// what the button does now (never the bare name, never "Redeploy" while the
// player is still to conquer), has a tooltip saying what comes next, and
// fits the finish button of every dock that has one.
TEST_F(PlayerDockTest, EveryActionTheRulesNameTellsWhatItDoesAndFitsItsButton)
{
    startGame();
    ASSERT_TRUE(GXStringPool::sharedInstance()->loadFromFile("en.lproj/localizedStrings.xml"));
    auto* large = show(LargePlayerDockController::create(false), 0, GXPoint(20, 20));
    auto* far = show(LargePlayerDockController::create(true), 1, GXPoint(20, 300));
    auto* stacked = show(StackedPlayerControllerWithActionButtonController::create(), 2, GXPoint(700, 20));
    const char* names[] = {"FinishRedeployment", "MayRollDie", "Conquer",        "Redeploy",
                           "ActivateNextCombo",  "FinishTurn", "MaraudingPhase", "BeforeEndConquerPhase"};
    for (ActionButtonsController* buttons :
         {large->getActionButtons(), far->getActionButtons(), stacked->getActionButtons()}) {
        ASSERT_NE(buttons, nullptr);
        GXControlButton* finish = buttons->getFinishButton();
        ASSERT_NE(finish, nullptr);
        for (const char* name : names) {
            SCOPED_TRACE(name);
            buttons->setNextAction(name);
            pump(1);
            const std::string title = finish->getTitleForState(GXControlState::Normal)->getCString();
            EXPECT_FALSE(title.empty());
            // A name of several words is the rules' identifier, not a text for the player.
            if (std::count_if(name, name + std::strlen(name), [](char c) { return std::isupper(c); }) > 1) {
                EXPECT_NE(title, name);
            }
            auto* tooltip = dynamic_cast<GXTextTooltip*>(finish->getTooltip());
            ASSERT_NE(tooltip, nullptr) << "no tooltip";
            EXPECT_FALSE(tooltip->getText().empty());
            ASSERT_NE(finish->getTitleLabel(), nullptr);
            const GXRect label = finish->getTitleLabel()->boundingBox();
            EXPECT_GE(label.getMinX(), 0) << title << " runs past the button's left edge";
            EXPECT_LE(label.getMaxX(), finish->getContentSize().width) << title << " runs past the button's right edge";
        }
        buttons->setNextAction("Redeploy");
        EXPECT_NE(std::string(finish->getTitleForState(GXControlState::Normal)->getCString()), "Redeploy");
        // An action the texts do not know yet still reads as a word.
        buttons->setNextAction("SomeLaterPhase");
        const std::string other = finish->getTitleForState(GXControlState::Normal)->getCString();
        EXPECT_FALSE(other.empty());
        EXPECT_NE(other, "SomeLaterPhase");
    }
}

TEST_F(PlayerDockTest, DeclineAsksFirstAndNoLeavesTheButtons)
{
    startGame();
    auto* dock = show(LargePlayerDockController::create(false), 0, GXPoint(20, 20));
    ActionButtonsController* buttons = dock->getActionButtons();
    ASSERT_TRUE(pumpUntil(
        [&] { return buttons->getDeclineButton()->isEnabled() && buttons->getDeclineButton()->isVisible(); }));
    const bool finishBefore = buttons->getFinishButton()->isEnabled();
    EXPECT_EQ(decodedSave().find("in_decline: 2"), std::string::npos);

    // The program's own texts, as the program reads them.
    ASSERT_TRUE(GXStringPool::sharedInstance()->loadFromFile("en.lproj/localizedStrings.xml"));
    buttons->onDecline(nullptr, 0);
    ASSERT_NE(buttons->getDeclineBox(), nullptr);
    // The box says what it asks.
    for (GXNode* node : {buttons->getDeclineBox()->getTitleLabel(), buttons->getDeclineBox()->getMessageLabel()}) {
        auto* label = dynamic_cast<GXLabelProtocol*>(node);
        ASSERT_NE(label, nullptr);
        EXPECT_NE(std::string(label->getString()), "");
    }
    buttons->getDeclineBox()->_onLeftClicked(); // "No"
    ASSERT_TRUE(pumpUntil([&] { return buttons->getDeclineBox() == nullptr; }));
    pump(5);
    EXPECT_TRUE(buttons->getDeclineButton()->isEnabled());
    EXPECT_EQ(buttons->getFinishButton()->isEnabled(), finishBefore);
    EXPECT_EQ(decodedSave().find("in_decline: 2"), std::string::npos);

    buttons->onDecline(nullptr, 0);
    ASSERT_NE(buttons->getDeclineBox(), nullptr);
    buttons->getDeclineBox()->_onRightClicked(); // "Yes"
    ASSERT_TRUE(pumpUntil([&] {
        const auto& combos = game->getGameState().player(0)->liveCombos();
        return std::any_of(combos.begin(), combos.end(), [](const auto& c) { return c->state() == 2; }) &&
               game->queuedEventCount() == 0;
    }));
    EXPECT_NE(decodedSave().find("in_decline: 2"), std::string::npos);
}

TEST_F(PlayerDockTest, DuringASkippableAnimationOnlySkipShowsAndEndsItEarly)
{
    startGame();
    auto* dock = show(LargePlayerDockController::create(false), 0, GXPoint(20, 20));
    ActionButtonsController* buttons = dock->getActionButtons();
    ASSERT_TRUE(pumpUntil([&] { return buttons->getFinishButton()->isVisible(); }));
    // A long animation of another player's move, as the bots' moves are.
    GXObjectPtr<GXNode> timer(GXNode::create());
    screen->addChild(timer.get());
    auto* animation = new LongAnimation(timer.get());
    bool& stopped = animation->stopped;
    bool& ended = animation->ended;
    AnimationPtr held = AnimationPtr::adopt(animation); // the flags outlive the queue's reference
    screen->getAnimationQueue()->queueAnimation(held, true);
    // What comes after it is hurried through too, never dropped.
    bool after = false;
    screen->getAnimationQueue()->queueInstant([&after](const AnimationPtr&) { after = true; }, true);
    ASSERT_TRUE(pumpUntil([&] { return buttons->getSkipButton()->isVisible(); }));
    EXPECT_FALSE(buttons->getFinishButton()->isVisible());
    EXPECT_FALSE(buttons->getDeclineButton()->isVisible());

    const auto pressed = std::chrono::steady_clock::now();
    buttons->getSkipButton()->sendActions(GXControlEvent::TouchUpInside);
    EXPECT_TRUE(pumpUntil([&] { return !buttons->getSkipButton()->isVisible(); }))
        << "Skip still offered while the screen hurries";
    ASSERT_TRUE(pumpUntil([&] { return ended && after && !screen->getAnimationQueue()->getCurrentAnimation(); },
                          std::chrono::seconds(25)));
    // Thirty seconds of animation, played through in far less.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(25));
    EXPECT_FALSE(stopped) << "played through, not cut off";
    EXPECT_TRUE(pumpUntil([&] {
        return buttons->getFinishButton()->isVisible() && buttons->getDeclineButton()->isVisible() &&
               !buttons->getSkipButton()->isVisible();
    }));
    timer->removeFromParentAndCleanup(true);
}

namespace {
// Stock pictures by kind, as the application's manager gives them.
struct StockAvatars : gx::extension::AvatarManager {
    GXObjectPtr<GXSpriteFrame> human, bot;
    GXSpriteFrame* getDefaultAvatarFrame(const std::shared_ptr<const gx::extension::AvatarProfile>& p) override
    {
        return p->human ? human.get() : bot.get();
    }
};
} // namespace

TEST_F(PlayerDockTest, EachDockShowsItsSeatsPortraitAComputerPlayersAsOne)
{
    auto* avatars = new StockAvatars();
    gx::extension::AvatarManager::setInstance(avatars);
    avatars->human = GXObjectPtr<GXSpriteFrame>(GXSpriteFrame::spriteFrameWithName("avatars-human-Green.png"));
    avatars->bot = GXObjectPtr<GXSpriteFrame>(GXSpriteFrame::spriteFrameWithName("avatars-bot-Red.png"));
    ASSERT_TRUE(avatars->human && avatars->bot);
    game = testsupport::newGame({0, 1, 0}, 3, "Seat");
    screen = dynamic_cast<GameScreen*>(GameScreenFlow::createForGame(game, std::make_shared<GameModeData>(0)).get());
    ASSERT_TRUE(screen);
    director->replaceScene(screen.get());
    ASSERT_TRUE(pumpUntil([&] { return screen->getDocks().size() == 3; }));
    pump(5);
    std::set<bool> kinds;
    for (auto& node : screen->getDocks()) {
        auto* dock = dynamic_cast<PlayerDockController*>(node.get());
        ASSERT_NE(dock, nullptr);
        const bool bot = game->isBot(*dock->getPlayer());
        kinds.insert(bot);
        auto* button = dynamic_cast<GXControlButton*>(dock->getAvatarPortrait());
        ASSERT_NE(button, nullptr);
        GXScale9Sprite* shown = button->getBackgroundSpriteForState(GXControlState::Normal);
        ASSERT_TRUE(shown && shown->getBatchNode());
        EXPECT_EQ(shown->getBatchNode()->getTexture(), (bot ? avatars->bot : avatars->human)->getTexture())
            << dock->getPlayer()->name();
        // The whole picture fits the button.
        EXPECT_EQ(shown->getContentSize().width, button->getContentSize().width) << dock->getPlayer()->name();
    }
    EXPECT_EQ(kinds.size(), 2u) << "the game has both kinds of seat";
    gx::extension::AvatarManager::setInstance(nullptr);
}

TEST_F(PlayerDockTest, DocksShowTheirPlayersCombosAndHand)
{
    startGame();
    auto* large = show(LargePlayerDockController::create(false), 0, GXPoint(20, 20));
    auto* small = show(SmallPlayerDockController::create(), 1, GXPoint(600, 500));
    auto* stacked = show(StackedPlayerController::create(false), 2, GXPoint(760, 200));
    pump(5);
    for (PlayerDockController* dock : std::initializer_list<PlayerDockController*>{large, small, stacked}) {
        kvdm::Player* player = dock->getPlayer();
        EXPECT_EQ(dock->getComboLayers().size(), player->liveCombos().size());
        size_t types = 0;
        player->handTokens().anyTypeGroup([&](const std::string& type, const auto&) {
            ++types;
            EXPECT_NE(dock->getHandLayer(type), nullptr) << type;
            return false;
        });
        EXPECT_EQ(dock->getHandLayerCount(), types);
        EXPECT_EQ(std::string(dynamic_cast<GXLabelProtocol*>(dock->getPlayerNameLabel())->getString()), player->name());
    }
    ASSERT_FALSE(large->getComboLayers().empty());
    EXPECT_EQ(large->getComboLayers().back()->getParent(), large->getSelectedCombosContainer());
    EXPECT_FALSE(small->isExpanded()) << "the drawer starts closed";

    // Seat 0's hand shows on screen.
    const std::string shot = screenshot();
    TokenGroupLayer* first = nullptr;
    game->getGameState().player(0)->handTokens().anyTypeGroup([&](const std::string& type, const auto&) {
        first = large->getHandLayer(type);
        return true;
    });
    if (first) {
        const GXPoint at = first->getWorldPosition();
        const auto colour = rgbOf(probe(shot, at.x, at.y));
        const auto background = rgbOf(probe(shot, 3, 3));
        EXPECT_NE(colour, background) << "a token is drawn in the hand";
    }
}

} // namespace

// The score button shows the local player's coins as the game has them, turns the coin back after a
// moment, and shows the coins anew on the next tap.
TEST_F(PlayerDockTest, TheLocalPlayersCoinShowsTheCoinsOfTheGameOnEveryTap)
{
    startGame();
    kvdm::GameState& state = game->getGameState();
    ASSERT_TRUE(game->isLocalPlayer(*state.player(0)));
    std::smatch saved;
    const std::string seat0 = testsupport::playerBlock(decodedSave(), 0);
    ASSERT_TRUE(std::regex_search(seat0, saved, std::regex("coins_count: ([0-9]+)"))) << seat0;

    auto* board = dynamic_cast<BoardGameScreen*>(screen.get());
    ASSERT_NE(board, nullptr);
    PlayerDockController* dock = board->getPlayerDockController(*state.player(0));
    ASSERT_NE(dock, nullptr);
    auto* score = dynamic_cast<GXControl*>(dock->getScoreButton());
    ASSERT_NE(score, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return score->isEnabled() && score->isVisible(); }));
    auto reveal = [&]() -> int {
        score->sendActions(GXControlEvent::TouchUpInside);
        auto* coin = dynamic_cast<CoinLayer*>(dock->getCoinReveal());
        return coin ? coin->getValue() : -1;
    };
    EXPECT_EQ(std::to_string(reveal()), saved[1].str());
    EXPECT_FALSE(score->isVisible()) << "the coin takes the button's place";
    ASSERT_TRUE(pumpUntil([&] { return !dock->getCoinReveal() && score->isVisible(); }))
        << "the coin never turned back into the score button";
    // The coins change (a scoring): the next tap shows the new count.
    state.player(0)->setCoins(state.player(0)->getCoins() + 7);
    EXPECT_EQ(reveal(), std::stoi(saved[1].str()) + 7);
}

// The local player's race goes into decline: every stack of it on the board shows the grey declined chip,
// also where the stack keeps the same tokens (seat 0 conquers two regions first).
// After the end of the person's turn (its scoring included), the coin shows what
// the saved game, decoded by protoc, says the person has.
TEST_F(PlayerDockTest, AfterTheTurnsScoringTheCoinShowsTheSavedGamesCoins)
{
    startGame();
    kvdm::GameState& state = game->getGameState();
    kvdm::Player* person = state.player(0);
    auto* board = dynamic_cast<BoardGameScreen*>(screen.get());
    ASSERT_NE(board, nullptr);
    PlayerDockController* dock = board->getPlayerDockController(*person);
    ASSERT_NE(dock, nullptr);
    auto* score = dynamic_cast<GXControl*>(dock->getScoreButton());
    ASSERT_NE(score, nullptr);
    // Finish each phase of the turn until the turn has passed and been scored.
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (game->isReadyForAction() && game->isLocalPlayerTurn() && game->currentPlayer() == person &&
                game->canFinishCurrentState() && game->queuedEventCount() == 0)
                game->finishCurrentState();
            return game->currentPlayer() != person && game->queuedEventCount() == 0;
        },
        std::chrono::seconds(60)));
    pump(30);
    std::smatch saved;
    const std::string seat0 = testsupport::playerBlock(decodedSave(), 0);
    ASSERT_TRUE(std::regex_search(seat0, saved, std::regex("coins_count: ([0-9]+)"))) << seat0;
    // Every seat is a person here: the docks have turned to the next one, the person's coin is in its own dock.
    dock = board->getPlayerDockController(*person);
    ASSERT_NE(dock, nullptr);
    score = dynamic_cast<GXControl*>(dock->getScoreButton());
    ASSERT_NE(score, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return score->isEnabled() && score->isVisible(); }));
    score->sendActions(GXControlEvent::TouchUpInside);
    auto* coin = dynamic_cast<CoinLayer*>(dock->getCoinReveal());
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(std::to_string(coin->getValue()), saved[1].str());
}

TEST_F(PlayerDockTest, TheLocalPlayersDeclinedRaceTurnsGreyOnTheBoard)
{
    startGame();
    kvdm::GameState& state = game->getGameState();
    GameMap* map = screen->getMap();
    ASSERT_NE(map, nullptr);
    // Seat 0 conquers two regions with its hand, ends its turn and waits for the next one.
    auto settle = [&] {
        return pumpUntil([&] {
            return game->queuedEventCount() == 0 && !screen->getAnimationQueue()->getCurrentAnimation() &&
                   game->isReadyForAction();
        });
    };
    ASSERT_TRUE(settle());
    for (int conquered = 0; conquered < 2;) {
        const kvdm::Token* token = state.player(0)->handTokens().empty() ? nullptr : state.player(0)->handTokens()[0];
        ASSERT_NE(token, nullptr);
        const kvdm::Region* target = nullptr;
        for (const kvdm::Region* region : state.board().regions())
            if (!target && game->canAttackRegion(token, region, nullptr))
                target = region;
        if (!target)
            break;
        game->attackRegion(token, target, nullptr);
        ASSERT_TRUE(settle());
        conquered += state.regionTokens(target).empty() ? 0 : 1;
    }
    kvdm::RacePowerCombo* active = state.player(0)->liveComboNotInDecline();
    ASSERT_NE(active, nullptr);
    // The stacks of seat 0's active race, by their type name.
    auto stacksOfTheRace = [&] {
        std::vector<TokenGroupLayer*> found;
        for (const kvdm::Region* region : state.board().regions())
            if (TokenGroupLayerMap* layers = map->getRegionLayers(region))
                layers->any([&](TokenGroupLayer* layer) {
                    const kvdm::Token* token = layer->getFirstToken();
                    if (token && token->isRaceToken() && token->getCombo(state) == active)
                        found.push_back(layer);
                    return false;
                });
        return found;
    };
    auto texture = [](const std::string& name) { return GXTextureCache::sharedTextureCache()->addImage(name.c_str()); };
    const std::vector<TokenGroupLayer*> before = stacksOfTheRace();
    ASSERT_FALSE(before.empty()) << "seat 0 holds no region";
    const std::string type = before.front()->getTypeName();
    ASSERT_NE(texture(type + ".png"), texture(type + "InDecline.png"));
    for (TokenGroupLayer* layer : before)
        ASSERT_EQ(layer->getTopPicture()->getTexture(), texture(type + ".png"));

    // The race goes into decline as the rules put it there; the screen shows the regions anew, as it does
    // on "WentIntoDecline". The stacks keep their tokens.
    state.player(0)->moveComboToDecline(active);
    ASSERT_TRUE(active->isInDecline());
    screen->refreshRegion(-1);
    const std::vector<TokenGroupLayer*> after = stacksOfTheRace();
    ASSERT_FALSE(after.empty()) << "a declined race keeps its regions";
    for (TokenGroupLayer* layer : after)
        EXPECT_EQ(layer->getTopPicture()->getTexture(), texture(type + "InDecline.png"))
            << "a stack of " << layer->count() << " kept the race's colour";
}
