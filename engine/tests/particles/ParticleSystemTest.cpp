// Particle systems: property lists with named and embedded images, emission
// and simulation rules, the presets, quads and the particle batch node.

#include "GXTextureTestSupport.h"

#include "gx/GXParticleBatchNode.h"
#include "gx/GXParticleExamples.h"
#include "gx/GXScheduler.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"
#include "gx/kazmath.h"

#include <cmath>
#include <map>

using namespace gx;

namespace {

using Keys = std::map<std::string, std::string>;

// A gravity-mode list: 20 particles living 2 s, white, 4 points large.
Keys baseKeys()
{
    // With these values 20 particles over 2 s give a rate of 10 a second, which several tests
    // count on. A finish size of -1 keeps the start size, so a particle is still 4 large whenever
    // it is read.
    return {{"maxParticles", "20"},         {"particleLifespan", "2"}, {"startParticleSize", "4"},
            {"finishParticleSize", "-1"},   {"startColorRed", "1"},    {"startColorGreen", "1"},
            {"startColorBlue", "1"},        {"startColorAlpha", "1"},  {"finishColorAlpha", "1"},
            {"emitterType", "0"},           {"duration", "-1"},        {"blendFuncSource", "1"},
            {"blendFuncDestination", "771"}};
}

// Writes each value as a string element, numbers included, in the map's key order. Nothing is
// escaped, so a key or value holding an ampersand or an angle bracket would break the XML.
std::string plist(const Keys& keys)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    for (const auto& [k, v] : keys)
        s += "<key>" + k + "</key><string>" + v + "</string>\n";
    return s + "</dict></plist>\n";
}

// Adds two helpers to the GL fixture: one turns a key map into a list on disk for the loader, the
// other draws a node and counts what shows.
class ParticleSystemTest : public gxtest::GLTest {
protected:
    // The name may carry a folder, as in "fx/list.plist"; missing folders are made first. The
    // returned path is what create() takes. Loops reuse one name for all their cases, so each list
    // has to be loaded before the next is written.
    std::string writePlist(const std::string& name, const Keys& keys)
    {
        std::string path = m_resources + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        gxtest::writeFile(path, plist(keys));
        return path;
    }
    // Lit pixels (any channel above 32) of the window after drawing the node alone.
    static int litPixels(GXNode* node)
    {
        // Clearing to black first means that a lit pixel can only come from the node.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        kmGLPushMatrix();
        node->visit();
        kmGLPopMatrix();
        glFinish();
        // Read from the back buffer and before any swap, since a swap leaves its content
        // undefined.
        glReadBuffer(GL_BACK);
        // The size is fixed at 320 x 240, four bytes a pixel, and must match the glReadPixels call
        // below.
        std::string px(320 * 240 * 4, '\0');
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, &px[0]);
        int lit = 0;
        // Steps a whole pixel at a time and ignores alpha. The casts matter where char is signed:
        // a channel of 200 would read as -56 and count as dark.
        for (std::size_t i = 0; i < px.size(); i += 4)
            lit += static_cast<unsigned char>(px[i]) > 32 || static_cast<unsigned char>(px[i + 1]) > 32 ||
                   static_cast<unsigned char>(px[i + 2]) > 32;
        return lit;
    }
};

