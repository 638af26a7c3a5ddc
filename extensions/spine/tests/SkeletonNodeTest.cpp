// Skeleton nodes over our runtime: the sample skeleton (tests/make_sample.py,
// two atlas pages) drawn under a private Xvfb, draw calls counted by the
// engine, sizing, notifications, animation tracks and refused data.

#include "GXTextureTestSupport.h"

#include "gxspine/SkeletonRenderer.h"

#include "VRN/NotificationCenter.h"

#include "gx/GXTextureCache.h"
#include "gx/kazmath.h"

#include <regex>

using namespace gx;
using namespace spine;

namespace {

// Fixture that generates the sample files into m_resources before each test, loads nodes from
// them, draws them and reads the frame back. drawFrame fills pixels and colourAt reads them, so a
// colour check speaks of the last frame drawn.
class SkeletonNodeTest : public gxtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        std::string out;
        // A failed script is fatal here, and googletest then skips the test body, so no test runs
        // on absent sample files. The script's output goes into the failure message.
        ASSERT_EQ(gxtest::run("/usr/bin/python3 " KV_TEST_SOURCE_DIR "/tests/make_sample.py " + m_resources, &out), 0)
            << out;
        skeletonJson = gxtest::readFile(m_resources + "sample.json");
    }
    void TearDown() override
    {
        GXTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    SkeletonAnimation* sample()
    {
        SkeletonAnimation* node = SkeletonAnimation::createFromFiles("sample.json", "sample.atlas.json", 1);
        // EXPECT, not ASSERT: googletest's fatal checks need a function returning void. The caller
        // therefore has to check for null itself.
        EXPECT_NE(node, nullptr);
        if (node)
            node->setPosition(GXPoint(160, 120));
        return node;
    }
    // Draws the node alone; returns the draw calls it made and keeps the pixels.
    unsigned int drawFrame(GXNode* node)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned int before = g_uNumberOfDraws;
        kmGLPushMatrix();
        node->visit();
        kmGLPopMatrix();
        glFinish();
        pixels.assign(320 * 240 * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Rows come back bottom first, so y in colourAt counts upwards like node coordinates. An
        // RGBA row is 320 * 4 = 1280 bytes, without padding.
        glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return g_uNumberOfDraws - before;
    }
    std::string colourAt(int x, int y)
    {
        // Needs a frame from drawFrame first. Pixel (140, 120) starts at byte (120 * 320 + 140) *
        // 4 = 154160. The thresholds below allow for slightly impure colours.
        const unsigned char* p = &pixels[(y * 320 + x) * 4];
        if (p[0] > 200 && p[1] < 40 && p[2] < 40)
            return "red";
        if (p[2] > 200 && p[0] < 40 && p[1] < 40)
            return "blue";
        if (p[0] < 40 && p[1] < 40 && p[2] < 40)
            return "black";
        return "other";
    }
    void writeSkeleton(const std::string& json) { gxtest::writeFile(m_resources + "edited.json", json); }

    std::string skeletonJson;
    std::vector<unsigned char> pixels;
};

TEST_F(SkeletonNodeTest, SampleDrawsBothPagesInTwoDrawCallsPerFrame)
{
    SkeletonAnimation* node = sample();
    ASSERT_NE(node, nullptr);
    // The two attachments lie on different atlas pages, so they cannot share a draw call. Three
    // frames show that the count does not change after the first.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(drawFrame(node), 2u) << "frame " << frame;
    // With the node at x 160, the body spans columns 130 to 150 and the arm 190 to 210. Column 175
    // is the gap between them, and row 140 is above the arm.
    EXPECT_EQ(colourAt(140, 120), "red");
    EXPECT_EQ(colourAt(200, 120), "blue");
    EXPECT_EQ(colourAt(175, 120), "black");
    EXPECT_EQ(colourAt(200, 140), "black");
}

TEST_F(SkeletonNodeTest, AttachmentsOnOnePageWithOneBlendShareADrawCall)
{
    // Renaming the region puts both attachments on the red page, so they can go out together, and
    // the arm's place turns red.
    writeSkeleton(std::regex_replace(skeletonJson, std::regex("\"blue\""), "\"red\""));
    SkeletonRenderer* node = SkeletonRenderer::createFromFiles("edited.json", "sample.atlas.json", 1);
    ASSERT_NE(node, nullptr);
    node->setPosition(GXPoint(160, 120));
    EXPECT_EQ(drawFrame(node), 1u);
    EXPECT_EQ(colourAt(200, 120), "red");

    writeSkeleton(std::regex_replace(skeletonJson, std::regex("\"attachment\": \"arm\""),
                                     "\"attachment\": \"arm\", \"blend\": \"additive\""));
    SkeletonRenderer* additive = SkeletonRenderer::createFromFiles("edited.json", "sample.atlas.json", 1);
    ASSERT_NE(additive, nullptr);
    EXPECT_EQ(drawFrame(additive), 2u);
}

