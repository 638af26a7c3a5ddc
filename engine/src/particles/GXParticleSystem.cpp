/*
 * Simulates an emitter and its particles. Initialisation allocates a fixed pool and takes the
 * settings from setters or from a property list; update() then emits, ages, moves and retires
 * particles and hands their positions to updateQuadWithParticle(). The live particles always fill
 * the front of the pool, so a retired one is overwritten by the last. A system draws its own quads
 * or, when it has a batch node, writes into that node's atlas, in which case every particle also
 * carries the index of its quad within the system's run.
 */
#include "gx/GXParticleSystem.h"
#include "drawing/GXBlendValues.h"
#include "gx/GXAmbientChanges.h"

#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXImage.h"
#include "gx/GXParticleBatchNode.h"
#include "gx/GXPointMath.h"
#include "gx/GXScheduler.h"
#include "gx/GXString.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"
#include "gx/ZipUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace gx {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Uniform within the variance to either side: a mean of 60 and a variance of 20 give 40 to 80. The
// result can be negative, so callers clamp where that matters.
float varied(float mean, float variance) { return mean + variance * gxRandomMinus1To1(); }

// Channels vary independently and are cut to 0 to 1, so a mean of 1 with variance 0.5 yields
// exactly 1 about half the time.
gxColor4F clampedColor(const gxColor4F& mean, const gxColor4F& variance)
{
    return {clampf(varied(mean.r, variance.r), 0, 1), clampf(varied(mean.g, variance.g), 0, 1),
            clampf(varied(mean.b, variance.b), 0, 1), clampf(varied(mean.a, variance.a), 0, 1)};
}

// Property-list values are text: reals with atof, integers with atoi, empty as 0.
struct PlistReader {
    GXDictionary* dict;
    float real(const char* key) const { return static_cast<float>(std::atof(dict->valueForKey(key)->getCString())); }
    int integer(const char* key) const { return std::atoi(dict->valueForKey(key)->getCString()); }
    // A count: negative as 0, beyond the range of unsigned int as its largest value.
    unsigned int count(const char* key) const
    {
        // Parsed wider than the result so that the clamp sees the real value: "-5" becomes 0
        // instead of wrapping to a huge count, and "5000000000" becomes 4294967295 for
        // initWithTotalParticles() to judge.
        long long v = std::strtoll(dict->valueForKey(key)->getCString(), nullptr, 10);
        return static_cast<unsigned int>(std::clamp<long long>(v, 0, std::numeric_limits<unsigned int>::max()));
    }
    // Compares exact text: empty, "0" and "false" are false, while anything else, "False"
    // included, is true.
    bool boolean(const char* key) const
    {
        const std::string& v = dict->valueForKey(key)->getString();
        return !(v.empty() || v == "0" || v == "false");
    }
    const std::string& text(const char* key) const { return dict->valueForKey(key)->getString(); }
};

// The file's directory replaces the name's own one.
std::string textureNameIn(const std::string& name, const std::string& dirname)
{
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return dirname + name;
    if (name.substr(0, slash + 1) != dirname)
        return dirname + name.substr(slash + 1);
    return name;
}

} // namespace

// Maps 0 to -1 and RAND_MAX to 1, both ends included. It draws from the C library's shared
// sequence, so std::srand() decides whether effects repeat.
float gxRandomMinus1To1() { return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX) * 2.0f - 1.0f; }

GXParticleSystem::GXParticleSystem() = default;

GXParticleSystem::~GXParticleSystem()
{
    // The pool comes from calloc, so it has to be freed this way and not with delete.
    std::free(m_pParticles);
    if (m_pTexture)
        m_pTexture->release();
}

GXParticleSystem* GXParticleSystem::create(const char* plistFile)
{
    auto* system = new GXParticleSystem();
    return gxKeepIfInitialised(system, system->initWithFile(plistFile));
}

GXParticleSystem* GXParticleSystem::createWithTotalParticles(unsigned int n)
{
    auto* system = new GXParticleSystem();
    return gxKeepIfInitialised(system, system->initWithTotalParticles(n));
}

bool GXParticleSystem::init() { return initWithTotalParticles(150); }