TEST_F(ParticleSystemTest, FireworksRunsSixHundredFramesWithinItsBounds)
{
    // Fixes the std::rand sequence, so that whatever draws from it repeats from run to run.
    std::srand(23);
    GXParticleFireworks* fireworks = GXParticleFireworks::create();
    ASSERT_NE(fireworks, nullptr);
    EXPECT_EQ(fireworks->getTotalParticles(), 1500u);
    EXPECT_EQ(fireworks->getPosition(), GXPoint(160, 120));
    ASSERT_NE(fireworks->getTexture(), nullptr);
    const float dt = 1.f / 60;
    // The pool divided by the mean life: 1500 / 3.5 s is about 428.6 particles a second.
    const float rate = 1500 / 3.5f;
    // 600 frames of 1/60 s make 10 s, more than twice the longest life, so the run covers both the
    // filling and the steady state.
    for (int frame = 1; frame <= 600; ++frame) {
        fireworks->update(dt);
        unsigned int count = fireworks->getParticleCount();
        // Never more than the pool, nor than the rate allows so far.
        ASSERT_LE(count, 1500u) << frame;
        // After frame 1 the rate allows 428.6 / 60 = 7.1, cut to 7; the extra 1 leaves room for
        // rounding, so at most 8 may be alive.
        ASSERT_LE(count, static_cast<unsigned int>(rate * dt * frame) + 1) << frame;
        // Once the longest life (4.5 s) has passed, at least the shortest life's worth is alive.
        if (frame > 300) {
            // 428.6 x 2.5 s x 0.95 gives a floor of 1017 particles; the 5 % is slack for uneven
            // lives.
            ASSERT_GE(count, static_cast<unsigned int>(rate * 2.5f * 0.95f)) << frame;
        }
        // Once an update is done the index has walked over all living particles and rests just
        // past the last.
        ASSERT_EQ(fireworks->getParticleIndex(), count);
    }
    unsigned int draws = g_uNumberOfDraws;
    EXPECT_GT(litPixels(fireworks), 500);
    // However many particles live, the system goes out in a single draw.
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
}

TEST_F(ParticleSystemTest, EmbeddedGzipImageBecomesTheTexture)
{
    std::string png = m_root + "/spot.png", gz = m_root + "/spot.png.gz";
    // One flat colour, so the first pixel read back stands for the whole picture, whichever row
    // comes first.
    ASSERT_EQ(gxtest::run("convert -size 8x4 xc:'rgb(200,40,10)' " + png + " && gzip -c " + png + " > " + gz), 0);
    std::string data;
    ASSERT_EQ(testsupport::runCommand("base64 -w 64 " + gz, &data), 0); // line breaks inside the text
    Keys keys = baseKeys();
    keys["textureImageData"] = data;
    // No file of this name is written here: the picture has to come from the embedded data, and
    // the size and colour checks below show that it did.
    keys["textureFileName"] = "embedded_spot.png";
    GXParticleSystemQuad* system = GXParticleSystemQuad::create(writePlist("embedded.plist", keys).c_str());
    ASSERT_NE(system, nullptr);
    GXTexture2D* texture = system->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 8u);
    EXPECT_EQ(texture->getPixelsHigh(), 4u);
    std::string px = texturePixels(texture->getName(), 8, 4);
    EXPECT_EQ(static_cast<unsigned char>(px[0]), 200);
    EXPECT_EQ(static_cast<unsigned char>(px[1]), 40);
    EXPECT_EQ(static_cast<unsigned char>(px[2]), 10);
    EXPECT_EQ(system->getEmissionRate(), 10); // 20 particles / 2 s
    EXPECT_EQ(system->getPlistFile(), m_resources + "embedded.plist");
}

TEST_F(ParticleSystemTest, BadListsAreRefused)
{
    // Valid base64, but what it decodes to is plain text, so the unpacking step has to refuse it.
    std::string notGzip;
    ASSERT_EQ(testsupport::runCommand("printf 'not an image' | base64", &notGzip), 0);
    std::string notImage;
    // Gets one step further: it decodes and unpacks, and only the image decoder can refuse it.
    ASSERT_EQ(testsupport::runCommand("printf 'not an image' | gzip -c | base64 -w0", &notImage), 0);
    struct Case {
        const char* what;
        const char* key;
        std::string value;
    } cases[] = {
        {"emitter type 2", "emitterType", "2"},
        {"data not compressed", "textureImageData", notGzip},
        {"data not an image", "textureImageData", notImage},
        {"data not base64", "textureImageData", "Q="},
    };
    // Each case changes a single key of a list that loads, as the plain list at the end shows, so
    // a refusal has just one possible cause.
    for (const Case& c : cases) {
        Keys keys = baseKeys();
        keys[c.key] = c.value;
        EXPECT_EQ(GXParticleSystemQuad::create(writePlist("bad.plist", keys).c_str()), nullptr) << c.what;
    }
    EXPECT_EQ(GXParticleSystemQuad::create((m_resources + "missing.plist").c_str()), nullptr);
    // No texture at all is fine.
    GXParticleSystemQuad* plain = GXParticleSystemQuad::create(writePlist("plain.plist", baseKeys()).c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTexture(), nullptr);
}

