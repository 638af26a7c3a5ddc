/*
 * Builds ready-made particle effects from constant tables. A preset class's create methods go
 * through make(), which allocates the object and runs one of its two initialisers; both end in
 * initWithTotalParticles(), where the quad system is set up first and configure() then copies the
 * table into it. The effects share one default texture, decoded from an embedded PNG on first use
 * and afterwards found in the texture cache. Positions are computed from the window size at
 * creation and don't follow later changes of it.
 */
#include "gx/GXParticleExamples.h"

#include "particles/GXParticleFireImage.h"
#include "gx/GXDirector.h"
#include "gx/GXImage.h"
#include "gx/GXTextureCache.h"

namespace gx {

namespace {

constexpr const char* kFireTextureKey = "__firePngData";

// Motion and appearance of one preset; positions are fractions of the window
// plus an offset in points.
struct Preset {
    // The particle count used by init(); createWithTotalParticles() puts the caller's number in
    // its place.
    unsigned int pool;
    // Seconds of emission; -1 is used by the presets that emit without end.
    float duration;
    GXPoint gravity;
    // A value ending in Var is the largest deviation to either side: speed 60 with speedVar 20
    // gives 40 to 80. Angles are in degrees, counterclockwise from the right, so 90 is up.
    float speed, speedVar, radial, radialVar, tangential, tangentialVar, angle, angleVar;
    float posXOfW, posYOfH, posYOffset;
    float posVarXOfW, posVarX, posVarY;
    float life, lifeVar, startSize, startSizeVar;
    gxColor4F start, startVar, end, endVar;
    // With the divisor equal to the mean life, births balance deaths at about a full pool: 250
    // particles over 3 seconds are 83.3 per second, and 83.3 times 3 is 250 again.
    float rateDivisor; // rate := total / divisor, or the fixed rate when divisor is 0
    float fixedRate;
    // Additive presets end in black, which adds nothing to the background, so their particles fade
    // out even though the end alpha is 1.
    bool additive;
};

const gxColor4F kNone{0, 0, 0, 0};
const gxColor4F kBlack{0, 0, 0, 1};
const gxColor4F kFireColor{0.76f, 0.25f, 0.12f, 1};

// Rises from 60 points above the bottom centre, spread 40 points sideways and 20 vertically around
// that spot.
const Preset kFire{250, -1, {0, 0}, 60, 20,    0,  0,  0,          0,     90,     10,    0.5f, 0, 60,
                   0,   40, 20,     3,  0.25f, 54, 10, kFireColor, kNone, kBlack, kNone, 3,    0, true};
const Preset kFireworks{1500,
                        -1,
                        {0, -90},
                        180,
                        50,
                        0,
                        0,
                        0,
                        0,
                        90,
                        20,
                        0.5f,
                        0.5f,
                        0,
                        0,
                        0,
                        0,
                        3.5f,
                        1,
                        8,
                        2,
                        {0.5f, 0.5f, 0.5f, 1},
                        {0.5f, 0.5f, 0.5f, 0.1f},
                        {0.1f, 0.1f, 0.1f, 0.2f},
                        {0.1f, 0.1f, 0.1f, 0.2f},
                        3.5f,
                        0,
                        false};
// No gravity or other acceleration: at most 25 points per second for at most 1.5 seconds keeps the
// glow within 37.5 points of its centre. It is the one preset with the other blend order, see
// configure().
const Preset kSun{350, -1, {0, 0}, 20, 5,    0,  0,  0,          0,     90,     360,   0.5f, 0.5f, 0,
                  0,   0,  0,      1,  0.5f, 30, 10, kFireColor, kNone, kBlack, kNone, 1,    0,    true};
// The negative radial value pulls particles back to the centre while the tangential one pushes
// them sideways, which bends their paths into a swirl.
const Preset kGalaxy{200,   -1,     {0, 0}, 60, 10, -80, 0, 80, 0,  90, 360,
                     0.5f,  0.5f,   0,      0,  0,  0,   4, 1,  37, 10, {0.12f, 0.25f, 0.76f, 1},
                     kNone, kBlack, kNone,  4,  0,  true};
// Like the galaxy, but with a weaker sideways push of 15 against a pull of 60, so the paths loop
// back more than they turn.
const Preset kFlower{250,
                     -1,
                     {0, 0},
                     80,
                     10,
                     -60,
                     0,
                     15,
                     0,
                     90,
                     360,
                     0.5f,
                     0.5f,
                     0,
                     0,
                     0,
                     0,
                     4,
                     1,
                     30,
                     10,
                     {0.5f, 0.5f, 0.5f, 1},
                     {0.5f, 0.5f, 0.5f, 0.5f},
                     kBlack,
                     kNone,
                     4,
                     0,
                     true};
// The particles barely move by themselves, at a speed of 15; the gravity of -200, 200 sweeps them
// to the upper left as a tail.
const Preset kMeteor{150,
                     -1,
                     {-200, 200},
                     15,
                     5,
                     0,
                     0,
                     0,
                     0,
                     90,
                     360,
                     0.5f,
                     0.5f,
                     0,
                     0,
                     0,
                     0,
                     2,
                     1,
                     60,
                     10,
                     {0.2f, 0.4f, 0.7f, 1},
                     {0, 0, 0.2f, 0.1f},
                     kBlack,
                     kNone,
                     2,
                     0,
                     true};
// Speed, angle, life and size have no variance, so successive particles follow the same curve and
// line up as one arm. Variance in any of the motion values would blur it.
const Preset kSpiral{500,
                     -1,
                     {0, 0},
                     150,
                     0,
                     -380,
                     0,
                     45,
                     0,
                     90,
                     0,
                     0.5f,
                     0.5f,
                     0,
                     0,
                     0,
                     0,
                     12,
                     0,
                     20,
                     0,
                     {0.5f, 0.5f, 0.5f, 1},
                     {0.5f, 0.5f, 0.5f, 0},
                     {0.5f, 0.5f, 0.5f, 1},
                     {0.5f, 0.5f, 0.5f, 0},
                     12,
                     0,
                     false};
// The divisor equals the duration here, not the life: 700 / 0.1 is 7000 per second, which releases
// the pool in one burst of a tenth of a second. The particles then live 3 to 7 seconds.
const Preset kExplosion{700,
                        0.1f,
                        {0, 0},
                        70,
                        40,
                        0,
                        0,
                        0,
                        0,
                        90,
                        360,
                        0.5f,
                        0.5f,
                        0,
                        0,
                        0,
                        0,
                        5,
                        2,
                        15,
                        10,
                        {0.7f, 0.1f, 0.2f, 1},
                        {0.5f, 0.5f, 0.5f, 0},
                        {0.5f, 0.5f, 0.5f, 0},
                        {0.5f, 0.5f, 0.5f, 0},
                        0.1f,
                        0,
                        false};
// Drifts up from the bottom edge in a narrow cone of 5 degrees to either side; the tiny colour
// variance of 0.02 keeps it grey.
const Preset kSmoke{200,
                    -1,
                    {0, 0},
                    25,
                    10,
                    0,
                    0,
                    0,
                    0,
                    90,
                    5,
                    0.5f,
                    0,
                    0,
                    0,
                    20,
                    0,
                    4,
                    1,
                    60,
                    10,
                    {0.8f, 0.8f, 0.8f, 1},
                    {0.02f, 0.02f, 0.02f, 0},
                    kBlack,
                    kNone,
                    4,
                    0,
                    false};
// Starts 10 points above the top edge, so flakes don't pop into view. Half the width plus or minus
// half the width covers the full width. The fixed rate of 10 with lives of up to 60 seconds needs
// at most about 600 of the 700 particles.
const Preset kSnow{700,   -1, {0, -1}, 5,    1, 0,  1,  0,  1, -90,          5,     0.5f,
                   1,     10, 0.5f,    0,    0, 45, 15, 10, 5, {1, 1, 1, 1}, kNone, {1, 1, 1, 0},
                   kNone, 0,  10,      false};
// The same spread over the full width as for snow, but with a life of 4.5 seconds: at 20 per
// second about 90 drops are alive, so a larger pool would not make the rain denser. Raise
// fixedRate for that.
const Preset kRain{1000,      -1,
                   {10, -10}, 130,
                   30,        0,
                   1,         0,
                   1,         -90,
                   5,         0.5f,
                   1,         0,
                   0.5f,      0,
                   0,         4.5f,
                   0,         4,
                   2,         {0.7f, 0.8f, 1, 1},
                   kNone,     {0.7f, 0.8f, 1, 0.5f},
                   kNone,     0,
                   20,        false};

// Asks for the director only if there is one, so building an effect doesn't create it. Without a
// director the size is zero and the fractions contribute nothing: fire then sits at 0, 60.
GXSize windowSize()
{
    return GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getWinSize() : GXSizeZero;
}

// Copies a table into a system whose base initialisation has already run; that call resets the
// blend function and emitter mode and sets the particle count used for the rate.
void configure(GXParticleSystemQuad* s, const Preset& p, bool sunOrder)
{
    // The order matters because setting a texture in GXParticleSystem also derives the opacity
    // flag from the current blend function. Additive first means the texture sees the additive
    // pair and the flag stays off. In the other order the texture sees the default pair, and the
    // additive pair set afterwards leaves the flag as it is.
    if (sunOrder)
        s->setBlendAdditive(p.additive);
    s->setDuration(p.duration);
    s->setEmitterMode(kGXParticleModeGravity);
    s->setGravity(p.gravity);
    s->setSpeed(p.speed);
    s->setSpeedVar(p.speedVar);
    s->setRadialAccel(p.radial);
    s->setRadialAccelVar(p.radialVar);
    s->setTangentialAccel(p.tangential);
    s->setTangentialAccelVar(p.tangentialVar);
    s->setAngle(p.angle);
    s->setAngleVar(p.angleVar);
    GXSize w = windowSize();
    s->setPosition(GXPoint(w.width * p.posXOfW, w.height * p.posYOfH + p.posYOffset));
    s->setPosVar(GXPoint(w.width * p.posVarXOfW + p.posVarX, p.posVarY));
    s->setLife(p.life);
    s->setLifeVar(p.lifeVar);
    s->setStartSize(p.startSize);
    s->setStartSizeVar(p.startSizeVar);
    // A marker, not a size: particles keep their start size for life.
    s->setEndSize(kGXParticleStartSizeEqualToEndSize);
    s->setStartColor(p.start);
    s->setStartColorVar(p.startVar);
    s->setEndColor(p.end);
    s->setEndColorVar(p.endVar);
    // Uses the actual count, so a custom number scales the effect: fire with 60 particles emits 20
    // per second. The zero test also keeps the fixed-rate tables from dividing by 0.
    s->setEmissionRate(p.rateDivisor != 0 ? static_cast<float>(s->getTotalParticles()) / p.rateDivisor : p.fixedRate);
    // Without a decodable image the system simply stays untextured; its creation still succeeds.
    if (GXTexture2D* texture = getDefaultParticleTexture())
        s->setTexture(texture);
    if (!sunOrder)
        s->setBlendAdditive(p.additive);
}

// Returns an autoreleased object, which the caller must retain to keep, or null if initialisation
// fails. The argument n is ignored when useInit is set.
template <class T>
T* make(bool useInit, unsigned int n)
{
    auto* system = new T();
    if (useInit ? system->init() : system->initWithTotalParticles(n))
        return static_cast<T*>(system->autorelease());
    system->release();
    return nullptr;
}

} // namespace

// Returns the shared texture without giving the caller a reference of its own, or null if the
// embedded image can't be decoded. A failure isn't remembered, so the next call tries again.
GXTexture2D* getDefaultParticleTexture()
{
    GXTextureCache* cache = GXTextureCache::sharedTextureCache();
    if (GXTexture2D* texture = cache->textureForKey(kFireTextureKey))
        return texture;
    auto* image = new GXImage();
    GXTexture2D* texture = nullptr;
    if (image->initWithImageData(kGXParticleFireImage, static_cast<int>(kGXParticleFireImageLength), GXImage::kFmtPng,
                                 0, 0, 8))
        texture = cache->addUIImage(image, kFireTextureKey, false);
    // Drops this function's own reference on both paths, whether or not the image could be
    // decoded.
    image->release();
    return texture;
}

// Defines the four methods of a preset class. The base initialiser is called by its qualified
// name, since an unqualified call would recurse into the same method. The table is named, not
// copied, so editing a table changes all later objects of that class.
#define GX_PARTICLE_PRESET_IMPL(Name, table, sunOrder)                                                                 \
    Name* Name::create() { return make<Name>(true, 0); }                                                               \
    Name* Name::createWithTotalParticles(unsigned int n) { return make<Name>(false, n); }                              \
    bool Name::init() { return initWithTotalParticles(table.pool); }                                                   \
    bool Name::initWithTotalParticles(unsigned int n)                                                                  \
    {                                                                                                                  \
        if (!GXParticleSystemQuad::initWithTotalParticles(n))                                                          \
            return false;                                                                                              \
        configure(this, table, sunOrder);                                                                              \
        return true;                                                                                                   \
    }

GX_PARTICLE_PRESET_IMPL(GXParticleFire, kFire, false)
GX_PARTICLE_PRESET_IMPL(GXParticleFireworks, kFireworks, false)
GX_PARTICLE_PRESET_IMPL(GXParticleSun, kSun, true)
GX_PARTICLE_PRESET_IMPL(GXParticleGalaxy, kGalaxy, false)
GX_PARTICLE_PRESET_IMPL(GXParticleFlower, kFlower, false)
GX_PARTICLE_PRESET_IMPL(GXParticleMeteor, kMeteor, false)
GX_PARTICLE_PRESET_IMPL(GXParticleSpiral, kSpiral, false)
GX_PARTICLE_PRESET_IMPL(GXParticleExplosion, kExplosion, false)
GX_PARTICLE_PRESET_IMPL(GXParticleSmoke, kSmoke, false)
GX_PARTICLE_PRESET_IMPL(GXParticleSnow, kSnow, false)
GX_PARTICLE_PRESET_IMPL(GXParticleRain, kRain, false)

} // namespace gx