bool GXParticleSystem::initWithTotalParticles(unsigned int n)
{
    // Checked before anything is changed, so a refused count, such as one from a damaged list,
    // leaves the system as it was.
    if (n > kMaxTotalParticles) {
        log(LogSeverity::warning, "",
            format("particle system of %u particles refused: at most %u", n, kMaxTotalParticles));
        return false;
    }
    m_uTotalParticles = n;
    std::free(m_pParticles);
    // At least one element is requested because calloc may return null for a size of 0, which
    // would look like a failed allocation.
    m_pParticles = static_cast<sGXParticle*>(std::calloc(n ? n : 1, sizeof(sGXParticle)));
    if (!m_pParticles)
        return false;
    m_uAllocatedParticles = n;
    if (m_pBatchNode)
        for (unsigned int i = 0; i < n; ++i)
            m_pParticles[i].atlasIndex = i;
    m_bIsActive = true;
    m_tBlendFunc = {kGL_ONE, kGL_ONE_MINUS_SRC_ALPHA};
    m_ePositionType = kGXPositionTypeFree;
    m_nEmitterMode = kGXParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    m_bTransformSystemDirty = false;
    scheduleUpdateWithPriority(1);
    return true;
}

bool GXParticleSystem::initWithFile(const char* plistFile)
{
    if (!plistFile)
        return false;
    // The full path is used for reading, but the texture's folder below is taken from the name as
    // passed in: "fx/fire.plist" gives "fx/".
    m_sPlistFile = GXFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    GXDictionary* dict = GXDictionary::createWithContentsOfFileThreadSafe(m_sPlistFile.c_str());
    if (!dict)
        return false;
    std::string name = plistFile;
    std::size_t slash = name.rfind('/');
    std::string dirname = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    bool ok = initWithDictionary(dict, dirname.c_str());
    // The dictionary is owned here, so it is released whether or not the initialisation succeeded.
    dict->release();
    return ok;
}

bool GXParticleSystem::initWithDictionary(GXDictionary* dictionary) { return initWithDictionary(dictionary, ""); }

bool GXParticleSystem::initWithDictionary(GXDictionary* dictionary, const char* dirname)
{
    if (!dictionary)
        return false;
    PlistReader p{dictionary};
    // Has to come before the keys are read, since it resets the blend function and emitter mode
    // that the list then sets.
    if (!initWithTotalParticles(p.count("maxParticles")))
        return false;
    readCommonKeys(dictionary);
    if (!readEmitterKeys(dictionary))
        return false;
    m_fLife = p.real("particleLifespan");
    m_fLifeVar = p.real("particleLifespanVariance");
    // Keeps the pool about full: 250 particles with a life of 2.5 seconds give 100 per second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;
    if (m_pBatchNode)
        return true; // the batch's texture is used
    return loadTextureFromDictionary(dictionary, dirname ? dirname : "");
}

void GXParticleSystem::readCommonKeys(GXDictionary* dictionary)
{
    PlistReader p{dictionary};
    m_fAngle = p.real("angle");
    m_fAngleVar = p.real("angleVariance");
    m_fDuration = p.real("duration");
    // Stored directly, without updateBlendFunc(). If a texture is loaded later, setTexture() may
    // still adjust the pair to the texture's alpha.
    m_tBlendFunc.src = static_cast<unsigned int>(p.integer("blendFuncSource"));
    m_tBlendFunc.dst = static_cast<unsigned int>(p.integer("blendFuncDestination"));
    m_tStartColor = {p.real("startColorRed"), p.real("startColorGreen"), p.real("startColorBlue"),
                     p.real("startColorAlpha")};
    m_tStartColorVar = {p.real("startColorVarianceRed"), p.real("startColorVarianceGreen"),
                        p.real("startColorVarianceBlue"), p.real("startColorVarianceAlpha")};
    m_tEndColor = {p.real("finishColorRed"), p.real("finishColorGreen"), p.real("finishColorBlue"),
                   p.real("finishColorAlpha")};
    m_tEndColorVar = {p.real("finishColorVarianceRed"), p.real("finishColorVarianceGreen"),
                      p.real("finishColorVarianceBlue"), p.real("finishColorVarianceAlpha")};
    m_fStartSize = p.real("startParticleSize");
    m_fStartSizeVar = p.real("startParticleSizeVariance");
    m_fEndSize = p.real("finishParticleSize");
    m_fEndSizeVar = p.real("finishParticleSizeVariance");
    float x = p.real("sourcePositionx");
    float y = p.real("sourcePositiony");
    // This moves the node itself. The particles' own origin, m_tSourcePosition, is a separate
    // offset that the list doesn't touch.
    setPosition(GXPoint(x, y));
    m_tPosVar = GXPoint(p.real("sourcePositionVariancex"), p.real("sourcePositionVariancey"));
    m_fStartSpin = p.real("rotationStart");
    m_fStartSpinVar = p.real("rotationStartVariance");
    m_fEndSpin = p.real("rotationEnd");
    m_fEndSpinVar = p.real("rotationEndVariance");
}