// A pool is drawn as quads with 16-bit indices: a list asking for more than
// 16384 particles is refused with a log, before anything is allocated.
TEST_F(ParticleSystemTest, PoolsBeyondTheQuadLimitAreRefused)
{
    // At four vertices a quad, 16384 quads use 65536 vertices, the most that 16-bit indices reach.
    // 4294967306 is 2^32 + 10: cut to 32 bits before the check it would pass as a pool of 10. A
    // negative count becomes an empty pool instead of wrapping to a huge unsigned one.
    struct Case {
        const char* maxParticles;
        bool accepted;
        unsigned int total;
    } cases[] = {
        {"16384", true, 16384},   {"-5", true, 0},           {"16385", false, 0},
        {"4294967306", false, 0}, {"99999999999", false, 0}, {"30000000", false, 0},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the count of 1 below belongs to this list alone.
        gxtest::LogCapture logs;
        Keys keys = baseKeys();
        keys["maxParticles"] = c.maxParticles;
        GXParticleSystemQuad* system = GXParticleSystemQuad::create(writePlist("pool.plist", keys).c_str());
        if (!c.accepted) {
            EXPECT_EQ(system, nullptr) << c.maxParticles;
            EXPECT_EQ(logs.count("particles refused: at most 16384"), 1) << c.maxParticles;
            continue;
        }
        ASSERT_NE(system, nullptr) << c.maxParticles;
        EXPECT_EQ(system->getTotalParticles(), c.total) << c.maxParticles;
    }
    // The limit holds without a list too, both when a system is created and when its total is
    // raised.
    EXPECT_EQ(GXParticleSystemQuad::createWithTotalParticles(30000000), nullptr);
    GXParticleSystemQuad* grown = GXParticleSystemQuad::createWithTotalParticles(10);
    ASSERT_NE(grown, nullptr);
    grown->setTotalParticles(16384);
    EXPECT_EQ(grown->getTotalParticles(), 16384u);
    // A refused raise leaves the system as it was, at 16384, rather than empty or half grown.
    grown->setTotalParticles(30000000);
    EXPECT_EQ(grown->getTotalParticles(), 16384u);
}

TEST_F(ParticleSystemTest, TextureNamesTakeTheListsFolder)
{
    // The two pictures differ in size, so the width of the loaded texture tells which file was
    // taken: 2 for fx/a.png, 4 for other/b.png.
    ASSERT_EQ(gxtest::run("mkdir -p " + m_resources + "fx " + m_resources + "other && convert -size 2x2 xc:red " +
                          m_resources + "fx/a.png && convert -size 4x4 xc:blue " + m_resources + "other/b.png"),
              0);
    Keys keys = baseKeys();
    keys["textureFileName"] = "other/a.png"; // its own folder gives way to the list's
    GXParticleSystemQuad* inFx = GXParticleSystemQuad::create(writePlist("fx/list.plist", keys).c_str());
    ASSERT_NE(inFx, nullptr);
    ASSERT_NE(inFx->getTexture(), nullptr);
    EXPECT_EQ(inFx->getTexture()->getPixelsWide(), 2u);
    keys["textureFileName"] = "b.png";
    GXParticleSystemQuad* inOther = GXParticleSystemQuad::create(writePlist("other/list.plist", keys).c_str());
    ASSERT_NE(inOther, nullptr);
    ASSERT_NE(inOther->getTexture(), nullptr);
    EXPECT_EQ(inOther->getTexture()->getPixelsWide(), 4u);
    // Keys with empty values read as 0; "False" is not "false".
    keys["rotationIsDir"] = "False";
    keys["speed"] = "";
    GXParticleSystemQuad* flags = GXParticleSystemQuad::create(writePlist("other/flags.plist", keys).c_str());
    ASSERT_NE(flags, nullptr);
    EXPECT_TRUE(flags->getRotationIsDir());
    EXPECT_EQ(flags->getSpeed(), 0);
}

