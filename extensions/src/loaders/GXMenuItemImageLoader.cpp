/*
 * Applies layout properties to menu items, image menu items and quad particle systems. Each
 * handler covers one value type, picks a setter by property name and passes other names to its
 * base loader; the image item loader falls back on the menu item loader, which falls back on
 * GXNodeLoader. A null callback, sprite frame or texture under a known name is dropped, so the
 * node keeps what it had. Values go straight to the node, with nothing stored in the loader.
 */
#include "gxext/loaders/GXMenuItemImageLoader.h"

#include "gxext/layout/GXBPropertySetters.h"

#include "gx/GXMenuItem.h"
#include "gx/GXParticleSystemQuad.h"

#include <map>

namespace gx {
namespace extension {

// ---- menu items

void GXMenuItemLoader::onHandlePropTypeBlock(GXNode* node, GXNode* parent, const std::string& name,
                                             GXBMenuItemCallback* value, GXBReader* reader)
{
    // The name is tested before the pointer, so a null callback under "block" ends here and is not
    // passed to the base loader.
    if (name != "block")
        GXNodeLoader::onHandlePropTypeBlock(node, parent, name, value, reader);
    else if (value)
        static_cast<GXMenuItem*>(node)->setTarget(value->target, value->handler);
}

void GXMenuItemLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                             GXBReader* reader)
{
    if (name == "isEnabled")
        static_cast<GXMenuItem*>(node)->setEnabled(value);
    else
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

GXMenuItemImageLoader* GXMenuItemImageLoader::create()
{
    return gxKeepIfInitialised(new GXMenuItemImageLoader(), true);
}
GXNode* GXMenuItemImageLoader::createGXNode(GXNode*, GXBReader*) { return GXMenuItemImage::create(); }

void GXMenuItemImageLoader::onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name,
                                                        GXSpriteFrame* value, GXBReader* reader)
{
    static const GXBPropertySetters<GXMenuItemImage, GXSpriteFrame*> setters{
        {"normalSpriteFrame", &GXMenuItemImage::setNormalSpriteFrame},
        {"selectedSpriteFrame", &GXMenuItemImage::setSelectedSpriteFrame},
        {"disabledSpriteFrame", &GXMenuItemImage::setDisabledSpriteFrame}};
    // holds and apply are split because there are three outcomes: an unknown name goes to the base
    // loader, a known name with a frame is set, and a known name with a null frame does nothing.
    // apply alone would hand the null to the setter.
    if (!setters.holds(name))
        GXMenuItemLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
    else if (value)
        setters.apply(node, name, value);
}

// ---- particle systems

GXParticleSystemQuadLoader* GXParticleSystemQuadLoader::create()
{
    return gxKeepIfInitialised(new GXParticleSystemQuadLoader(), true);
}
GXNode* GXParticleSystemQuadLoader::createGXNode(GXNode*, GXBReader*) { return GXParticleSystemQuad::create(); }

void GXParticleSystemQuadLoader::onHandlePropTypePoint(GXNode* node, GXNode* parent, const std::string& name,
                                                       GXPoint value, GXBReader* reader)
{
    // apply both tests the name and calls the setter; false means that the name is not in the
    // table.
    static const GXBPropertySetters<GXParticleSystemQuad, GXPoint> setters{
        {"posVar", &GXParticleSystemQuad::setPosVar}, {"gravity", &GXParticleSystemQuad::setGravity}};
    if (!setters.apply(node, name, value))
        GXNodeLoader::onHandlePropTypePoint(node, parent, name, value, reader);
}

void GXParticleSystemQuadLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name,
                                                       float value, GXBReader* reader)
{
    static const GXBPropertySetters<GXParticleSystemQuad, float> setters{
        {"emissionRate", &GXParticleSystemQuad::setEmissionRate}, {"duration", &GXParticleSystemQuad::setDuration}};
    if (!setters.apply(node, name, value))
        GXNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void GXParticleSystemQuadLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name,
                                                         int value, GXBReader* reader)
{
    // The test has to come before the cast to unsigned: with a 32-bit unsigned int, -1 would
    // become 4294967295 particles. Zero is let through.
    if (name != "totalParticles")
        GXNodeLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
    else if (value >= 0) // a negative count from a damaged file sets nothing
        static_cast<GXParticleSystemQuad*>(node)->setTotalParticles(static_cast<unsigned int>(value));
}

void GXParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(GXNode* node, GXNode* parent, const std::string& name,
                                                                int value, GXBReader* reader)
{
    if (name == "emitterMode")
        static_cast<GXParticleSystemQuad*>(node)->setEmitterMode(value);
    else
        GXNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
}

void GXParticleSystemQuadLoader::onHandlePropTypeFloatVar(GXNode* node, GXNode* parent, const std::string& name,
                                                          GXBFloatPair value, GXBReader* reader)
{
    using Setter = void (GXParticleSystem::*)(float);
    // Each row holds the value setter first and the variance setter second, in the order of the
    // incoming pair. Swapping them in a row would still compile, as both have the same type. For
    // "life" with the pair 2 and 0.5, the calls are setLife(2) and then setLifeVar(0.5).
    static const std::map<std::string, std::pair<Setter, Setter>> setters = {
        {"life", {&GXParticleSystem::setLife, &GXParticleSystem::setLifeVar}},
        {"startSize", {&GXParticleSystem::setStartSize, &GXParticleSystem::setStartSizeVar}},
        {"endSize", {&GXParticleSystem::setEndSize, &GXParticleSystem::setEndSizeVar}},
        {"startSpin", {&GXParticleSystem::setStartSpin, &GXParticleSystem::setStartSpinVar}},
        {"endSpin", {&GXParticleSystem::setEndSpin, &GXParticleSystem::setEndSpinVar}},
        {"angle", {&GXParticleSystem::setAngle, &GXParticleSystem::setAngleVar}},
        {"speed", {&GXParticleSystem::setSpeed, &GXParticleSystem::setSpeedVar}},
        {"tangentialAccel", {&GXParticleSystem::setTangentialAccel, &GXParticleSystem::setTangentialAccelVar}},
        {"radialAccel", {&GXParticleSystem::setRadialAccel, &GXParticleSystem::setRadialAccelVar}},
        {"startRadius", {&GXParticleSystem::setStartRadius, &GXParticleSystem::setStartRadiusVar}},
        {"endRadius", {&GXParticleSystem::setEndRadius, &GXParticleSystem::setEndRadiusVar}},
        {"rotatePerSecond", {&GXParticleSystem::setRotatePerSecond, &GXParticleSystem::setRotatePerSecondVar}},
    };
    // find is used because the map is const and an unknown name has to go to the base loader.
    auto it = setters.find(name);
    if (it == setters.end()) {
        GXNodeLoader::onHandlePropTypeFloatVar(node, parent, name, value, reader);
        return;
    }
    // The table holds members of GXParticleSystem, so the node is cast to that class and not to
    // the quad type.
    auto* particles = static_cast<GXParticleSystem*>(node);
    (particles->*(it->second.first))(value.first);
    (particles->*(it->second.second))(value.second);
}

void GXParticleSystemQuadLoader::onHandlePropTypeTexture(GXNode* node, GXNode* parent, const std::string& name,
                                                         GXTexture2D* value, GXBReader* reader)
{
    if (name != "texture")
        GXNodeLoader::onHandlePropTypeTexture(node, parent, name, value, reader);
    else if (value)
        static_cast<GXParticleSystemQuad*>(node)->setTexture(value);
}

void GXParticleSystemQuadLoader::onHandlePropTypeColor4FVar(GXNode* node, GXNode* parent, const std::string& name,
                                                            const GXBColor4FVar& value, GXBReader* reader)
{
    // The cast is made before the name is known, but the pointer is used only in the two colour
    // branches. It relies on createGXNode above having made the node.
    auto* particles = static_cast<GXParticleSystemQuad*>(node);
    if (name == "startColor") {
        // Colour and variance come as one property and are set together, so a new start colour
        // does not keep the old variance.
        particles->setStartColor(value.color);
        particles->setStartColorVar(value.variance);
    } else if (name == "endColor") {
        particles->setEndColor(value.color);
        particles->setEndColorVar(value.variance);
    } else {
        GXNodeLoader::onHandlePropTypeColor4FVar(node, parent, name, value, reader);
    }
}

void GXParticleSystemQuadLoader::onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name,
                                                           GXBBlendFunc value, GXBReader* reader)
{
    // Only the type changes on the way: source and destination are copied field by field into
    // gxBlendFunc.
    if (name == "blendFunc")
        static_cast<GXParticleSystemQuad*>(node)->setBlendFunc(gxBlendFunc{value.source, value.destination});
    else
        GXNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

} // namespace extension
} // namespace gx
