// The final scoring's columns on a real director: heap height against the
// best score, the cut of the coin rain, skipping, a player who left, the
// banners' contents, and one completion once every banner has landed.
#include "kvingame/endofgame/EndOfGameScreenLayout.h"

#include "GroundfloorTestSupport.h"
#include "LayoutBindingsCheck.h"

#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Player.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureCache.h"
#include "gxmanagers/AvatarManager.h"
#include "testsupport/Screenshots.h"

#include <VRN/PlayerColor.h>

namespace {

using kvapp::EndOfGameScreenFallingBanner;
using kvapp::EndOfGameScreenLayout;
using kvapp::EndOfGameScreenPlayerAnimController;

// Checks the scoring columns from two sides: static functions that turn a score ratio or step into
// a picture and a cut time, and whole layouts played on a live director. The fixture's play builds
// a layout for an outcome, puts it in the running scene and counts its completion callbacks; tests
// wait for that count, then inspect the heaps and banners left on screen. Outcomes point at the
// fixture's own players, and colours are found through the seat, so the order of seats and colours
// matters throughout.
TEST(EndOfGameColumnTest, HeapPictureAndCutTimeFollowTheScore)
{
    // The names run in threes: step n from 1 to 15 gives 5 - (n - 1) / 3, then (n - 1) % 3 + 1.
    // For 14 that is 5 - 4 = 1 and 1 + 1 = 2, hence step_1-2. Step 0, no coins, has the picture
    // 6-3.
    const std::pair<unsigned, const char*> heaps[] = {
        {0, "coin-step_6-3.png"}, {1, "coin-step_5-1.png"},  {2, "coin-step_5-2.png"}, {3, "coin-step_5-3.png"},
        {7, "coin-step_3-1.png"}, {14, "coin-step_1-2.png"}, {15, "coin-step_1-3.png"}};
    for (const auto& [n, name] : heaps)
        EXPECT_EQ(EndOfGameScreenPlayerAnimController::heapFrameName(n), name) << n;

    // The expected times fit a 3 s rain of 15 steps of 0.2 s, cut 1/30 s early: ratio 0.5 gives 7
    // steps, 1.4 s, and 0.99 gives 14 steps, 2.8 s. Small ratios are held at 1 s. A ratio of 1 or
    // more gives -1, no cut.
    const float third = 1.0f / 30.0f;
    const std::pair<float, float> cuts[] = {{1.0f, -1.0f},         {1.5f, -1.0f},        {0.0f, 1.0f - third},
                                            {0.05f, 1.0f - third}, {0.5f, 1.4f - third}, {0.99f, 2.8f - third}};
    for (const auto& [ratio, at] : cuts)
        EXPECT_NEAR(EndOfGameScreenPlayerAnimController::stopTime(ratio, 3.0f), at, 1e-4) << ratio;
}

// Holds the four players that the outcomes point to, the running scene and the layout under test.
// The players are members so that they outlive what a test builds from them.
class EndOfGameLayoutTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        // The colours are added in seat order, because avatars() uses the seat as the index: seat
        // 0 is Green, seat 1 Red.
        auto colours = std::make_unique<VRN::PlayerColors>("test");
        for (const char* name : {"Green", "Red", "Yellow", "Blue", "Purple"})
            colours->addColor(std::make_unique<VRN::PlayerColor>(name));
        VRN::PlayerColors::setInstance(std::move(colours));
        scene = gx::GXScene::create();
        director->runWithScene(scene);
        // The window is shown only when a screenshot path is given in the environment; the checks
        // themselves do not need it.
        if (getenv("KV_ENDOFGAME_SHOT"))
            view->show();
        pump(2);
        const char* names[] = {"Ann", "Bob", "Cyd", "Dee"};
        for (int i = 0; i < 4; ++i) {
            players[i].setName(names[i]);
            players[i].setSeat(i);
        }
    }
    void TearDown() override
    {
        // The layout is let go while the director and window still exist; the base TearDown comes
        // after.
        layout = nullptr;
        WindowFrameworkTest::TearDown();
    }
    // Pair i holds the score of players[i] and whether that player left, so at most four pairs
    // fit. The outcome ranks its results: results()[i] is player i only if the scores were given
    // in descending order.
    std::shared_ptr<const kvdm::EndOfGameOutcome> outcomeOf(const std::vector<std::pair<int, bool>>& scores)
    {
        std::vector<std::unique_ptr<kvdm::PlayerOutcome>> results;
        for (std::size_t i = 0; i < scores.size(); ++i)
            results.push_back(kvdm::PlayerOutcome::make(&players[i], scores[i].first, 0, scores[i].second));
        return kvdm::EndOfGameOutcome::create(std::move(results));
    }
    EndOfGameScreenLayout::AvatarLookup avatars()
    {
        return [](const kvdm::Player& player) {
            return gx::extension::AvatarProfile::create(
                0, VRN::PlayerColors::getInstance()->getColorAt(unsigned(player.seat())), true, "");
        };
    }
    // The root takes the scene's size and joins the running scene before play starts, so that
    // positions are worked out at full size and the animations get frames.
    void play(const std::shared_ptr<const kvdm::EndOfGameOutcome>& outcome)
    {
        layout = EndOfGameScreenLayout::create(int(outcome->results().size()));
        layout->getRootNode()->setContentSize(scene->getContentSize());
        scene->addChild(layout->getRootNode());
        layout->play(nullptr, outcome, avatars(), [this](EndOfGameScreenLayout*, bool) { ++completions; });
    }
    static gx::GXTexture2D* image(const std::string& name)
    {
        return gx::GXTextureCache::sharedTextureCache()->addImage(name.c_str());
    }
    static std::string text(gx::GXNode* node)
    {
        auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
        return label ? label->getString() : "<none>";
    }
    // Index 1 is the still picture, 4 the name and 5 the score. The casts are static, so the index
    // must exist in the banner's layout.
    gx::GXNode* member(EndOfGameScreenFallingBanner* banner, int childIndex)
    {
        // The banner's parts hang under its falling body, in layout order.
        auto* body = static_cast<gx::GXNode*>(banner->getRootNode()->getChildren()->objectAtIndex(0));
        return static_cast<gx::GXNode*>(body->getChildren()->objectAtIndex(childIndex));
    }

    gx::GXScene* scene = nullptr;
    kvdm::Player players[4];
    gx::GXObjectPtr<EndOfGameScreenLayout> layout;
    int completions = 0;
};

