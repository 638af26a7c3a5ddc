// The combo picture: which picture stands left, the 27-point overlap, the
// decline look, a missing picture, the gesture callback and the pixels.
#include "InGameTestSupport.h"

#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvdm/RacePowerCombo.h"

#include "gx/GXFileUtils.h"
#include "gx/GXSprite.h"
#include "gx/GXTouchDispatcher.h"

#include "testsupport/LogCapture.h"
#include "testsupport/RulesFixture.h"

#include <filesystem>

using namespace gx;
using kvapp::RacePowerComboLayer;

namespace {

// Each test takes a combo from a rules fixture's give, builds the layer from it and checks the
// race and power sprites against the layer's own size. The drawing tests add the layer to the
// scene and probe a screenshot, while the gesture test calls the touch handlers directly. Combos
// come from the fixture as raw pointers, so the fixture has to outlive the layer's use of them.
class RacePowerComboLayerTest : public ingametest::SceneTest {
protected:
    kvtest::Fixture rules{3};
};

struct OrderCase {
    const char* powerThenRace; // nullptr: the key is missing
    bool decline;
    bool powerLeft;
};

TEST_F(RacePowerComboLayerTest, PicturesStandInTheLanguagesOrderAndSwapInDecline)
{
    // Only "1" puts the power left; a missing key, "0" and "x" all leave the race there. Decline
    // swaps whichever order was chosen, so "1" in decline has the race left and "0" in decline the
    // power.
    const OrderCase cases[] = {{nullptr, false, false}, {"0", false, false}, {"1", false, true},
                               {"1", true, false},      {"0", true, true},   {"x", false, false}};
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(std::string(c.powerThenRace ? c.powerThenRace : "none") + (c.decline ? " decline" : ""));
        // The string pool is shared, so a key set by one case would still be there in the next,
        // and the first case needs it missing.
        GXStringPool::flushSharedInstance();
        if (c.powerThenRace)
            GXStringPool::sharedInstance()->setStringForKey("ComboDisplayIsPowerThenRace", c.powerThenRace);
        // Declining changes the combo itself, so every case starts from a new one.
        kvtest::Fixture fresh(3);
        kvdm::RacePowerCombo* combo = fresh.give(0, "Amazon", "Alchemist");
        ASSERT_NE(combo, nullptr);
        // The state is set before the layer is made, because here the look must be right from
        // create, without a refresh.
        if (c.decline)
            combo->setDeclining();
        auto layer = RacePowerComboLayer::create(combo);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->isInDecline(), c.decline);
        GXSprite* race = layer->getRaceSprite();
        GXSprite* power = layer->getPowerSprite();
        ASSERT_TRUE(race && power);
        GXSprite* left = c.powerLeft ? power : race;
        GXSprite* right = c.powerLeft ? race : power;
        EXPECT_FLOAT_EQ(left->getPosition().x, 0);
        // The right picture starts 27 points before the left one ends. With pictures 200 and 150
        // wide it stands at 173, and the layer is 323 wide.
        EXPECT_FLOAT_EQ(right->getPosition().x, left->getContentSize().width - 27);
        EXPECT_FLOAT_EQ(layer->getContentSize().width,
                        left->getContentSize().width - 27 + right->getContentSize().width);
        EXPECT_FLOAT_EQ(layer->getContentSize().height,
                        std::max(left->getContentSize().height, right->getContentSize().height));
    }
}

TEST_F(RacePowerComboLayerTest, DeclineRefreshRebuildsOnlyWhenTheStateChanged)
{
    kvdm::RacePowerCombo* combo = rules.give(0, "Dwarf", "Flying");
    auto layer = RacePowerComboLayer::create(combo);
    ASSERT_TRUE(layer);
    // The sprite's address serves as the sign of a rebuild: the same pointer means the pictures
    // were kept.
    GXSprite* before = layer->getRaceSprite();
    layer->refreshDeclineLook();
    EXPECT_EQ(layer->getRaceSprite(), before) << "no state change, no rebuild";
    combo->setDeclining();
    layer->refreshDeclineLook();
    EXPECT_TRUE(layer->isInDecline());
    EXPECT_NE(layer->getRaceSprite(), before);
    GXSprite* declined = layer->getRaceSprite();
    layer->refreshDeclineLook();
    EXPECT_EQ(layer->getRaceSprite(), declined);
    EXPECT_EQ(RacePowerComboLayer::getComponentImagePath(*combo->race(), true),
              GXFileUtils::sharedFileUtils()->fullPathForFilename("kvdm_DwarfRaceInDecline.png"));
}

TEST_F(RacePowerComboLayerTest, AComboDeclinedForGoodHasNoPicture)
{
    kvdm::RacePowerCombo* combo = rules.give(0, "Elf", "Forest");
    // Unlike setDeclining, which leaves a combo that can still be drawn, decline() makes create
    // return an empty pointer, so callers must check the result.
    combo->decline();
    EXPECT_FALSE(RacePowerComboLayer::create(combo));
}

