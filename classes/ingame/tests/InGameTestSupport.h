#pragma once
// Shared by the in-game interface's drawing tests: the screen framework's
// window fixture with a running scene (its window resized on request) (and one with the map's keyboard and
// pointer set up as the program has them), a game shown on its standard
// screen once that screen takes input, a game's save as protoc decodes it, a
// screenshot of the test window read back through ImageMagick (with the
// contrast of the text drawn in a box of it), and a player panel that shows
// its bubbles over the scene beside a stand-in avatar.
#include "GroundfloorTestSupport.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/screens/StandardGameScreen.h"
#include "kvingame/docks/PlayerController.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"

#include "kvapp/GXWebView.h"
#include "kvapp/ProgramNodeLoaders.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/GXScreen.h"
#include "groundfloor/ScreenFocusController.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXUserDefault.h"

#include <VRN/NotificationCenter.h>

#include "testsupport/Processes.h"
#include "testsupport/Screenshots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>

namespace ingametest {

// The words of the refusal tip the board shows now, empty when none.
inline std::string refusalShown(kvapp::GameMap& map)
{
    gx::GXArray* children = map.getParent() ? map.getParent()->getChildren() : nullptr;
    if (children)
        for (gx::GXObject* child : *children)
            if (auto* tip = static_cast<gx::GXNode*>(child); tip->getAssignedName() == "dropRefusal")
                for (gx::GXObject* part : *tip->getChildren())
                    if (auto* label = dynamic_cast<gx::GXLabelTTF*>(part))
                        return label->getString();
    return {};
}

// Shown on screen: it and all its ancestors are visible.
inline bool isShown(gx::GXNode* node)
{
    for (; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

class SceneTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        gftest::WindowFrameworkTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program registers these at launch; the combo details' pages use them.
        kvapp::registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        view->show();
        pump(3);
    }
    void TearDown() override
    {
        gx::GXStringPool::flushSharedInstance();
        gftest::WindowFrameworkTest::TearDown();
    }

    // The test window resized by xdotool, once the director has taken the size.
    void resize(int width, int height)
    {
        xdotool("windowsize %1 " + std::to_string(width) + " " + std::to_string(height));
        ASSERT_TRUE(pumpUntil([&] {
            const gx::GXSize size = director->getWinSize();
            return int(size.width) == width && int(size.height) == height;
        })) << "the window did not become "
            << width << "x" << height;
    }

    // kvplay's 3-player game (seed 7) saved at the start of seat 0's second
    // turn, shown on the screen the factory makes for it once seat 0 may act,
    // the hand-over box asked to close (Return). The save stays at savePath.
    void showKvplayTurnTwo(std::shared_ptr<kvdm::Game>& game, kvapp::GameScreen::ScreenPtr& shown,
                           std::string& savePath)
    {
        savePath = root + "/turn2.pbbin";
        std::string out;
        ASSERT_EQ(testsupport::runCommand(std::string(KV_KVPLAY) + " --players 3 --seed 7 --quiet --save " + savePath +
                                              " --save-at-turn 2 --stop-after-save 2>&1",
                                          &out),
                  0)
            << out;
        game = kvdm::Game::loadFromFile(savePath);
        ASSERT_TRUE(game && game->hasEngine());
        auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
        shown = kvapp::GameScreen::ScreenPtr(dynamic_cast<kvapp::GameScreen*>(made.get()));
        ASSERT_TRUE(shown);
        director->replaceScene(shown.get());
        ASSERT_TRUE(pumpUntil([&] {
            return game->queuedEventCount() == 0 && game->isReadyForAction() &&
                   game->getGameState().currentPlayer() == game->getGameState().player(0);
        }));
        pump(10);
        if (shown->getAnimationQueue()->getCurrentAnimation())
            xdotool("key --window %1 Return");
    }

    // The game on the standard screen the factory makes for it (display mode
    // 2), kept in `screen`, once the screen has shown the current player, its
    // entrance has run, the rules are answered and a hand-over box of a game
    // on one device has had its OK (Return); null when it is no standard screen.
    kvapp::StandardGameScreen* showOnStandardScreen(const std::shared_ptr<kvdm::Game>& game,
                                                    gx::GXObjectPtr<kvapp::GameScreen>& screen)
    {
        gx::GXUserDefault::sharedUserDefault()->setIntegerForKey("displayMode", 2);
        auto made = kvapp::GameScreenFlow::createForGame(game, std::make_shared<kvapp::GameModeData>(0));
        EXPECT_TRUE(made) << kvapp::StandardGameScreen::lastError();
        screen = gx::GXObjectPtr<kvapp::GameScreen>(dynamic_cast<kvapp::GameScreen*>(made.get()));
        auto* standard = dynamic_cast<kvapp::StandardGameScreen*>(screen.get());
        if (!standard)
            return nullptr;
        int shownPlayer = 0;
        bool entered = false;
        auto& center = VRN::NotificationCenter::getInstance();
        center.addObserver(this, kvapp::GameScreen::kCurrentPlayerChanged,
                           [&](void*, const VRN::Notification&) { ++shownPlayer; });
        // The end of the entrance puts the keyboard focus back on the screen's first control.
        center.addObserver(this, gx::extension::constants::EnterAnimationFinished,
                           [&](void*, const VRN::Notification& n) {
                               entered = entered || n.getSender() == static_cast<gx::GXScreen*>(standard);
                           });
        director->replaceScene(standard);
        EXPECT_TRUE(pumpUntil([&] { return standard->getMap() && standard->getMap()->isRunning(); }));
        EXPECT_TRUE(pumpUntil([&] { return shownPlayer > 0 && entered; }));
        center.removeObserver(this);
        EXPECT_TRUE(pumpUntil([&] { return game->queuedEventCount() == 0 && game->isReadyForAction(); }));
        EXPECT_TRUE(waitForThePerson(*standard));
        pump(5);
        return standard;
    }

    // Once the rules have answered: a game on one device first hands the device
    // over (its box's OK, Return); then until the screen waits for the person.
    bool waitForThePerson(kvapp::GameScreen& shown)
    {
        pump(10);
        if (shown.getAnimationQueue()->getCurrentAnimation())
            xdotool("key --window %1 Return");
        return pumpUntil(
            [&] { return !shown.getAnimationQueue()->getCurrentAnimation() && shown.isUserInteractionEnabled(); });
    }

    // The game saved in the test's folder under the name, as protoc decodes it.
    std::string decodedSave(kvdm::Game& game, const std::string& name)
    {
        const std::string path = root + "/" + name + ".pbbin";
        game.saveToFile(path);
        std::string out;
        testsupport::runCommand(
            std::string(KV_PROTOC) + " --decode=pb.Game -I " + KV_PROTO_DIR + " gameObjects.proto < " + path, &out);
        return out;
    }

    // A screenshot of the window; probe() answers ImageMagick's "srgb(r,g,b)".
    std::string screenshot()
    {
        pump(5);
        const std::string shot = root + "/shot-" + std::to_string(++shots) + ".png";
        std::string out;
        testsupport::runCommand("DISPLAY=" + gftest::xserver().display() + " timeout 30 " + testsupport::kImport +
                                    " -window \"$(xdotool search --name '" + title + "' | head -1)\" " + shot + " 2>&1",
                                &out);
        // KV_TEST_SHOT_DIR keeps the screenshots for a look (a parameterised test's name has a slash).
        if (const char* keep = std::getenv("KV_TEST_SHOT_DIR")) {
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(name.begin(), name.end(), '/', '-');
            testsupport::runCommand(std::string("cp ") + shot + " " + keep + "/" + name + "-" + std::to_string(shots) +
                                    ".png");
        }
        return shot;
    }
    // The pixel at a point of the scene (origin bottom left, design size 1024 x 768).
    static std::string probe(const std::string& shot, float x, float y)
    {
        std::string colour;
        testsupport::runCommand("convert " + shot + " -format '%[pixel:p{" + std::to_string(int(x)) + "," +
                                    std::to_string(int(768 - y)) + "}]' info:",
                                &colour);
        return colour;
    }
    // r, g, b of an "srgb(r,g,b)" answer; -1s when it is not one.
    static std::array<int, 3> rgbOf(const std::string& colour)
    {
        std::array<int, 3> c{-1, -1, -1};
        std::sscanf(colour.c_str(), "srgb(%d,%d,%d)", &c[0], &c[1], &c[2]);
        return c;
    }

    // The contrast (1 to 21, as the readability guidelines measure it) of the
    // text drawn in a box of a screenshot (window pixels, origin top left)
    // against its background: the box's commonest colour is the background,
    // its pixel of the most contrast with that the text; 0 when the box is empty.
    static double textContrast(const std::string& shot, int x, int y, int w, int h)
    {
        if (w <= 0 || h <= 0)
            return 0;
        std::string pixels;
        testsupport::runCommand("convert " + shot + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                                    std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:-",
                                &pixels);
        const std::regex entry(": \\(([0-9]+),([0-9]+),([0-9]+)");
        std::map<std::array<int, 3>, int> counts;
        for (std::sregex_iterator it(pixels.begin(), pixels.end(), entry), end; it != end; ++it)
            ++counts[{std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])}];
        if (counts.empty())
            return 0;
        const auto luminance = [](const std::array<int, 3>& c) {
            double sum = 0;
            const double weights[] = {0.2126, 0.7152, 0.0722};
            for (int i = 0; i < 3; ++i) {
                const double s = c[size_t(i)] / 255.0;
                sum += weights[i] * (s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
            }
            return sum;
        };
        const auto background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first;
        const double lb = luminance(background);
        double best = 1;
        for (const auto& [colour, n] : counts) {
            const double l = luminance(colour);
            best = std::max(best, (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05));
        }
        return best;
    }