// The keys of the list's emitter mode; false for a mode that does not exist.
bool GXParticleSystem::readEmitterKeys(GXDictionary* dictionary)
{
    PlistReader p{dictionary};
    // Just the keys of the chosen mode are read; fields of the other mode keep their values.
    m_nEmitterMode = p.integer("emitterType");
    if (m_nEmitterMode == kGXParticleModeGravity) {
        m_tGravity = GXPoint(p.real("gravityx"), p.real("gravityy"));
        m_fSpeed = p.real("speed");
        m_fSpeedVar = p.real("speedVariance");
        m_fRadialAccel = p.real("radialAcceleration");
        m_fRadialAccelVar = p.real("radialAccelVariance");
        m_fTangentialAccel = p.real("tangentialAcceleration");
        m_fTangentialAccelVar = p.real("tangentialAccelVariance");
        m_bRotationIsDir = p.boolean("rotationIsDir");
        return true;
    }
    if (m_nEmitterMode == kGXParticleModeRadius) {
        // Particles start at the list's maximum radius and end at its minimum, so they normally
        // spiral inwards. The end radius gets no variance.
        m_fStartRadius = p.real("maxRadius");
        m_fStartRadiusVar = p.real("maxRadiusVariance");
        m_fEndRadius = p.real("minRadius");
        m_fEndRadiusVar = 0;
        m_fRotatePerSecond = p.real("rotatePerSecond");
        m_fRotatePerSecondVar = p.real("rotatePerSecondVariance");
        return true;
    }
    return false;
}

// Tries the named file first, then the image embedded in the list as base64 text around compressed
// data. Having neither counts as success without a texture; embedded data that can't be decoded is
// a failure.
bool GXParticleSystem::loadTextureFromDictionary(GXDictionary* dictionary, const char* dirname)
{
    PlistReader p{dictionary};
    m_bOpacityModifyRGB = false;
    std::string name = textureNameIn(p.text("textureFileName"), dirname);
    // A list without a file name leaves only its folder: that names no image.
    if (!name.empty() && name.back() != '/') {
        GXFileUtils* files = GXFileUtils::sharedFileUtils();
        bool notify = files->isPopupNotify();
        // A missing file is expected when the image is embedded, so the notice is switched off for
        // this one lookup and then put back to what it was.
        files->setPopupNotify(false);
        GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(name.c_str());
        files->setPopupNotify(notify);
        if (texture) {
            setTexture(texture);
            return true;
        }
    }
    const std::string& data = p.text("textureImageData");
    if (data.empty())
        return true;
    unsigned char* decoded = nullptr;
    unsigned int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                              static_cast<unsigned int>(data.size()), &decoded);
    // Takes ownership before the check, so the buffer is freed on each return below; the inflated
    // buffer is handled in the same way.
    std::unique_ptr<unsigned char[]> decodedOwner(decoded);
    if (!decoded || decodedLength == 0)
        return false;
    unsigned char* inflated = nullptr;
    int inflatedLength = ZipUtils::gxInflateMemory(decoded, decodedLength, &inflated);
    std::unique_ptr<unsigned char[]> inflatedOwner(inflated);
    if (!inflated || inflatedLength <= 0)
        return false;
    auto* image = new GXImage();
    bool ok = image->initWithImageData(inflated, inflatedLength, GXImage::kFmtUnKnown, 0, 0, 8);
    // Cached under the texture's name, although the pixels came from the list and not from a file.
    if (ok)
        setTexture(GXTextureCache::sharedTextureCache()->addUIImage(image, name.c_str(), false));
    image->release();
    return ok;
}