TEST_F(ParticleSystemTest, EmissionFollowsRateDurationAndLife)
{
    GXParticleSystemQuad* idle = GXParticleSystemQuad::create();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->getTotalParticles(), 150u);
    idle->setDuration(0.5f);
    // 60 steps of 1/30 s make 2 s, four times the duration, yet the system stays active.
    for (int i = 0; i < 60; ++i)
        idle->update(1.f / 30);
    EXPECT_EQ(idle->getParticleCount(), 0u);
    EXPECT_TRUE(idle->isActive()); // elapsed never advances at rate 0
    unsigned int draws = g_uNumberOfDraws;
    // A draw with no living particle still counts as one; skipping empty systems would change this
    // number.
    idle->draw();
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);

    Keys keys = baseKeys();
    // With a life of 0 the rate, 20 / 0, has no bound, so the pool size is what ends the emission
    // within a step.
    keys["particleLifespan"] = "0";
    GXParticleSystemQuad* flash = GXParticleSystemQuad::create(writePlist("flash.plist", keys).c_str());
    ASSERT_NE(flash, nullptr);
    flash->update(0.01f);
    EXPECT_EQ(flash->getParticleCount(), 0u); // filled the pool, all died in the same step
    EXPECT_EQ(flash->getParticleIndex(), 0u);

    keys = baseKeys();
    keys["duration"] = "0.5";
    GXParticleSystemQuad* timed = GXParticleSystemQuad::create(writePlist("timed.plist", keys).c_str());
    // 40 steps of 1/60 s pass the 0.5 s duration but not the 2 s life: emission has stopped while
    // the particles already out live on.
    for (int i = 0; i < 40; ++i)
        timed->update(1.f / 60);
    EXPECT_FALSE(timed->isActive());
    unsigned int alive = timed->getParticleCount();
    EXPECT_GT(alive, 0u);
    for (const sGXParticle* p = timed->getParticles(); p < timed->getParticles() + alive; ++p)
        EXPECT_EQ(p->size, 4);
    timed->resetSystem();
    // A step of no time adds nothing, since rate x 0 is 0, so the count shows only what the reset
    // did to the old particles.
    timed->update(0);
    EXPECT_EQ(timed->getParticleCount(), 0u);
    EXPECT_TRUE(timed->isActive());

    // Lowering the total keeps the pool; raising it up to the pool needs no new one.
    sGXParticle* pool = timed->getParticles();
    timed->setTotalParticles(5);
    timed->setTotalParticles(20);
    EXPECT_EQ(timed->getParticles(), pool);
    // 40 is more than the 20 the pool holds, so a larger one is needed; the pointer saved above
    // must not be used from here on.
    timed->setTotalParticles(40);
    EXPECT_EQ(timed->getAllocatedParticles(), 40u);
}

TEST_F(ParticleSystemTest, RadiusModeCirclesAndHiddenSystemsOnlyEmit)
{
    Keys keys = baseKeys();
    keys["emitterType"] = "1";
    keys["maxRadius"] = "50";
    keys["minRadius"] = "-1"; // stays on the start radius
    keys["rotatePerSecond"] = "90";
    keys["particleLifespan"] = "10"; // 2 particles a second
    GXParticleSystemQuad* ring = GXParticleSystemQuad::create(writePlist("ring.plist", keys).c_str());
    ASSERT_NE(ring, nullptr);
    // Grouped positions are relative to the emitter, so the distance from (0, 0) checked below is
    // the radius itself.
    ring->setPositionType(kGXPositionTypeGrouped);
    for (int i = 0; i < 30; ++i)
        ring->update(0.1f);
    ASSERT_GT(ring->getParticleCount(), 0u);
    for (const sGXParticle* p = ring->getParticles(); p < ring->getParticles() + ring->getParticleCount(); ++p)
        EXPECT_NEAR(std::hypot(p->pos.x, p->pos.y), 50, 1e-3);

    // While hidden, a 1 s step at 2 particles a second still adds to the count, but the particles
    // already there neither move nor age.
    ring->setVisible(false);
    unsigned int before = ring->getParticleCount();
    GXPoint first = ring->getParticles()[0].pos;
    float life = ring->getParticles()[0].timeToLive;
    ring->update(1.0f);
    EXPECT_GT(ring->getParticleCount(), before);
    EXPECT_EQ(ring->getParticles()[0].pos, first);
    EXPECT_EQ(ring->getParticles()[0].timeToLive, life);
}