    gx::GXScene* scene = nullptr;
    int shots = 0;
};

// The scene with the keyboard's focus navigation installed and the token
// stacks in the desktop pointer's mode, as the program runs the map.
class MapInputSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        gx::extension::installFocusNavigation();
        SceneTest::SetUp();
        kvapp::TokenGroupLayer::setDesktopPointerMode(true);
    }
    void TearDown() override
    {
        kvapp::TokenGroupLayer::setDesktopPointerMode(false);
        SceneTest::TearDown();
        gx::extension::uninstallFocusNavigation();
    }
};

// A scene for a game screen read in English; the screen lets go of its game
// before the scene goes.
class EnglishScreenSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        gx::GXStringPool::sharedInstance()->loadFromFile(std::string(KV_GENERATED_RESOURCES_DIR) +
                                                         "/en.lproj/localizedStrings.xml");
    }
    void TearDown() override
    {
        if (screen)
            screen->setGame(nullptr);
        screen = nullptr;
        SceneTest::TearDown();
    }

    gx::GXObjectPtr<kvapp::GameScreen> screen;
};

// The map input scene with a game on a game screen; the screen lets go of
// the game, and the test stops observing, before the scene goes.
class GameOnMapSceneTest : public MapInputSceneTest {
protected:
    void TearDown() override
    {
        VRN::NotificationCenter::getInstance().removeObserver(this);
        if (screen)
            screen->setGame(nullptr);
        screen = nullptr;
        MapInputSceneTest::TearDown();
    }

    std::shared_ptr<kvdm::Game> game;
    gx::GXObjectPtr<kvapp::GameScreen> screen;
};

// A player panel whose bubbles point at a square standing for its avatar.
class BubblePanel : public kvapp::PlayerController {
public:
    static gx::GXObjectPtr<BubblePanel> create(gx::GXNode* parent, const gx::GXPoint& avatarAt,
                                               const std::string& bubbleLayout)
    {
        auto panel = gx::GXObjectPtr<BubblePanel>::adopt(new BubblePanel());
        panel->_parent = parent;
        panel->_layout = bubbleLayout;
        panel->avatar = gx::GXNode::create();
        panel->avatar->setContentSize(gx::GXSize(64, 64));
        panel->avatar->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        panel->avatar->setPosition(avatarAt);
        parent->addChild(panel->avatar);
        return panel;
    }
    gx::GXNode* avatar = nullptr;

protected:
    void showChatBubble(const std::string& text, int emoticon) override
    {
        setChatBubble(kvapp::ChatBubbleController::create(_layout, _parent, avatar, text, emoticon));
    }

private:
    gx::GXNode* _parent = nullptr;
    std::string _layout;
};

} // namespace ingametest