// Fills the first free slot, just behind the live particles. False means there is no pool or it is
// full.
bool GXParticleSystem::addParticle()
{
    if (!m_pParticles || isFull())
        return false;
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

void GXParticleSystem::initParticle(sGXParticle* particle)
{
    particle->timeToLive = std::max(0.0f, varied(m_fLife, m_fLifeVar));
    particle->pos.x = varied(m_tSourcePosition.x, m_tPosVar.x);
    particle->pos.y = varied(m_tSourcePosition.y, m_tPosVar.y);
    gxColor4F start = clampedColor(m_tStartColor, m_tStartColorVar);
    gxColor4F end = clampedColor(m_tEndColor, m_tEndColorVar);
    // With a life of 0 the divisions below give infinities or NaN. They are never applied, because
    // update() retires such a particle before moveParticle() gets to it.
    const float life = particle->timeToLive;
    particle->color = start;
    particle->deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                            (end.a - start.a) / life};
    float startSize = std::max(0.0f, varied(m_fStartSize, m_fStartSizeVar));
    particle->size = startSize;
    // Compares with the marker for "same as start", not with a real size.
    if (m_fEndSize == kGXParticleStartSizeEqualToEndSize) {
        particle->deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, varied(m_fEndSize, m_fEndSizeVar));
        particle->deltaSize = (endSize - startSize) / life;
    }
    float startSpin = varied(m_fStartSpin, m_fStartSpinVar);
    float endSpin = varied(m_fEndSpin, m_fEndSpinVar);
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / life;
    // Remembers where the emitter was at birth, in world space or in the parent's space, so that
    // moveParticle() can cancel the emitter's later movement. The grouped type follows the emitter
    // and never reads this field.
    if (m_ePositionType == kGXPositionTypeFree)
        particle->startPos = convertToWorldSpace(GXPointZero);
    else if (m_ePositionType == kGXPositionTypeRelative)
        particle->startPos = m_obPosition;
    float a = varied(m_fAngle, m_fAngleVar) * kDegreesToRadians;
    if (m_nEmitterMode == kGXParticleModeGravity) {
        float s = varied(m_fSpeed, m_fSpeedVar);
        particle->dir = GXPoint(std::cos(a) * s, std::sin(a) * s);
        particle->radialAccel = varied(m_fRadialAccel, m_fRadialAccelVar);
        particle->tangentialAccel = varied(m_fTangentialAccel, m_fTangentialAccelVar);
        // Replaces the start spin by the flight direction in degrees. The sign is flipped because
        // node rotation runs clockwise: flying at 45 degrees gives -45. The spin rate set above
        // still applies.
        if (m_bRotationIsDir)
            particle->rotation = -(gxpToAngle(particle->dir) * 57.29578f);
    } else {
        float startRadius = varied(m_fStartRadius, m_fStartRadiusVar);
        float endRadius = varied(m_fEndRadius, m_fEndRadiusVar);
        particle->radius = startRadius;
        particle->deltaRadius =
            m_fEndRadius == kGXParticleStartRadiusEqualToEndRadius ? 0 : (endRadius - startRadius) / life;
        particle->angle = a;
        // Despite its name the field holds radians per second, as moveParticle() adds it straight
        // to an angle in radians: 360 is stored as about 6.283.
        particle->degreesPerSecond = varied(m_fRotatePerSecond, m_fRotatePerSecondVar) * kDegreesToRadians;
    }
}

