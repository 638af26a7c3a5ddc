// The framework nodes' loaders: every node class read from one layout file,
// with the properties each loader handles.
#include "GroundfloorTestSupport.h"

#include "groundfloor/GXAutoScrollableEditBoxContainer.h"
#include "groundfloor/GXDoubleSidedLayer.h"
#include "groundfloor/GXLoadableSpriteBatchNode.h"
#include "groundfloor/GXMultiPassSprite.h"
#include "groundfloor/GXRadioButtonGroup.h"
#include "groundfloor/GXSpinner.h"
#include "groundfloor/NodeController.h"

using namespace gx;
using namespace gx::extension;
using namespace gftest;

namespace {
struct NodesController : NodeController {
    GXNode *smart = nullptr, *card = nullptr, *container = nullptr, *passes = nullptr, *batch = nullptr,
           *group = nullptr, *spinner = nullptr;
    ~NodesController() override
    {
        for (GXNode* n : {smart, card, container, passes, batch, group, spinner})
            if (n)
                n->release();
    }
    void _fillBindings(GXBBindings& b) override
    {
        auto* m = b.getMemberVariableAssigner();
        m->addMember("smart", &smart);
        m->addMember("card", &card);
        m->addMember("container", &container);
        m->addMember("passes", &passes);
        m->addMember("batch", &batch);
        m->addMember("group", &group);
        m->addMember("spinner", &spinner);
    }
};
} // namespace

class FrameworkLoadersTest : public WindowFrameworkTest {};

TEST_F(FrameworkLoadersTest, EveryFrameworkNodeLoadsWithItsProperties)
{
    Logs logs;
    auto controller = GXObjectPtr<NodesController>::adopt(new NodesController());
    controller->load("FrameworkNodes");
    EXPECT_EQ(logs.count("Unexpected property"), 0);

    auto* smart = dynamic_cast<GXSmartLayer*>(controller->smart);
    ASSERT_NE(smart, nullptr);
    for (unsigned int bit : {GXSmartLayer::ClipToBounds, GXSmartLayer::ClickThrough, GXSmartLayer::MouseOverDisabled,
                             GXSmartLayer::SaveOpacitiesAfterLoad, GXSmartLayer::PostNativeViewNotifications,
                             GXSmartLayer::HitTestDisabled})
        EXPECT_TRUE(smart->hasFlag(bit)) << bit;
    EXPECT_FALSE(smart->isUserInteractionEnabled());
    EXPECT_EQ(smart->getRenderTextureDensity(), 2);
    ASSERT_NE(smart->getTooltip(), nullptr);
    EXPECT_EQ(smart->getFirstFocusOrder(), 3);

    auto* card = dynamic_cast<GXDoubleSidedLayer*>(controller->card);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->getFrontNode(), nullptr);
    ASSERT_NE(card->getBackNode(), nullptr);
    EXPECT_EQ(card->getBackNode()->getScaleX(), -1);
    EXPECT_EQ(card->getContentSize(), GXSize(100, 70));

    auto* container = dynamic_cast<GXAutoScrollableEditBoxContainer*>(controller->container);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getDistanceFromKeyboard(), 35);
    GXIMEKeyboardNotificationInfo info;
    info.end = GXRect(0, 0, 1024, 300);
    container->keyboardWillShow(info);
    EXPECT_FALSE(container->isRaised()) << "the desktop has no on-screen keyboard";

    auto* passes = dynamic_cast<GXMultiPassSprite*>(controller->passes);
    ASSERT_NE(passes, nullptr);
    EXPECT_EQ(passes->getRenderingPasses(), 0u);
    auto* batch = dynamic_cast<GXLoadableSpriteBatchNode*>(controller->batch);
    ASSERT_NE(batch, nullptr);
    EXPECT_FALSE(batch->isLoading()) << "loading ended";
    auto* group = dynamic_cast<GXRadioButtonGroup*>(controller->group);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->getStrategy(), nullptr);
    auto* spinner = dynamic_cast<GXSpinner*>(controller->spinner);
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->getAutoAnimatesWhenVisible());
    EXPECT_FALSE(spinner->isAnimating());
}