TEST_F(ParticleSystemTest, FreeParticlesStayWhereGroupedOnesFollow)
{
    for (tGXPositionType type : {kGXPositionTypeFree, kGXPositionTypeGrouped}) {
        GXParticleSystemQuad* s = GXParticleSystemQuad::createWithTotalParticles(1);
        s->setLife(10);
        // 100 a second for 0.02 s makes two particles due, but the pool of one takes only the
        // first; with a life of 10 s it outlasts the test.
        s->setEmissionRate(100);
        s->setStartSize(2);
        s->setEndSize(-1);
        s->setPositionType(type);
        s->update(0.02f);
        ASSERT_EQ(s->getParticleCount(), 1u);
        float before = s->getQuads()[0].bl.vertices.x;
        // Quad corners are relative to the node. Moving the node by 50 therefore lowers x by 50
        // for a free particle, which stays put in the world, and leaves x alone for a grouped one.
        s->setPosition(GXPoint(50, 0));
        s->update(0.01f);
        float after = s->getQuads()[0].bl.vertices.x;
        if (type == kGXPositionTypeFree)
            EXPECT_FLOAT_EQ(after, before - 50);
        else
            EXPECT_FLOAT_EQ(after, before);
    }
}

TEST_F(ParticleSystemTest, RotatedQuadTurnsClockwise)
{
    GXParticleSystemQuad* s = GXParticleSystemQuad::createWithTotalParticles(1);
    s->setLife(10);
    s->setEmissionRate(100);
    s->setStartSize(2);
    s->setEndSize(-1);
    // Equal start and end spins hold the angle at 90 degrees whatever the particle's age.
    s->setStartSpin(90);
    s->setEndSpin(90);
    s->setPositionType(kGXPositionTypeGrouped);
    s->update(0.02f);
    // A size of 2 puts the corners at 1 and -1. A clockwise quarter turn takes (x, y) to (y, -x):
    // the top left (-1, 1) goes to (1, 1), the bottom left (-1, -1) to (-1, 1).
    const gxV3F_C4B_T2F_Quad& q = s->getQuads()[0];
    // Turned 90 degrees clockwise, the top-left corner lands where the top-right was.
    EXPECT_NEAR(q.tl.vertices.x, 1, 1e-5);
    EXPECT_NEAR(q.tl.vertices.y, 1, 1e-5);
    EXPECT_NEAR(q.bl.vertices.x, -1, 1e-5);
    EXPECT_NEAR(q.bl.vertices.y, 1, 1e-5);
}

TEST_F(ParticleSystemTest, PresetsShareTheirTextureAndFollowTheirPool)
{
    GXParticleSnow* snow = GXParticleSnow::createWithTotalParticles(100);
    GXParticleFire* fire = GXParticleFire::createWithTotalParticles(30);
    GXParticleSun* sun = GXParticleSun::create();
    ASSERT_TRUE(snow && fire && sun);
    EXPECT_EQ(snow->getEmissionRate(), 10);
    EXPECT_EQ(fire->getEmissionRate(), 10);
    EXPECT_EQ(GXParticleRain::createWithTotalParticles(3)->getEmissionRate(), 20);
    // The same pointer, not just equal pixels: the presets take one texture from the cache, held
    // under the key checked next.
    EXPECT_EQ(snow->getTexture(), fire->getTexture());
    EXPECT_EQ(fire->getTexture(), GXTextureCache::sharedTextureCache()->textureForKey("__firePngData"));
    EXPECT_TRUE(fire->isBlendAdditive());
    EXPECT_TRUE(sun->isBlendAdditive());
    EXPECT_FALSE(sun->getOpacityModifyRGB());
    EXPECT_EQ(snow->getPosition(), GXPoint(160, 250));

    GXParticleExplosion* explosion = GXParticleExplosion::create();
    // 12 steps make 0.2 s, after which the burst is over but its particles are still in flight.
    for (int i = 0; i < 12; ++i)
        explosion->update(1.f / 60);
    EXPECT_FALSE(explosion->isActive());
    EXPECT_GT(explosion->getParticleCount(), 0u);
    for (auto* preset : std::initializer_list<GXParticleSystemQuad*>{
             GXParticleGalaxy::create(), GXParticleFlower::create(), GXParticleMeteor::create(),
             GXParticleSpiral::create(), GXParticleSmoke::create()}) {
        ASSERT_NE(preset, nullptr);
        preset->update(0.5f);
        EXPECT_GT(preset->getParticleCount(), 0u) << preset->getTotalParticles();
    }
}