// Stops emission only; live particles go on until their lives run out.
void GXParticleSystem::stopSystem()
{
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

// Live particles aren't dropped here but marked as expired, so that the next update of a visible
// system retires them and their quads properly.
void GXParticleSystem::resetSystem()
{
    m_bIsActive = true;
    m_fElapsed = 0;
    for (unsigned int i = 0; i < m_uParticleCount; ++i)
        m_pParticles[i].timeToLive = 0;
}

bool GXParticleSystem::isFull() { return m_uParticleCount == m_uTotalParticles; }

// Must use the same space as startPos in initParticle(), since moveParticle() subtracts one from
// the other.
GXPoint GXParticleSystem::currentReferencePoint()
{
    if (m_ePositionType == kGXPositionTypeFree)
        return convertToWorldSpace(GXPointZero);
    if (m_ePositionType == kGXPositionTypeRelative)
        return m_obPosition;
    return GXPointZero;
}

void GXParticleSystem::update(float dt)
{
    if (m_bIsActive || m_uParticleCount > 0) {
        // An emitter that never stops is a decoration: shown at the ambient rate.
        std::optional<AmbientChanges> ambient;
        // The guard lasts to the end of this block, so it covers just the change notice below it.
        if (m_fDuration == kGXParticleDurationInfinity)
            ambient.emplace();
        noteContentChanged();
    }
    if (m_bIsActive && m_fEmissionRate != 0) {
        // Seconds between two births, despite the name: 83.3 per second gives 0.012. A frame of
        // 0.0167 then emits one particle and carries 0.0047 over to the next.
        float rate = 1.0f / m_fEmissionRate;
        // Time isn't saved up while the pool is full; otherwise the first free slots would be
        // followed by a burst.
        if (m_uParticleCount < m_uTotalParticles)
            m_fEmitCounter += dt;
        while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate) {
            if (!addParticle()) {
                stopSystem();
                return;
            }
            m_fEmitCounter -= rate;
        }
        m_fElapsed += dt;
        if (m_fDuration != kGXParticleDurationInfinity && m_fDuration < m_fElapsed)
            stopSystem();
    }
    m_uParticleIdx = 0;
    GXPoint reference = currentReferencePoint();
    // A hidden system doesn't age or move its particles, though it still emits until the pool is
    // full.
    if (m_bVisible) {
        while (m_uParticleIdx < m_uParticleCount) {
            sGXParticle* p = &m_pParticles[m_uParticleIdx];
            p->timeToLive -= dt;
            if (p->timeToLive > 0) {
                moveParticle(p, dt, reference);
                // Advances only past a survivor. After a retirement the same slot holds the former
                // last particle, which still needs its turn.
                ++m_uParticleIdx;
            } else if (!retireParticle(m_uParticleIdx)) {
                // The system has just taken itself out of its parent, so nothing more may be done
                // in this update.
                return;
            }
        }
        m_bTransformSystemDirty = false;
    }
    // A batched system has written into the shared atlas, which the batch node draws.
    if (!m_pBatchNode)
        postStep();
}

void GXParticleSystem::moveParticle(sGXParticle* p, float dt, const GXPoint& reference)
{
    if (m_nEmitterMode == kGXParticleModeGravity) {
        // The direction from the origin can't be normalised for a particle exactly on it, so it
        // gets no radial or tangential push in that step.
        GXPoint radial = p->pos.isNull() ? GXPointZero : gxpNormalize(p->pos);
        // A quarter turn counterclockwise: for a particle at 10, 0 the radial direction is 1, 0
        // and the tangential one 0, 1.
        GXPoint tangential(-radial.y, radial.x);
        GXPoint acceleration = radial * p->radialAccel + tangential * p->tangentialAccel + m_tGravity;
        // Velocity is updated before position, so this frame's acceleration already counts in this
        // frame's movement.
        p->dir += acceleration * dt;
        p->pos += p->dir * dt;
    } else {
        p->angle += p->degreesPerSecond * dt;
        p->radius += p->deltaRadius * dt;
        p->pos = GXPoint(-std::cos(p->angle) * p->radius, -std::sin(p->angle) * p->radius);
    }
    p->color.r += p->deltaColor.r * dt;
    p->color.g += p->deltaColor.g * dt;
    p->color.b += p->deltaColor.b * dt;
    p->color.a += p->deltaColor.a * dt;
    p->size = std::max(0.0f, p->size + p->deltaSize * dt);
    p->rotation += p->deltaRotation * dt;
    GXPoint screen = p->pos;
    // Takes back the emitter's movement since birth: born at x 100 with the emitter now at 130,
    // the particle is shifted by -30 and so stays where it was on screen.
    if (m_ePositionType != kGXPositionTypeGrouped)
        screen = p->pos - (reference - p->startPos);
    // The batch node draws with its own transform and not this node's, so the position has to be
    // added by hand.
    if (m_pBatchNode)
        screen += m_obPosition;
    updateQuadWithParticle(p, screen);
}