TEST_F(EndOfGameLayoutTest, HeapsShowTheScoresThenTheBannersLandAndTheLayoutCompletesOnce)
{
    // Given in descending order, so that column i, players[i] and colour i belong together in the
    // loop below.
    auto outcome = outcomeOf({{30, false}, {15, false}, {0, false}});
    play(outcome);
    const auto& columns = layout->getColumns();
    ASSERT_EQ(columns.size(), 3u);
    // The whole rain and the falling banners play out here, hence the long limit.
    ASSERT_TRUE(pumpUntil([&] { return completions > 0; }, std::chrono::seconds(30)));
    if (const char* shot = getenv("KV_ENDOFGAME_SHOT"))
        testsupport::runCommand("DISPLAY=" + gftest::xserver().display() + " " + testsupport::kImport +
                                " -window root " + shot);
    // Ten more frames, so that a second completion would have time to show.
    pump(10);
    EXPECT_EQ(completions, 1);

    // Steps out of 15 against the best score, rounded down: 30 of 30 gives 15, 15 of 30 gives 7.5
    // and so 7, and 0 gives 0.
    const unsigned steps[] = {15, 7, 0};
    const char* tints[] = {"145,169,23", "183,17,16", "249,180,0"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* heap = dynamic_cast<gx::GXSprite*>(columns[i]->getCoinHeap());
        ASSERT_NE(heap, nullptr);
        EXPECT_EQ(heap->getTexture(), image(EndOfGameScreenPlayerAnimController::heapFrameName(steps[i])));
        EndOfGameScreenFallingBanner* banner = columns[i]->getBanner();
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(columns[i]->hasBannerStarted());
        EXPECT_EQ(banner->getRootNode()->getParent(), layout->getRootNode());
        EXPECT_EQ(text(member(banner, 4)), players[i].name());
        auto* score = dynamic_cast<gx::GXLabelTTF*>(member(banner, 5));
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(text(score), std::to_string(outcome->results()[i]->score));
        const gx::gxColor3B c = score->getColor();
        EXPECT_EQ(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b), tints[i]);
        auto* still = dynamic_cast<gx::GXSprite*>(member(banner, 1));
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(still->getTexture(), image("End-banner-" + std::to_string(i + 1) + ".png"));
        EXPECT_TRUE(still->isVisible());
        // The banner stands on the middle of its heap's top.
        gx::GXRect heapBox = heap->boundingBox();
        // The heap and the banner hang under different parents, so both points are taken to world
        // space before they are compared.
        gx::GXPoint top = heap->getParent()->convertToWorldSpace(
            gx::GXPoint(heapBox.getMidX(), heapBox.origin.y + heapBox.size.height));
        gx::GXPoint foot =
            banner->getRootNode()->getParent()->convertToWorldSpace(banner->getRootNode()->getPosition());
        EXPECT_NEAR(foot.x, top.x, 1.0f);
        EXPECT_NEAR(foot.y, top.y, 1.0f);
    }
    EXPECT_EQ(EndOfGameScreenFallingBanner::layoutFor(*outcome->results()[0]),
              std::string("EndOfGameFallingBannerWinnerAnim"));
    EXPECT_EQ(EndOfGameScreenFallingBanner::layoutFor(*outcome->results()[1]),
              std::string("EndOfGameFallingBannerLoserAnim"));
}