TEST_F(ParticleSystemTest, BatchKeepsOneBlockPerChildInZOrder)
{
    // Room for 4 quads while the children need 3 + 5 + 2 = 10, so adding them forces the atlas to
    // grow.
    GXParticleBatchNode* batch = GXParticleBatchNode::createWithTexture(getDefaultParticleTexture(), 4);
    ASSERT_NE(batch, nullptr);
    // The children use the batch's own texture. At 1000 a second one step of 0.1 s makes 100
    // particles due, more than any of the pools, so each block is filled.
    auto make = [](unsigned int n) {
        GXParticleSystemQuad* s = GXParticleSystemQuad::createWithTotalParticles(n);
        s->setTexture(getDefaultParticleTexture());
        s->setLife(10);
        s->setEmissionRate(1000);
        s->setStartSize(4);
        s->setEndSize(-1);
        s->setStartColor({1, 1, 1, 1});
        s->setEndColor({1, 1, 1, 1});
        s->setPosition(GXPoint(100, 100));
        return s;
    };
    GXParticleSystemQuad *a = make(3), *b = make(5), *c = make(2);
    batch->addChild(a, 1, 0);
    batch->addChild(b, 1, 0); // same z: after a
    batch->addChild(c, 0, 0); // lower z: first
    // The blocks lie end to end in draw order: c holds quads 0 to 1, a 2 to 4 and b 5 to 9.
    EXPECT_EQ(c->getAtlasIndex(), 0u);
    EXPECT_EQ(a->getAtlasIndex(), 2u);
    EXPECT_EQ(b->getAtlasIndex(), 5u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 10u);
    EXPECT_EQ(a->getQuads(), nullptr); // drawing moved to the batch
    for (auto* s : {a, b, c})
        s->update(0.1f);
    // The particle is 4 wide and centred on x = 100, so its left edge is at 100 - 2 = 98: in a
    // batch the corners include the child's position.
    EXPECT_EQ(batch->getTextureAtlas()->quads()[5].bl.vertices.x, 98); // b's first particle at its position

    batch->removeChild(a, true);
    // With a's three quads gone b moves down from 5 to 2, right after c; the atlas keeps its
    // capacity.
    EXPECT_EQ(b->getAtlasIndex(), 2u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 7u);
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 10u);
    EXPECT_NE(a->getQuads(), nullptr); // draws itself again
    EXPECT_EQ(a->getTexture(), getDefaultParticleTexture());

    batch->reorderChild(b, -1);
    // b now draws first and fills quads 0 to 4, which pushes c to 5. Asking for the same z again
    // must leave the blocks where they are.
    EXPECT_EQ(b->getAtlasIndex(), 0u);
    EXPECT_EQ(c->getAtlasIndex(), 5u);
    batch->reorderChild(b, -1);
    EXPECT_EQ(b->getAtlasIndex(), 0u);

    unsigned int draws = g_uNumberOfDraws;
    EXPECT_GT(litPixels(batch), 0);
    // Both remaining children go out in one draw, which is the point of the batch.
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(litPixels(batch), 0);
}

} // namespace
