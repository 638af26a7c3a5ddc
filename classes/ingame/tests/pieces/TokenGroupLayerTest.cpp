// A stack's count badge on a drawn stack: upright at the stack's lower right
// on screen however the stack is turned, and a press on it begins the
// stack's drag as a press on its tokens does; a press beside both is not
// the stack's.
#include "InGameTestSupport.h"

#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/GameBox.h"
#include "kvdm/Token.h"
#include "kvdm/Tokens.h"

#include "gx/GXDirector.h"
#include "gx/GXTouchDispatcher.h"

#include "testsupport/NewGame.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using kvapp::TokenGroupLayer;

// Lifts whatever is pressed and counts the drags it begins.
class DragCountingDelegate : public kvapp::TokenGroupLayerDelegate {
public:
    explicit DragCountingDelegate(gx::GXNode* dragNode) : _dragNode(dragNode) {}
    gx::GXNode* getDragNode() override { return _dragNode; }
    void refreshTouchState(TokenGroupLayer* layer) override { layer->setTouchEnabled(true); }
    bool tokenGroupLayerDragBegan(TokenGroupLayer*, const gx::GXPoint&) override
    {
        ++drags;
        return true;
    }
    void tokenGroupLayerDragMoved(TokenGroupLayer*, const gx::GXPoint&) override {}
    void tokenGroupLayerDragEnded(TokenGroupLayer*, const gx::GXPoint&) override {}
    void tokenGroupLayerDragCancelled(TokenGroupLayer*) override {}
    void tokenGroupLayerTapped(TokenGroupLayer*, const gx::GXPoint&) override {}
    void tokenGroupLayerHover(TokenGroupLayer*, const kvdm::Location&, int) override {}
    void tokenGroupLayerDrop(TokenGroupLayer*, const kvdm::Location&, int) override {}
    int drags = 0;

private:
    gx::GXNode* _dragNode;
};

struct BadgeCase {
    float rotation;
    bool countBeside;
};

void PrintTo(const BadgeCase& c, std::ostream* out)
{
    *out << "turned " << c.rotation << (c.countBeside ? ", count beside" : ", count on the corner");
}

class TokenGroupLayerBadgeTest : public ingametest::SceneTest, public ::testing::WithParamInterface<BadgeCase> {
protected:
    void TearDown() override
    {
        if (layer)
            layer->removeFromParentAndCleanup(true);
        layer = nullptr;
        ingametest::SceneTest::TearDown();
    }

    gx::GXPoint worldCentre(gx::GXNode* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

    gx::GXObjectPtr<gx::GXTouch> touchAt(const gx::GXPoint& world)
    {
        auto touch = gx::GXObjectPtr<gx::GXTouch>::adopt(new gx::GXTouch());
        const gx::GXPoint inView = director->convertToUI(world);
        touch->setTouchInfo(1, inView.x, inView.y);
        return touch;
    }

    // A press at the point that moves on by twice the drag threshold and lets go: whether the layer took it.
    bool pressAndMove(const gx::GXPoint& world)
    {
        auto touch = touchAt(world);
        if (!layer->gxTouchBegan(touch.get(), nullptr))
            return false;
        const gx::GXPoint moved(world.x + 16, world.y + 16);
        const gx::GXPoint inView = director->convertToUI(moved);
        touch->setTouchInfo(1, inView.x, inView.y);
        layer->gxTouchMoved(touch.get(), nullptr);
        layer->gxTouchEnded(touch.get(), nullptr);
        return true;
    }

    gx::GXObjectPtr<TokenGroupLayer> layer;
};

TEST_P(TokenGroupLayerBadgeTest, TheBadgeStandsAtTheLowerRightAndAPressOnItDragsTheStack)
{
    auto game = testsupport::newGame({0, 1}, 3);
    ASSERT_TRUE(game);
    // Three tokens of a race: a stack with its count.
    std::vector<const kvdm::Token*> three;
    game->getGameBox()->tokens().anyTypeGroup([&](const std::string&, const kvdm::Tokens::List& group) {
        if (group.size() < 3 || !group.front()->isRaceToken())
            return false;
        three.assign(group.begin(), group.begin() + 3);
        return true;
    });
    ASSERT_EQ(3u, three.size());
    DragCountingDelegate delegate(scene);
    layer = gx::GXObjectPtr<TokenGroupLayer>(TokenGroupLayer::create(game.get(), three.front()->typeName()));
    layer->setTokens(three);
    layer->setCountLabelScale(0.8f);
    layer->setCountBesideToken(GetParam().countBeside);
    layer->setRotation(GetParam().rotation);
    layer->setPosition(gx::GXPoint(512, 384));
    scene->addChild(layer.get());
    layer->setDelegate(&delegate);
    pump(2);

    gx::GXNode* badge = gftest::firstNamed(layer.get(), "tokenCount");
    ASSERT_NE(nullptr, badge);
    ASSERT_NE(nullptr, layer->getTopPicture());
    const gx::GXPoint token = worldCentre(layer->getTopPicture()), count = worldCentre(badge);
    EXPECT_GT(count.x, token.x) << "the badge stands left of the stack";
    EXPECT_LT(count.y, token.y) << "the badge stands above the stack";
    // Upright: the badge and everything above it turn by nothing in all.
    float turned = 0;
    for (gx::GXNode* n = badge; n; n = n->getParent())
        turned += n->getRotation();
    EXPECT_NEAR(0.0f, std::remainder(turned, 360.0f), 0.01f) << "the badge is turned by " << turned;

    EXPECT_TRUE(pressAndMove(token)) << "a press on the tokens is not the stack's";
    EXPECT_EQ(1, delegate.drags);
    EXPECT_TRUE(pressAndMove(count)) << "a press on the badge is not the stack's";
    EXPECT_EQ(2, delegate.drags);
    // Beside the stack, as far from the badge as the badge from the tokens, on the other side.
    const gx::GXPoint beside(count.x + 2 * (count.x - token.x), count.y + 2 * (count.y - token.y));
    EXPECT_FALSE(pressAndMove(beside)) << "a press beside the stack is the stack's";
    EXPECT_EQ(2, delegate.drags);
}

INSTANTIATE_TEST_SUITE_P(EveryTurn, TokenGroupLayerBadgeTest,
                         ::testing::Values(BadgeCase{0, false}, BadgeCase{180, false}, BadgeCase{0, true},
                                           BadgeCase{180, true}),
                         [](const ::testing::TestParamInfo<BadgeCase>& info) {
                             return std::string(info.param.rotation == 0 ? "Upright" : "Turned") +
                                    (info.param.countBeside ? "CountBeside" : "CountOnCorner");
                         });

} // namespace