TEST_F(SkeletonNodeTest, ZeroOpacityDrawsNothing)
{
    SkeletonAnimation* node = sample();
    ASSERT_NE(node, nullptr);
    node->setOpacity(0);
    EXPECT_EQ(drawFrame(node), 0u);
    EXPECT_EQ(colourAt(140, 120), "black");
}

TEST_F(SkeletonNodeTest, ContentSizeFollowsTheBoundsUnlessABoundingBoxSlotFixesIt)
{
    SkeletonAnimation* node = sample();
    ASSERT_NE(node, nullptr);
    node->update(0);
    // Body from x -30 to -10, arm from 30 to 50; heights 20 and 10.
    EXPECT_EQ(node->getContentSize(), GXSize(80, 20));
    ASSERT_NE(node->playAnimation(0, "wave", false), nullptr);
    node->update(1); // the arm stands up: x 25..35, y 0..20
    node->update(0);
    // From the body's left edge at -30 to the arm's right at 35 makes 65, and from the body's foot
    // at -10 to the arm's tip at 20 makes 30. The tolerance covers rounding in the rotation.
    EXPECT_NEAR(node->getContentSize().width, 65, 0.01);
    EXPECT_NEAR(node->getContentSize().height, 30, 0.01);

    // Adds a slot named BoundingBox whose box runs from -50 to 50 and from -40 to 60, hence 100 by
    // 100. That size has to stay put while wave moves the arm.
    std::string boxed = std::regex_replace(skeletonJson, std::regex("\"slots\": \\["),
                                           "\"slots\": [{\"name\": \"BoundingBox\", \"bone\": \"root\","
                                           " \"attachment\": \"box\"},");
    boxed = std::regex_replace(boxed, std::regex("\"skin\": \\{"),
                               "\"skin\": {\"BoundingBox\": {\"box\": {\"type\": \"boundingbox\","
                               " \"vertices\": [-50, -40, 50, -40, 50, 60]}},");
    writeSkeleton(boxed);
    SkeletonAnimation* fixed = SkeletonAnimation::createFromFiles("edited.json", "sample.atlas.json", 1);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->sizeFromBoundingBoxSlot());
    EXPECT_EQ(fixed->getContentSize(), GXSize(100, 100));
    fixed->playAnimation(0, "wave", true);
    fixed->update(0.5f);
    EXPECT_EQ(fixed->getContentSize(), GXSize(100, 100));
}

TEST_F(SkeletonNodeTest, SkeletonAnchorPlacesTheOriginInsideTheNode)
{
    SkeletonAnimation* node = sample();
    ASSERT_NE(node, nullptr);
    // The anchor is a fraction of the 80 by 20 content size: 0.5 * 80 = 40 and 0.25 * 20 = 5.
    node->setSkeletonAnchor(GXPoint(0.5f, 0.25f));
    node->update(0);
    EXPECT_EQ(node->getSkeleton()->x, 40);
    EXPECT_EQ(node->getSkeleton()->y, 5);
}

TEST_F(SkeletonNodeTest, TracksLoopOrHoldTheirLastPose)
{
    SkeletonAnimation* node = sample();
    ASSERT_NE(node, nullptr);
    Bone& arm = *node->getSkeleton()->getBones()[1];
    ASSERT_NE(node->playAnimation(0, "wave", true), nullptr);
    // wave turns the arm from 0 to 90 degrees in one second. Looped, 1.5 s wraps to 0.5 s and
    // gives 45; unlooped, the arm stays at the last key, 90.
    node->update(1.5f);
    EXPECT_NEAR(arm.rotation, 45, 0.001);
    ASSERT_NE(node->playAnimation(0, "wave", false), nullptr);
    node->update(1.5f);
    EXPECT_NEAR(arm.rotation, 90, 0.001);
    // fade runs on its own track and has taken a quarter off the slot's alpha after 0.25 s, while
    // track 0 goes on holding the arm at 90.
    ASSERT_NE(node->playAnimation(1, "fade", false), nullptr);
    node->update(0.25f);
    EXPECT_NEAR(node->getSkeleton()->getSlots()[0]->color.a, 0.75, 0.001);
    EXPECT_NEAR(arm.rotation, 90, 0.001);
}

TEST_F(SkeletonNodeTest, UnknownAnimationIsLoggedAndLeavesTheTrack)
{
    gxtest::LogCapture logs;
    SkeletonAnimation* node = sample();
    ASSERT_NE(node, nullptr);
    TrackEntry* wave = node->playAnimation(0, "wave", true);
    EXPECT_EQ(node->playAnimation(0, "dance", true), nullptr);
    EXPECT_EQ(logs.count("Spine: Animation not found: dance"), 1);
    EXPECT_EQ(node->getState()->getCurrent(0), wave);
}