// Removes a particle by moving the last one into its slot, which avoids shifting the rest but
// changes their order. Returns false if the system has removed itself from its parent.
bool GXParticleSystem::retireParticle(unsigned int index)
{
    unsigned int atlasIndex = m_pParticles[index].atlasIndex;
    unsigned int last = m_uParticleCount - 1;
    if (index != last)
        m_pParticles[index] = m_pParticles[last];
    if (m_pBatchNode) {
        m_pBatchNode->disableParticle(m_uAtlasIndex + atlasIndex);
        // The moved particle keeps its own quad, and the freed quad goes to the vacated slot.
        // Retiring slot 1 of 4 copies slot 3 there and gives slot 3 the dead particle's quad, so
        // no two slots ever share one.
        m_pParticles[last].atlasIndex = atlasIndex;
    }
    --m_uParticleCount;
    if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish) {
        unscheduleUpdate();
        // Alive until the frame's pool drains: the scheduler is still inside this update.
        retain();
        autorelease();
        if (m_pParent)
            m_pParent->removeChild(this, true);
        return false;
    }
    return true;
}

void GXParticleSystem::setTexture(GXTexture2D* texture)
{
    if (m_pTexture == texture)
        return;
    // The new texture is retained before the old one is released. Null is accepted and leaves the
    // system without a texture.
    if (texture)
        texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
    updateBlendFunc();
}

void GXParticleSystem::setBlendFunc(gxBlendFunc blendFunc)
{
    if (m_tBlendFunc == blendFunc)
        return;
    m_tBlendFunc = blendFunc;
    updateBlendFunc();
}

// Matches the blend pair to the texture's alpha. Only the premultiplied pair is touched: it is
// kept, with the opacity flag set, for premultiplied textures and replaced by the straight alpha
// pair for others. Other pairs just clear the flag.
void GXParticleSystem::updateBlendFunc()
{
    if (!m_pTexture)
        return;
    m_bOpacityModifyRGB = false;
    if (m_tBlendFunc.src == kGL_ONE && m_tBlendFunc.dst == kGL_ONE_MINUS_SRC_ALPHA) {
        if (m_pTexture->hasPremultipliedAlpha())
            m_bOpacityModifyRGB = true;
        else
            m_tBlendFunc = {kGL_SRC_ALPHA, kGL_ONE_MINUS_SRC_ALPHA};
    }
}

bool GXParticleSystem::isBlendAdditive() { return m_tBlendFunc.src == kGL_SRC_ALPHA && m_tBlendFunc.dst == kGL_ONE; }

// Writes the pair directly, without updateBlendFunc(), so the opacity flag keeps its value.
// Turning additive off picks the pair that suits the current texture, and premultiplied when there
// is none.
void GXParticleSystem::setBlendAdditive(bool additive)
{
    if (additive)
        m_tBlendFunc = {kGL_SRC_ALPHA, kGL_ONE};
    else if (!m_pTexture || m_pTexture->hasPremultipliedAlpha())
        m_tBlendFunc = {kGL_ONE, kGL_ONE_MINUS_SRC_ALPHA};
    else
        m_tBlendFunc = {kGL_SRC_ALPHA, kGL_ONE_MINUS_SRC_ALPHA};
}

// The batch isn't retained, so it has to clear this pointer when it lets the system go, as its
// removal methods do.
void GXParticleSystem::setBatchNode(GXParticleBatchNode* batchNode)
{
    if (m_pBatchNode == batchNode)
        return;
    m_pBatchNode = batchNode;
    if (batchNode)
        for (unsigned int i = 0; i < m_uTotalParticles; ++i)
            m_pParticles[i].atlasIndex = i;
}

void GXParticleSystem::setRotation(float r)
{
    // Raised here and in the scale setters below, and lowered by update() once the particles of a
    // visible system have been processed.
    m_bTransformSystemDirty = true;
    GXNode::setRotation(r);
}
void GXParticleSystem::setScale(float s)
{
    m_bTransformSystemDirty = true;
    GXNode::setScale(s);
}
void GXParticleSystem::setScaleX(float s)
{
    m_bTransformSystemDirty = true;
    GXNode::setScaleX(s);
}
void GXParticleSystem::setScaleY(float s)
{
    m_bTransformSystemDirty = true;
    GXNode::setScaleY(s);
}

} // namespace gx
