/*
 * Settings on the node describe what a new particle should look like, and each particle then
 * carries its own values in a record of the pool. Time enters through update, with separate steps
 * for emitting, initialising, moving and retiring particles. Subclasses join in through virtual
 * hooks that are empty here, one taking a particle and a position and one for the end of a step. A
 * system can also belong to a batch node, in which case its atlas index tells where its quads
 * start. A pool must be set up by one of the init methods before there is anything to simulate.
 */
#pragma once
// The particle system node: a fixed pool of particles emitted at a rate,
// each drawn from a mean and a variance per property, moved in gravity or
// radius mode and retired when its life runs out. Configured in code, by the
// presets or from a property list whose texture is a named image file or a
// Base64 + zlib/gzip image embedded in the list. This class simulates only;
// GXParticleSystemQuad writes and draws the quads. Live particles are always
// the first particleCount records of the pool, which holds at most
// kMaxTotalParticles.

#include "gx/GXNode.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTypes.h"

#include <string>

namespace gx {

class GXDictionary;
class GXParticleBatchNode;

// The state of one live particle. Fields for both emitter modes sit side by side and do not share
// storage, so changing the mode does not reinterpret old values, but it does not fill in the other
// mode's fields either.
struct sGXParticle {
    GXPoint pos;
    GXPoint startPos;
    gxColor4F color;
    gxColor4F deltaColor;
    float size;
    float deltaSize;
    float rotation;
    float deltaRotation;
    float timeToLive;
    // The particle's own slot number, not to be confused with the system's m_uAtlasIndex, which
    // belongs to the whole block.
    unsigned int atlasIndex;
    // gravity mode
    GXPoint dir;
    float radialAccel;
    float tangentialAccel;
    // radius mode
    float angle;
    float degreesPerSecond;
    float radius;
    float deltaRadius;
};

// All three are -1 and differ only in the property they are stored in. Those properties are
// floats, and -1 is exact in a float, so comparing with == works.
enum {
    kGXParticleDurationInfinity = -1,
    kGXParticleStartSizeEqualToEndSize = -1,
    kGXParticleStartRadiusEqualToEndRadius = -1
};
// Unnamed, and stored as a plain int: setEmitterMode accepts any number, so callers must keep to
// these two values.
enum { kGXParticleModeGravity = 0, kGXParticleModeRadius = 1 };
enum tGXPositionType { kGXPositionTypeFree = 0, kGXPositionTypeRelative = 1, kGXPositionTypeGrouped = 2 };

// A random term from -1 to 1, from the C library generator over its whole range.
float gxRandomMinus1To1();

class GXParticleSystem : public GXNode, public GXTextureProtocol {
public:
    // The pool is drawn as quads of one atlas; no effect of ours needs a
    // tenth of it, and a list asking for more is refused.
    static constexpr unsigned int kMaxTotalParticles = GXTextureAtlas::kMaxCapacity;

    GXParticleSystem();
    ~GXParticleSystem() override;

    static GXParticleSystem* create(const char* plistFile);
    static GXParticleSystem* createWithTotalParticles(unsigned int numberOfParticles);
    bool init() override;
    bool initWithFile(const char* plistFile);
    bool initWithDictionary(GXDictionary* dictionary);
    // The directory name is for finding the texture image when the list names a file.
    bool initWithDictionary(GXDictionary* dictionary, const char* dirname);

    bool addParticle();
    void initParticle(sGXParticle* particle);
    void stopSystem();
    void resetSystem();
    bool isFull();
    void update(float dt) override;

    void setScaleX(float s) override;
    void setScaleY(float s) override;
    void setScale(float s) override;
    void setRotation(float r) override;
    std::string getType() const override { return "GXParticleSystem"; }

    // texture protocol
    void setBlendFunc(gxBlendFunc blendFunc) override;
    gxBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    GXTexture2D* getTexture() override { return m_pTexture; }
    void setTexture(GXTexture2D* texture) override;