TEST_F(RacePowerComboLayerTest, AMissingPictureDrawsTheOtherAndIsLoggedOnce)
{
    // Only the power's picture and the shadows can be found.
    const std::string only = root + "/pictures";
    std::filesystem::create_directories(only);
    const std::string generated = std::string(KV_GENERATED_RESOURCES_DIR) + "/";
    for (const char* name : {"kvdm_CommandoPower.png", "kvdm_ShadowRace-left.png", "kvdm_ShadowPowerRight.png"})
        std::filesystem::copy_file(generated + name, only + "/" + name);
    // This replaces the search paths, so the race's picture cannot be found in the generated
    // resources either.
    GXFileUtils::sharedFileUtils()->setSearchPaths({only + "/"});
    kvdm::RacePowerCombo* combo = rules.give(0, "Giant", "Commando");

    // The capture has to start before the first create, which is where the line is logged. Two
    // layers are built to show that the message comes once for the picture, not once for each
    // layer.
    testsupport::LogCapture logs;
    auto layer = RacePowerComboLayer::create(combo);
    auto again = RacePowerComboLayer::create(combo);
    ASSERT_TRUE(layer && again);
    EXPECT_EQ(layer->getRaceSprite(), nullptr);
    ASSERT_NE(layer->getPowerSprite(), nullptr);
    // With no race picture, the power moves to the left edge and the layer is exactly as wide as
    // it, with no overlap taken off.
    EXPECT_FLOAT_EQ(layer->getPowerSprite()->getPosition().x, 0);
    EXPECT_EQ(layer->getContentSize().width, layer->getPowerSprite()->getContentSize().width);
    EXPECT_EQ(logs.count("RacePowerComboLayer - no picture kvdm_GiantRace.png"), 1);

    scene->addChild(layer.get());
    layer->setPosition(GXPoint(400, 300));
    const std::string shot = screenshot();
    // The layer's position is its lower left corner here, so half its size is added to reach the
    // middle.
    const auto centre =
        rgbOf(probe(shot, 400 + layer->getContentSize().width / 2, 300 + layer->getContentSize().height / 2));
    EXPECT_NE(centre, (std::array<int, 3>{0, 0, 0})) << "the power picture is drawn";
}

TEST_F(RacePowerComboLayerTest, ThePicturesAreDrawnSideBySide)
{
    kvdm::RacePowerCombo* combo = rules.give(1, "Orc", "Heroic");
    auto layer = RacePowerComboLayer::create(combo);
    ASSERT_TRUE(layer);
    scene->addChild(layer.get());
    layer->setPosition(GXPoint(200, 200));
    const std::string shot = screenshot();
    const GXSize size = layer->getContentSize();
    // One probe falls in each half: for a layer 300 wide they are at x 260 and 440. The point at
    // (100, 100) lies left of and below the layer and gives the background to compare with.
    const auto left = rgbOf(probe(shot, 200 + size.width * 0.2f, 200 + size.height / 2));
    const auto right = rgbOf(probe(shot, 200 + size.width * 0.8f, 200 + size.height / 2));
    const auto outside = rgbOf(probe(shot, 100, 100));
    EXPECT_NE(left, outside);
    EXPECT_NE(right, outside);
}

// Presses the layer's centre for the given time, released inside or not.
void press(RacePowerComboLayer& layer, const std::function<void(int)>& pump, float seconds, bool inside)
{
    GXTouch touch;
    const GXRect box = layer.boundingBox();
    // The bounding box is in the parent's coordinates, so the conversion goes through the parent,
    // and the layer must already have one. convertToUI then turns the world point into the view
    // coordinates a touch carries.
    const GXPoint world = layer.getParent()->convertToWorldSpace(GXPoint(box.getMidX(), box.getMidY()));
    const GXPoint inView = GXDirector::sharedDirector()->convertToUI(world);
    touch.setTouchInfo(1, inView.x, inView.y);
    ASSERT_TRUE(layer.gxTouchBegan(&touch, nullptr));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    // Frames keep running while the touch is down, so a hold can be noticed before the release.
    // With 0 seconds the loop does not run at all and the press stays a tap.
    while (std::chrono::steady_clock::now() < end)
        pump(1);
    // The touch jumps to the view's corner without a gxTouchMoved, so the layer learns of it only
    // from the position at the end.
    if (!inside)
        touch.setTouchInfo(1, 1, 1);
    layer.gxTouchEnded(&touch, nullptr);
}

TEST_F(RacePowerComboLayerTest, GesturesReachTheOwnerAsTapHoldAndRelease)
{
    kvdm::RacePowerCombo* combo = rules.give(0, "Human", "Diplomat");
    auto layer = RacePowerComboLayer::create(combo);
    ASSERT_TRUE(layer);
    scene->addChild(layer.get());
    layer->setPosition(GXPoint(300, 300));
    pump(2);
    std::vector<std::pair<bool, bool>> calls;
    // The callback's first flag tells a hold from a tap, the second whether the finger is still
    // down.
    layer->setTapCallback([&](RacePowerComboLayer*, bool held, bool pressed) { calls.push_back({held, pressed}); });
    auto pumper = [this](int n) { pump(n); };

    press(*layer, pumper, 0.0f, true);
    EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{false, false}}));
    calls.clear();
    press(*layer, pumper, 0.6f, true);
    // A hold of 600 ms calls twice, once when it is recognised and once on release inside.
    EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}}));
    calls.clear();
    press(*layer, pumper, 0.6f, false);
    // Released outside, the hold gets no second call, so an owner cannot count on {true, false} to
    // follow each {true, true}.
    EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{true, true}}));
}

} // namespace