TEST_F(SkeletonNodeTest, EveryUpdatePostsTheNotificationWithTheNode)
{
    SkeletonAnimation* node = sample();
    ASSERT_NE(node, nullptr);
    std::vector<void*> senders;
    auto& centre = VRN::NotificationCenter::getInstance();
    int observer = 0;
    // The observer's address is the key for removal. The handler writes to a local vector by
    // reference, so it must be removed before the test returns.
    centre.addObserver(&observer, kSpineNodeUpdatedNotification,
                       [&](void*, const VRN::Notification& n) { senders.push_back(n.getSender()); });
    node->update(0.1f);
    node->update(0.1f);
    centre.removeObserver(&observer);
    EXPECT_EQ(senders, (std::vector<void*>{node, node}));
}

TEST_F(SkeletonNodeTest, InvalidDataIsRefusedBeforeASkeletonIsBuilt)
{
    // The first match of "from" in the valid sample is swapped for "to", so a case carries one
    // error at a time; "log" is the part of the message expected exactly once.
    struct Case {
        const char* what;
        std::string from, to;
        const char* log;
    } cases[] = {
        {"not JSON", "{", "{{", "not JSON"},
        {"parent after child", "{\"name\": \"root\"}, {\"name\": \"arm\", \"parent\": \"root\"",
         "{\"name\": \"root\"}, {\"name\": \"arm\", \"parent\": \"hand\"", "must be defined before it"},
        {"triangle past the vertices", "\"triangles\": [0, 1, 2, 2, 3, 0]", "\"triangles\": [0, 1, 2, 2, 3, 4]",
         "names a vertex it does not have"},
        {"missing region", "\"path\": \"red\"", "\"path\": \"green\"", "region not found in the atlas: green"},
        {"uvs too short", "\"uvs\": [0, 1, 1, 1, 1, 0, 0, 0]", "\"uvs\": [0, 1]", "uvs and vertices differ"},
        {"unknown slot bone", "\"bone\": \"arm\", \"attachment\": \"arm\"",
         "\"bone\": \"leg\", \"attachment\": \"arm\"", "unknown bone"},
        {"keys out of order", "{\"time\": 1, \"angle\": 90}", "{\"time\": 0, \"angle\": 90}", "key times must grow"},
    };
    for (const Case& c : cases) {
        gxtest::LogCapture logs;
        std::string edited = skeletonJson;
        std::size_t at = edited.find(c.from);
        // Without this check, a sample that no longer contains the searched text would be loaded
        // unedited.
        ASSERT_NE(at, std::string::npos) << c.what;
        edited.replace(at, c.from.size(), c.to);
        writeSkeleton(edited);
        EXPECT_EQ(SkeletonAnimation::createFromFiles("edited.json", "sample.atlas.json", 1), nullptr) << c.what;
        EXPECT_EQ(logs.count(c.log), 1) << c.what;
    }
    gxtest::LogCapture logs;
    EXPECT_EQ(SkeletonAnimation::createFromFiles("missing.json", "sample.atlas.json", 1), nullptr);
    EXPECT_EQ(logs.count("cannot read the skeleton missing.json"), 1);
    gxtest::writeFile(m_resources + "bad.atlas.json", "{\"pages\": [{\"name\": \"../x.png\", \"width\": 1,"
                                                      " \"height\": 1, \"regions\": []}]}");
    // sample.json is valid, so the refusal has to come from the atlas, whose page name climbs out
    // of its own directory.
    EXPECT_EQ(SkeletonAnimation::createFromFiles("sample.json", "bad.atlas.json", 1), nullptr);
    EXPECT_EQ(logs.count("must name a file beside the atlas"), 1);
}

TEST(SkeletonClippingTest, TrianglesAreCutToTheConvexClip)
{
    BoneData rootData;
    Bone root(rootData);
    SlotData slotData;
    Slot slot(slotData, root);
    ClippingAttachment clip("clip");
    clip.vertices = {0, 0, 0, 10, 10, 0}; // clockwise: the clipper turns it round
    SkeletonClipping clipper;
    clipper.clipStart(slot, &clip);
    ASSERT_TRUE(clipper.isClipping());
    // The square 0..10 as two triangles, uvs equal to positions / 10.
    const float pos[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const unsigned short tris[] = {0, 1, 2, 2, 3, 0};
    clipper.clipTriangles(pos, 2, tris, 6, uvs, 2);
    const auto& v = clipper.getClippedVertices();
    const auto& t = clipper.getClippedTriangles();
    // The clip covers half of the 10 by 10 square and keeps 25 of either input triangle, so the
    // pieces must add up to 50. Absolute values make the winding irrelevant.
    double area = 0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
        const float *a = &v[t[i] * 2], *b = &v[t[i + 1] * 2], *c = &v[t[i + 2] * 2];
        area += std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    EXPECT_NEAR(area, 50, 1e-3);
    const auto& u = clipper.getClippedUVs();
    // Cutting creates new vertices whose uvs must be interpolated. As uv is position / 10 at the
    // corners, the same has to hold at the cuts.
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(u[i], v[i] / 10, 1e-5);
    clipper.clipEnd();
    EXPECT_FALSE(clipper.isClipping());
}

} // namespace