    // Null while the system is not in a batch, which is how it starts.
    virtual GXParticleBatchNode* getBatchNode() { return m_pBatchNode; }
    virtual void setBatchNode(GXParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex() { return m_uAtlasIndex; }
    // Only stores the number; quads already written to the atlas are not moved. With blocks of 100
    // and 50 quads in front, the third system in a batch starts at 150.
    virtual void setAtlasIndex(unsigned int index) { m_uAtlasIndex = index; }
    virtual unsigned int getParticleCount() { return m_uParticleCount; }
    virtual float getDuration() { return m_fDuration; }
    // Like the other one-line setters below, this stores the value without checking its range or
    // touching the particle records. kGXParticleDurationInfinity is the special value here.
    virtual void setDuration(float v) { m_fDuration = v; }
    // Returns a reference to the member, so a later setSourcePosition changes what the caller
    // sees; copy the point to keep the old value. The other getters that return references behave
    // the same way.
    virtual const GXPoint& getSourcePosition() { return m_tSourcePosition; }
    virtual void setSourcePosition(const GXPoint& v) { m_tSourcePosition = v; }
    virtual const GXPoint& getPosVar() { return m_tPosVar; }
    virtual void setPosVar(const GXPoint& v) { m_tPosVar = v; }
    virtual float getLife() { return m_fLife; }
    virtual void setLife(float v) { m_fLife = v; }
    virtual float getLifeVar() { return m_fLifeVar; }
    // A variance is the largest distance from the mean, not a statistical variance, since it is
    // scaled by a random term from -1 to 1. A life of 2 with a variance of 0.5 spans 1.5 to 2.5.
    virtual void setLifeVar(float v) { m_fLifeVar = v; }
    virtual float getAngle() { return m_fAngle; }
    virtual void setAngle(float v) { m_fAngle = v; }
    virtual float getAngleVar() { return m_fAngleVar; }
    virtual void setAngleVar(float v) { m_fAngleVar = v; }
    // Gravity has no field in sGXParticle, so it belongs to the system as a whole, while radial
    // and tangential acceleration are kept for each particle.
    virtual const GXPoint& getGravity() { return m_tGravity; }
    virtual void setGravity(const GXPoint& v) { m_tGravity = v; }
    virtual float getSpeed() { return m_fSpeed; }
    virtual void setSpeed(float v) { m_fSpeed = v; }
    virtual float getSpeedVar() { return m_fSpeedVar; }
    // When the variance exceeds the mean, the sum can fall below zero: a speed of 50 with a
    // variance of 60 spans -10 to 110.
    virtual void setSpeedVar(float v) { m_fSpeedVar = v; }
    virtual float getTangentialAccel() { return m_fTangentialAccel; }
    virtual void setTangentialAccel(float v) { m_fTangentialAccel = v; }
    virtual float getTangentialAccelVar() { return m_fTangentialAccelVar; }
    virtual void setTangentialAccelVar(float v) { m_fTangentialAccelVar = v; }
    virtual float getRadialAccel() { return m_fRadialAccel; }
    virtual void setRadialAccel(float v) { m_fRadialAccel = v; }
    virtual float getRadialAccelVar() { return m_fRadialAccelVar; }
    virtual void setRadialAccelVar(float v) { m_fRadialAccelVar = v; }
    virtual bool getRotationIsDir() { return m_bRotationIsDir; }
    virtual void setRotationIsDir(bool v) { m_bRotationIsDir = v; }
    // The radius and rotate-per-second settings belong to radius mode; gravity, speed and the two
    // accelerations belong to gravity mode.
    virtual float getStartRadius() { return m_fStartRadius; }
    virtual void setStartRadius(float v) { m_fStartRadius = v; }
    virtual float getStartRadiusVar() { return m_fStartRadiusVar; }
    virtual void setStartRadiusVar(float v) { m_fStartRadiusVar = v; }
    virtual float getEndRadius() { return m_fEndRadius; }
    virtual void setEndRadius(float v) { m_fEndRadius = v; }
    virtual float getEndRadiusVar() { return m_fEndRadiusVar; }
    virtual void setEndRadiusVar(float v) { m_fEndRadiusVar = v; }
    virtual float getRotatePerSecond() { return m_fRotatePerSecond; }
    virtual void setRotatePerSecond(float v) { m_fRotatePerSecond = v; }
    virtual float getRotatePerSecondVar() { return m_fRotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float v) { m_fRotatePerSecondVar = v; }
    // There is no matching setter; stopSystem and resetSystem are the calls for stopping and
    // restarting.
    virtual bool isActive() { return m_bIsActive; }
    // No additive flag is stored, so the answer has to come from the blend function, and replacing
    // that function can change it.
    virtual bool isBlendAdditive();
    virtual void setBlendAdditive(bool additive);
    virtual float getStartSize() { return m_fStartSize; }
    virtual void setStartSize(float v) { m_fStartSize = v; }
    virtual float getStartSizeVar() { return m_fStartSizeVar; }
    virtual void setStartSizeVar(float v) { m_fStartSizeVar = v; }
    virtual float getEndSize() { return m_fEndSize; }
    virtual void setEndSize(float v) { m_fEndSize = v; }
    virtual float getEndSizeVar() { return m_fEndSizeVar; }
    virtual void setEndSizeVar(float v) { m_fEndSizeVar = v; }
    virtual const gxColor4F& getStartColor() { return m_tStartColor; }
    virtual void setStartColor(const gxColor4F& v) { m_tStartColor = v; }
    virtual const gxColor4F& getStartColorVar() { return m_tStartColorVar; }
    virtual void setStartColorVar(const gxColor4F& v) { m_tStartColorVar = v; }
    virtual const gxColor4F& getEndColor() { return m_tEndColor; }
    virtual void setEndColor(const gxColor4F& v) { m_tEndColor = v; }
    virtual const gxColor4F& getEndColorVar() { return m_tEndColorVar; }
    virtual void setEndColorVar(const gxColor4F& v) { m_tEndColorVar = v; }
    virtual float getStartSpin() { return m_fStartSpin; }
    virtual void setStartSpin(float v) { m_fStartSpin = v; }
    virtual float getStartSpinVar() { return m_fStartSpinVar; }
    virtual void setStartSpinVar(float v) { m_fStartSpinVar = v; }
    virtual float getEndSpin() { return m_fEndSpin; }
    virtual void setEndSpin(float v) { m_fEndSpin = v; }
    virtual float getEndSpinVar() { return m_fEndSpinVar; }
    virtual void setEndSpinVar(float v) { m_fEndSpinVar = v; }
    virtual float getEmissionRate() { return m_fEmissionRate; }
    // Not checked against the pool. At 100 particles a second living 2 seconds each, about 200 are
    // alive at once, so a smaller pool fills up and holds emission back.
    virtual void setEmissionRate(float v) { m_fEmissionRate = v; }
    virtual unsigned int getTotalParticles() { return m_uTotalParticles; }
    // Here this changes the limit alone, not the pool: after allocating 100 records, setting 150
    // still leaves 100. Keep the value at or below getAllocatedParticles() unless a subclass
    // override enlarges the pool.
    virtual void setTotalParticles(unsigned int v) { m_uTotalParticles = v; }
    virtual bool getOpacityModifyRGB() { return m_bOpacityModifyRGB; }
    virtual void setOpacityModifyRGB(bool v) { m_bOpacityModifyRGB = v; }
    virtual tGXPositionType getPositionType() { return m_ePositionType; }
    virtual void setPositionType(tGXPositionType v) { m_ePositionType = v; }
    virtual bool isAutoRemoveOnFinish() { return m_bIsAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool v) { m_bIsAutoRemoveOnFinish = v; }
    virtual int getEmitterMode() { return m_nEmitterMode; }
    virtual void setEmitterMode(int v) { m_nEmitterMode = v; }
    // Refuses (with a log) a pool larger than kMaxTotalParticles.
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // Empty here, so the plain system produces nothing to draw; a subclass overrides it to turn
    // the particle into a quad.
    virtual void updateQuadWithParticle(sGXParticle*, const GXPoint&) {}
    virtual void postStep() {}
    // Goes through the virtual update with a step of zero, so a subclass's own update runs too
    // while no time passes.
    virtual void updateWithNoTime() { update(0.0f); }
    virtual void updateBlendFunc();

    const std::string& getPlistFile() const { return m_sPlistFile; }
    float getElapsed() const { return m_fElapsed; }
    unsigned int getParticleIndex() const { return m_uParticleIdx; }
    unsigned int getAllocatedParticles() const { return m_uAllocatedParticles; }
    // Null until a pool has been allocated. Only indexes below getParticleCount() hold live
    // particles; what lies beyond them is left over.
    sGXParticle* getParticles() const { return m_pParticles; }

protected:
    // Its result is the kind of point that moveParticle takes as its reference.
    GXPoint currentReferencePoint();
    void emit(float dt);
    void moveParticle(sGXParticle* p, float dt, const GXPoint& reference);
    // false when the update must end (the system removed itself)
    bool retireParticle(unsigned int index);
    // Returns nothing, so it cannot refuse a list; the two readers below it report failure through
    // their result.
    void readCommonKeys(GXDictionary* dictionary);
    bool readEmitterKeys(GXDictionary* dictionary);
    bool loadTextureFromDictionary(GXDictionary* dictionary, const char* dirname);

    std::string m_sPlistFile;
    float m_fElapsed = 0;
    GXPoint m_tGravity;
    float m_fSpeed = 0, m_fSpeedVar = 0;
    float m_fTangentialAccel = 0, m_fTangentialAccelVar = 0;
    float m_fRadialAccel = 0, m_fRadialAccelVar = 0;
    bool m_bRotationIsDir = false;
    float m_fStartRadius = 0, m_fStartRadiusVar = 0;
    float m_fEndRadius = 0, m_fEndRadiusVar = 0;
    float m_fRotatePerSecond = 0, m_fRotatePerSecondVar = 0;
    sGXParticle* m_pParticles = nullptr;
    // Kept between updates so that a part of a particle's due time is not lost: at 30 particles a
    // second and steps of 1/60 second, one is due every second step.
    float m_fEmitCounter = 0;
    unsigned int m_uParticleIdx = 0;
    GXParticleBatchNode* m_pBatchNode = nullptr;
    unsigned int m_uAtlasIndex = 0;
    bool m_bTransformSystemDirty = false;
    // How many records the pool really has, as opposed to m_uTotalParticles, the number the system
    // is set to use.
    unsigned int m_uAllocatedParticles = 0;
    bool m_bIsActive = true;
    // Retiring a particle must close the gap it leaves. With five alive and index 1 retired,
    // records 0 to 3 must be the live ones, so index 1 then holds another particle and has to be
    // looked at again. Pointers to single records therefore do not stay with one particle.
    unsigned int m_uParticleCount = 0;
    float m_fDuration = 0;
    GXPoint m_tSourcePosition;
    GXPoint m_tPosVar;
    float m_fLife = 0, m_fLifeVar = 0;
    float m_fAngle = 0, m_fAngleVar = 0;
    float m_fStartSize = 0, m_fStartSizeVar = 0;
    float m_fEndSize = 0, m_fEndSizeVar = 0;
    // Left undefined by the format; zero here so an unconfigured system emits black.
    gxColor4F m_tStartColor{0, 0, 0, 0}, m_tStartColorVar{0, 0, 0, 0};
    gxColor4F m_tEndColor{0, 0, 0, 0}, m_tEndColorVar{0, 0, 0, 0};
    float m_fStartSpin = 0, m_fStartSpinVar = 0;
    float m_fEndSpin = 0, m_fEndSpinVar = 0;
    float m_fEmissionRate = 0;
    unsigned int m_uTotalParticles = 0;
    GXTexture2D* m_pTexture = nullptr;
    // Starts with the same pair as the batch node's own blend function.
    gxBlendFunc m_tBlendFunc{1, 0x0303};
    bool m_bOpacityModifyRGB = false;
    tGXPositionType m_ePositionType = kGXPositionTypeFree;
    // When set, the system may remove itself during its own update. Code that calls update through
    // a raw pointer needs a reference of its own if it uses the system afterwards.
    bool m_bIsAutoRemoveOnFinish = false;
    int m_nEmitterMode = kGXParticleModeGravity;
};

} // namespace gx