TEST_F(EndOfGameLayoutTest, SkippingShowsEachHeapAtOnceAndDropsTheBanners)
{
    // Scores out of order on purpose: the columns must follow the ranking and not the seats.
    play(outcomeOf({{40, false}, {10, false}, {20, false}, {0, false}}));
    pump(3);
    // Only three frames have passed, so the rain is cut short; the heap picture and the banner's
    // start are then checked with no further frame.
    for (const auto& column : layout->getColumns())
        column->skip();
    // Against the best score of 40: 40 gives 15, 20 gives 7.5 and so 7, 10 gives 3.75 and so 3,
    // and 0 gives 0.
    const unsigned steps[] = {15, 7, 3, 0};
    for (int i = 0; i < 4; ++i) {
        auto* heap = dynamic_cast<gx::GXSprite*>(layout->getColumns()[i]->getCoinHeap());
        // The outcome ranks by score: 40, 20, 10, 0.
        EXPECT_EQ(heap->getTexture(), image(EndOfGameScreenPlayerAnimController::heapFrameName(steps[i]))) << i;
        EXPECT_TRUE(layout->getColumns()[i]->hasBannerStarted());
    }
    ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
    pump(10);
    EXPECT_EQ(completions, 1);
}

TEST_F(EndOfGameLayoutTest, APlayerWhoLeftHasAWholeUnmirroredColumnAndItsOwnBanner)
{
    auto outcome = outcomeOf({{25, false}, {0, true}});
    ASSERT_TRUE(outcome->results()[1]->hasLeft);
    play(outcome);
    const auto& columns = layout->getColumns();
    // Mirroring is a negative x scale on the column's parent, which would also turn round any text
    // in it, so the scale is read there and not on the column.
    gx::GXNode* mirrored = columns[1]->getRootNode()->getParent();
    EXPECT_GT(mirrored->getScaleX(), 0.0f);
    ASSERT_TRUE(pumpUntil([&] { return completions > 0; }));
    EXPECT_EQ(EndOfGameScreenFallingBanner::layoutFor(*outcome->results()[1]),
              std::string("EndOfGameFallingBannerPlayerLeft"));
    EXPECT_EQ(text(member(columns[1]->getBanner(), 4)), "Bob");
}

TEST_F(EndOfGameLayoutTest, LayoutsBindWhatTheClassesBind)
{
    const std::string dir = std::string(KV_GENERATED_RESOURCES_DIR) + "/";
    auto outcome = outcomeOf({{25, false}, {5, false}, {0, true}});
    // There is one layout file for each number of players from two to five, and each is compared
    // with the class's own bindings.
    for (int n = 2; n <= 5; ++n) {
        auto columns = EndOfGameScreenLayout::create(n);
        EXPECT_EQ(groundfloortest::bindingMismatches(
                      *columns, dir + "EndOfGameScreenLayout_" + std::to_string(n) + ".gxbi", GXBDUMP),
                  "")
            << n;
    }
    // Result 0 has the coin column and result 2, the player who left, the other one; both column
    // layouts are covered.
    for (int i : {0, 2}) {
        const auto& result = *outcome->results()[i];
        auto column = EndOfGameScreenPlayerAnimController::create(nullptr, result, nullptr, scene);
        EXPECT_EQ(groundfloortest::bindingMismatches(
                      *column, dir + (result.hasLeft ? "EndOfGamePlayerLeftAnim" : "EndOfGameCoinsAnim") + ".gxbi",
                      GXBDUMP, {"member fallingCoin"}),
                  "");
    }
    // These three results lead to the three banner layouts: winner, loser and player who left.
    for (int i : {0, 1, 2}) {
        const auto& result = *outcome->results()[i];
        auto banner = EndOfGameScreenFallingBanner::create(nullptr, result, nullptr);
        EXPECT_EQ(groundfloortest::bindingMismatches(
                      *banner, dir + EndOfGameScreenFallingBanner::layoutFor(result) + ".gxbi", GXBDUMP),
                  "");
    }
}

} // namespace
