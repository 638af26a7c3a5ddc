// The property groups of the XML scene loader and the class applications
// built from them.

#include "gxext/xmlscene/GXBLoaderNodeFactory.h"

#include "gxext/xmlscene/GXBLoaderKeys.h"
#include "gxext/xmlscene/GXBLoaderNames.h"
#include "gxext/layout/GXBRecords.h"

#include "VRN/StringUtils.h"

#include "gx/GXAnimation.h"
#include "gx/GXArray.h"
#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXFileUtils.h"
#include "gx/GXGLProgram.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLayerColor.h"
#include "gx/GXLog.h"
#include "gxext/focus/FocusableObject.h"
#include "gx/GXParticleSystemQuad.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"
#include "gx/GXActionInterval.h"

#include <climits>
#include <map>
#include <regex>

namespace gx {
namespace extension {
namespace Properties {

namespace N = PropertyNames;
using NodeFactory::NodeFactoryParameters;

namespace {

void logAt(LogSeverity severity, const std::string& message) { log(severity, "", message); }

std::string lineOf(int line) { return "(line " + std::to_string(line) + ")"; }

// Calls f for every record of kind K in the list, in order.
template <class K, class F>
void forEach(const PropertyList& list, F f)
{
    for (const PropertyVariant& record : list)
        if (const K* k = std::get_if<K>(&record))
            f(*k);
}

// Nodes take degrees. Radians are multiplied by 180/pi, so 1.5708 becomes about 90. Any other unit
// than these two is logged and its number is used as degrees.
float rotationInDegrees(const StringFloatProperty& r)
{
    if (r.unit.text == "Radians")
        return r.value.value * 57.29578f;
    if (r.unit.text != "Degrees")
        logAt(LogSeverity::info, "Warning: loading GXB property '" + r.name + "': '" + r.unit.text +
                                     "' is not a valid angle unit. Using degrees." + lineOf(r.unit.line));
    return r.value.value;
}

// Turns the document name into the key stored on the node: "EXTRA_speed" becomes "speed".
std::string extraKey(const std::string& name) { return VRN::StringUtils::replaceAll(name, "EXTRA_", ""); }

// The node group: kept position and content size come back in the visitor.
NodeVisitor applyNodeGroup(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v;
    v.node = &node;
    // The visitor keeps a pointer to the caller's parameters, so it must not be used after they
    // are gone.
    v.parameters = &p;
    // Static because compiling a regex is costly and this function runs for each property list.
    static const std::regex extra(GXBKeys::kExtraPattern);
    for (const PropertyVariant& record : list) {
        // The record kind is tested before the name. A known name in a record of another kind,
        // such as position with two floats and no type, matches nothing and is skipped without a
        // message.
        if (const auto* r = std::get_if<TwoFloatOneIntProperty>(&record)) {
            if (r->name == N::position()) {
                node.setPositionAttributes(PositionAttributes(GXPoint(r->x.value, r->y.value), r->type.value));
                // The visitor gets the raw numbers together with their type, as written in the
                // document, so the callback can tell what was asked for without reading it back
                // from the node.
                v.position = std::make_pair(r->x.value, r->y.value), v.positionType = r->type.value;
            } else if (r->name == N::contentSize()) {
                node.setContentSizeAttributes(SizeAttributes(GXSize(r->x.value, r->y.value), r->type.value));
                v.contentSize = std::make_pair(r->x.value, r->y.value), v.sizeType = r->type.value;
            }
        } else if (const auto* r = std::get_if<TwoFloatProperty>(&record)) {
            if (r->name == N::anchorPoint())
                node.setAnchorPoint(GXPoint(r->first.value, r->second.value));
            else if (r->name == N::scale())
                node.setScaleX(r->first.value), node.setScaleY(r->second.value);
            else if (r->name == N::skew())
                node.setSkewX(r->first.value), node.setSkewY(r->second.value);
        } else if (const auto* r = std::get_if<StringFloatProperty>(&record)) {
            if (r->name == N::rotation())
                node.setRotation(rotationInDegrees(*r));
        } else if (const auto* r = std::get_if<OneIntProperty>(&record)) {
            // The fixed names come first, and the pattern is tried on the names left over.
            // regex_match needs the whole name to fit, not just a part of it.
            if (r->name == N::tag())
                node.setTag(r->value.value);
            else if (r->name == N::zOrder())
                node.setZOrder(r->value.value);
            else if (std::regex_match(r->name, extra))
                node.addExtraProperties(GXBValue::createInt(r->value.value), extraKey(r->name));
        } else if (const auto* r = std::get_if<OneBoolProperty>(&record)) {
            // The two fit and centre options set their flag and then call adjustmentsFromParent at
            // once, so the flag must be set first and the parent should already be attached.
            if (r->name == N::ignoreAnchorPointForPosition())
                node.ignoreAnchorPointForPosition(r->value.value);
            else if (r->name == N::adjustScaleToFitParentSize())
                node.setFitInParent(r->value.value), node.adjustmentsFromParent();
            else if (r->name == N::centerInParent())
                node.setCenterInParent(r->value.value), node.adjustmentsFromParent();
            else if (r->name == N::isVisible())
                node.setVisible(r->value.value);
            else if (r->name == N::setFocusable())
                FocusableObject::makeFocusable(&node); // the value is not consulted: false acts like true
        }
    }
    return v;
}

void applyLayerInput(GXLayer& layer, const PropertyList& list)
{
    forEach<OneBoolProperty>(list, [&](const OneBoolProperty& r) {
        if (r.name == N::isTouchEnabled())
            layer.setTouchEnabled(r.value.value);
        else if (r.name == N::isAccelerometerEnabled())
            layer.setAccelerometerEnabled(r.value.value);
    });
    forEach<OneIntProperty>(list, [&](const OneIntProperty& r) {
        // The integer is cast as it stands, so the document must hold a valid gxTouchesMode value.
        if (r.name == N::touchMode())
            layer.setTouchMode(static_cast<gxTouchesMode>(r.value.value));
    });
}

// Takes the protocol instead of a node class, so that labels and colour layers can share it.
void applyBlend(GXBlendProtocol& target, const PropertyList& list)
{
    forEach<TwoIntProperty>(list, [&](const TwoIntProperty& r) {
        if (r.name == N::blendFunc())
            target.setBlendFunc({static_cast<unsigned int>(r.first.value), static_cast<unsigned int>(r.second.value)});
    });
}

// ---- resources of sprites ----

GXSpriteFrame* loadDisplayFrame(const TwoStringProperty& r, const NodeFactoryParameters& p, bool& reported)
{
    // The first string names an atlas and the second a sprite. With an atlas, the second is a
    // frame inside it; with an empty atlas, it is an image file of its own. A null result means
    // that no frame was found, and reported tells the caller whether the reason has already been
    // logged.
    const std::string& atlas = r.first.text;
    const std::string& sprite = r.second.text;
    // Set up front so that the returns which log an error need not touch it. The paths that log
    // nothing clear it, and applySpriteGroup then writes its own message.
    reported = true;
    if (!p.fileLoader) {
        logAt(LogSeverity::error,
              "Trying to load the sprite '" + sprite + "' but file loader is not set" + lineOf(r.second.line));
        return nullptr;
    }
    if (!atlas.empty()) {
        if (!p.spriteFrameCache) {
            logAt(LogSeverity::error, "Trying to load the sprite '" + sprite + "' from atlas '" + atlas +
                                          "' but sprite frame cache is not set" + lineOf(r.first.line));
            return nullptr;
        }
        reported = false;
        // The atlas has to be in the cache before the lookup by frame name in the next line can
        // find anything.
        p.spriteFrameCache->addSpriteFramesWithFile(atlas.c_str(), p.fileLoader);
        return p.spriteFrameCache->spriteFrameByName(sprite.c_str());
    }
    // Neither atlas nor sprite is named, so there is nothing to load. No error is logged here, but
    // the caller still writes its debug line.
    if (sprite.empty()) {
        reported = false;
        return nullptr;
    }
    if (!p.textureCache) {
        logAt(LogSeverity::error,
              "Trying to load the sprite '" + sprite + "' but texture cache is not set" + lineOf(r.second.line));
        return nullptr;
    }
    reported = false;
    return getFullTextureSpriteFrame(sprite, p.textureCache, p.fileLoader);
}

// Sprite values that cannot be applied while the list is read, because they depend on each other
// and the records may come in any order. The optional members tell a property that was not given
// from one given empty.
struct SpriteKept {
    std::optional<std::vector<std::string>> animationFrames;
    long long animationDuration = 0;
    std::optional<std::string> shaderName;
    std::vector<std::pair<std::string, std::vector<float>>> uniforms;
};

// A looping frame animation; no frames or no duration run nothing.
void runLoopingFrameAnimation(GXSprite& sprite, const std::vector<std::string>& files, long long durationMs,
                              const NodeFactoryParameters& p)
{
    if (files.empty() || durationMs <= 0)
        return;
    GXAnimation* animation = GXAnimation::create();
    for (const std::string& file : files) {
        // Without a texture cache or a file loader there is no way to load a frame, which is
        // treated like a file that fails to load.
        GXSpriteFrame* frame =
            p.textureCache && p.fileLoader ? getFullTextureSpriteFrame(file, p.textureCache, p.fileLoader) : nullptr;
        // One missing frame gives up the whole animation. This happens before stopAllActions, so
        // whatever the sprite was running goes on.
        if (!frame) {
            logAt(LogSeverity::debug,
                  "Frame " + file + " cannot be loaded in  GXBLoaderPropertyVisitor " + std::to_string(329));
            return;
        }
        animation->addSpriteFrame(frame);
    }
    // The duration covers the whole cycle, so it is shared out over the frames: 1000 ms with 4
    // files gives 1000 / 1000.0 / 4 = 0.25 seconds each. Dividing by 1000.0 keeps the fraction
    // that integer division would drop.
    animation->setDelayPerUnit(static_cast<float>(durationMs / 1000.0 / files.size()));
    // One pass per animate action; the endless repetition comes from GXRepeatForever below.
    animation->setLoops(1);
    // Removes all running actions of the sprite, not just an earlier frame animation, so that two
    // animations do not compete for the displayed frame.
    sprite.stopAllActions();
    sprite.runAction(GXRepeatForever::create(GXAnimate::create(animation)));
    sprite.setRenderable(true);
}

// Second half of applySpriteGroup, run once the whole list is read. The shader is chosen before
// the uniforms, because a uniform location is valid just for the program it was looked up in.
void finishSpriteProperties(GXSprite& sprite, const SpriteKept& kept, const NodeFactoryParameters& p)
{
    if (kept.animationFrames && !kept.animationFrames->empty())
        runLoopingFrameAnimation(sprite, *kept.animationFrames, kept.animationDuration, p);
    if (kept.shaderName && p.shaderCache)
        if (GXGLProgram* program = p.shaderCache->programForKey(kept.shaderName->c_str()))
            sprite.setShaderProgram(program); // an unknown name keeps the sprite's program
    // Read back from the sprite instead of reusing the pointer above, so uniforms also reach the
    // sprite's own program when no shader was named or the name was unknown.
    GXGLProgram* program = sprite.getShaderProgram();
    if (!program)
        return;
    for (const auto& uniform : kept.uniforms) {
        if (uniform.first.empty())
            continue;
        const int location = program->getUniformLocationForName(uniform.first.c_str());
        // OpenGL gives -1 for a uniform the program does not have or does not use. Such an entry
        // is logged and skipped, and the remaining ones are still set.
        if (location == -1) {
            logAt(LogSeverity::error, "Uniform " + uniform.first + " does not exist in shader " +
                                          (kept.shaderName ? *kept.shaderName : std::string("(the sprite's own)")));
            continue;
        }
        // In OpenGL a uniform value is state of the program, not of the sprite, so sprites drawing
        // with the same program see the same value.
        program->setUniformLocationWithNf(location, uniform.second);
    }
}

void applySpriteGroup(GXSprite& sprite, const PropertyList& list, const NodeFactoryParameters& p)
{
    SpriteKept kept;
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<TwoStringProperty>(&record)) {
            if (r->name != N::displayFrame())
                continue;
            // Tells a failure that loadDisplayFrame has already logged from one it has not, so
            // that each failure is logged once.
            bool reported = false;
            if (GXSpriteFrame* frame = loadDisplayFrame(*r, p, reported))
                sprite.setDisplayFrame(frame);
            else if (!reported)
                logAt(LogSeverity::debug, "Frame " + r->second.text +
                                              " cannot be loaded in  GXBLoaderPropertyVisitor " + std::to_string(329) +
                                              lineOf(r->second.line));
        } else if (const auto* r = std::get_if<StringListProperty>(&record)) {
            if (r->name != "animationFrames")
                continue;
            // The first frame list wins here, unlike animationDuration and shaderName, where a
            // later record overwrites an earlier one.
            if (kept.animationFrames) {
                logAt(LogSeverity::debug, "AnimationFrames already defined. We won't load this one. (line " +
                                              (r->values.empty() ? "" : std::to_string(unsigned(r->values[0].line))) +
                                              ")");
                continue;
            }
            // Marks the property as seen even when the list is empty, so a later list is refused
            // in that case too.
            kept.animationFrames.emplace();
            for (const auto& v : r->values)
                kept.animationFrames->push_back(v.text);
        } else if (const auto* r = std::get_if<OneIntProperty>(&record)) {
            if (r->name == N::animationDuration())
                kept.animationDuration = r->value.value;
        } else if (const auto* r = std::get_if<TwoBoolProperty>(&record)) {
            // flip changes the sprite, but textureRepeat changes the texture it has at that
            // moment. A displayFrame record therefore has to come earlier in the list, and other
            // sprites using the same texture object are affected as well. With no texture the
            // record is skipped.
            if (r->name == N::flip()) {
                sprite.setFlipX(r->first.value);
                sprite.setFlipY(r->second.value);
            } else if (r->name == N::textureRepeat() && sprite.getTexture()) {
                sprite.getTexture()->setTexParameters(
                    {9729, 9729, r->first.value ? 10497u : 33071u, r->second.value ? 10497u : 33071u});
            }
        } else if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            if (r->name == N::shaderName())
                kept.shaderName = r->value.text;
        } else if (const auto* r = std::get_if<StringFloatListProperty>(&record)) {
            if (r->name != N::shaderUniform())
                continue;
            std::vector<float> values;
            for (const auto& v : r->values)
                values.push_back(v.value);
            // Kept in document order. If a name occurs twice, both values are written and the
            // later one remains.
            kept.uniforms.emplace_back(r->type.text, values);
        }
    }
    // Runs after the loop, so animationDuration may stand before or after animationFrames, and
    // shader uniforms before or after the shader name.
    finishSpriteProperties(sprite, kept, p);
}

// ---- labels ----

GXSize containerSizeFor(const NodeFactoryParameters& p)
{
    // Relative sizes refer to the parent. A node loaded without one, such as the root of a
    // document, falls back to the container size in the parameters.
    if (p.parent)
        return p.parent->getContentSize();
    return GXSize(static_cast<float>(p.containerWidth), static_cast<float>(p.containerHeight));
}

void applyLabelGroup(GXLabelTTF& label, const PropertyList& list, const NodeFactoryParameters& p)
{
    // The text is held back until fonts, alignment, dimensions and blending are set, so the string
    // is given to a label that is otherwise complete, whatever the order of the records.
    std::string text;
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            if (r->name == N::string() && !r->value.text.empty())
                text = r->value.text;
            else if (r->name == N::fontName())
                label.setFontName(r->value.text.c_str());
        } else if (const auto* r = std::get_if<OneFloatProperty>(&record)) {
            if (r->name == N::fontSize())
                label.setFontSize(r->value.value);
        } else if (const auto* r = std::get_if<OneIntProperty>(&record)) {
            if (r->name == N::horizontalAlignment())
                label.setHorizontalAlignment(static_cast<GXTextAlignment>(r->value.value));
            else if (r->name == N::verticalAlignment())
                label.setVerticalAlignment(static_cast<GXVerticalTextAlignment>(r->value.value));
        } else if (const auto* r = std::get_if<TwoFloatOneIntProperty>(&record)) {
            if (r->name != N::dimensions())
                continue;
            // The label takes absolute dimensions, so the pair is converted first, using its size
            // type, the container size and the scale. The type is stored as well, since the
            // converted numbers no longer show it.
            label.setDimensions(
                getAbsoluteSize(GXSize(r->x.value, r->y.value), r->type.value, containerSizeFor(p), p.scale));
            label.setDimensionsSizeType(r->type.value);
        }
    }
    applyBlend(label, list);
    // An absent or empty string leaves the present text alone. This matters for the second pass
    // over strategyProperties, which would otherwise blank the text of the first.
    if (!text.empty())
        label.setString(text.c_str());
}

void applyEnhancedLabelGroup(GXEnhancedLabelTTF& label, const PropertyList& list)
{
    // Held back like the text in applyLabelGroup, so the key is set after the outline settings. An
    // empty key is ignored and does not clear an earlier one.
    std::string key;
    forEach<OneStringProperty>(list, [&](const OneStringProperty& r) {
        if (r.name == N::localizedStringKey() && !r.value.text.empty())
            key = r.value.text;
        else if (r.name == N::outlineColor())
            static_cast<GXStylesProtocol&>(label).setOutlineColor(r.value.text);
    });
    forEach<OneFloatProperty>(list, [&](const OneFloatProperty& r) {
        if (r.name == N::outlineThickness())
            label.setOutlineThickness(r.value.value);
    });
    if (!key.empty())
        label.setLocalizedStringKey(key);
}

// ---- particles ----

GXTexture2D* particleTexture(const std::string& file, const NodeFactoryParameters& p)
{
    // The loader finds the file and the cache turns it into a texture, so both are required.
    if (!p.fileLoader || !p.textureCache) {
        logAt(LogSeverity::error,
              "Trying to load the particle texture '" + file + "' but the file loader or the texture cache is not set");
        return nullptr;
    }
    // Tries the bare file name first and then the path as written; the first one that exists is
    // loaded. A file with that bare name therefore takes precedence over the one in the given
    // folder.
    for (const std::string& name : {VRN::StringUtils::baseName(file), file})
        if (p.fileLoader->isFileExist(p.fileLoader->fullPathForFilename(name.c_str())))
            return p.textureCache->addImage(name.c_str());
    return nullptr;
}

void applyParticlesGroup(GXParticleSystemQuad& system, const PropertyList& list, const NodeFactoryParameters& p)
{
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            if (r->name == N::texture())
                system.setTexture(particleTexture(r->value.text, p));
        } else if (const auto* r = std::get_if<OneIntProperty>(&record)) {
            if (r->name == N::emitterMode())
                system.setEmitterMode(r->value.value);
            else if (r->name == N::totalParticles())
                system.setTotalParticles(static_cast<unsigned int>(r->value.value));
        } else if (const auto* r = std::get_if<OneFloatProperty>(&record)) {
            if (r->name == N::emissionRate())
                system.setEmissionRate(r->value.value);
            else if (r->name == N::duration())
                system.setDuration(r->value.value);
        } else if (const auto* r = std::get_if<TwoFloatProperty>(&record)) {
            // Except for posVar, where the pair is x and y, the first number is the base value and
            // the second its variance: life with 2 and 0.5 calls setLife(2) and setLifeVar(0.5).
            const float a = r->first.value, b = r->second.value;
            if (r->name == N::posVar())
                system.setPosVar(GXPoint(a, b));
            else if (r->name == N::life())
                system.setLife(a), system.setLifeVar(b);
            else if (r->name == N::startSize())
                system.setStartSize(a), system.setStartSizeVar(b);
            else if (r->name == N::endSize())
                system.setEndSize(a), system.setEndSizeVar(b);
        }
    }
}

} // namespace

// Entry point for callers that hold a plain node, such as the markdown view creator. The cast is
// checked, so a node that is not a layer is left unchanged.
void applyLayerInputGroup(GXNode& node, const PropertyList& list)
{
    if (auto* layer = dynamic_cast<GXLayer*>(&node))
        applyLayerInput(*layer, list);
}

void applyColourGroup(GXNode& node, const PropertyList& list)
{
    // GXRGBAProtocol is a separate interface and not a base of GXNode, so a dynamic_cast is needed
    // to reach it. Nodes that do not implement it are skipped, which lets callers pass any node.
    auto* rgba = dynamic_cast<GXRGBAProtocol*>(&node);
    if (!rgba)
        return;
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<ThreeIntProperty>(&record)) {
            // Masks to the low eight bits instead of clamping, so 256 becomes 0, not 255. Opacity
            // below is treated the same way.
            if (r->name == N::color())
                rgba->setColor({static_cast<unsigned char>(r->red.value & 0xFF),
                                static_cast<unsigned char>(r->green.value & 0xFF),
                                static_cast<unsigned char>(r->blue.value & 0xFF)});
        } else if (const auto* r = std::get_if<OneIntProperty>(&record)) {
            if (r->name == N::opacity())
                rgba->setOpacity(static_cast<unsigned char>(r->value.value & 0xFF));
        } else if (const auto* r = std::get_if<OneBoolProperty>(&record)) {
            if (r->name == N::cascadedColor())
                rgba->setCascadeColorEnabled(r->value.value);
            else if (r->name == N::cascadedOpacity())
                rgba->setCascadeOpacityEnabled(r->value.value);
        }
    }
}

// Public form of the node group, for classes without properties of their own and for creators that
// add their groups by hand.
NodeVisitor applyNodeClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    return applyNodeGroup(node, list, p);
}

// Base of the sprite, colour layer and label applications. Like them it returns the visitor of the
// node group, since that is where position and size are recorded.
NodeVisitor applyNodeRGBAClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeGroup(node, list, p);
    applyColourGroup(node, list);
    return v;
}

// The cast is unchecked, so the node must be a GXSprite. The sprite group runs last, which means a
// displayFrame is set after the common node properties.
NodeVisitor applySpriteClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeRGBAClass(node, list, p);
    applySpriteGroup(static_cast<GXSprite&>(node), list, p);
    return v;
}

// Uses the node group without the colour group, so color and opacity records on a plain GXLayer
// have no effect; applyLayerColorClass handles them.
NodeVisitor applyLayerClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeGroup(node, list, p);
    applyLayerInput(static_cast<GXLayer&>(node), list);
    return v;
}

// The same node is cast to two types: GXLayer for the input settings and GXLayerColor for the
// blend function.
NodeVisitor applyLayerColorClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeRGBAClass(node, list, p);
    applyLayerInput(static_cast<GXLayer&>(node), list);
    applyBlend(static_cast<GXLayerColor&>(node), list);
    return v;
}

NodeVisitor applyLabelClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeRGBAClass(node, list, p);
    applyLabelGroup(static_cast<GXLabelTTF&>(node), list, p);
    return v;
}

// Builds on applyLabelClass, so the localized key is set after the plain string, and the list is
// read once for each group.
NodeVisitor applyEnhancedLabelClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyLabelClass(node, list, p);
    applyEnhancedLabelGroup(static_cast<GXEnhancedLabelTTF&>(node), list);
    return v;
}

// Starts from the node group and leaves out the colour group, so color and opacity records are
// ignored for particle systems.
NodeVisitor applyParticlesClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeGroup(node, list, p);
    applyParticlesGroup(static_cast<GXParticleSystemQuad&>(node), list, p);
    return v;
}

// ---- focus flags ----

std::uint8_t parseFocusHandlerFlags(const std::string& text)
{
    // Each flag has a bit of its own and All is their sum, 1 + 2 + 4 + 8 + 16 = 31. A new flag
    // needs the next free bit, a larger All and a larger upper limit in focusHandlerFlagsFromText.
    static const std::map<std::string, std::uint8_t> words = {
        {"None", 0},          {"Pulse", 1},      {"GenericButton", 2}, {"EnhancedControlButton", 4},
        {"TableViewCell", 8}, {"Highlight", 16}, {"All", 31}};
    std::uint8_t flags = 0;
    for (const std::string& word : VRN::StringUtils::split(text, "|")) {
        auto it = words.find(word);
        if (it == words.end()) {
            // One unknown word discards the whole text, including flags already collected:
            // "Pulse|Other" gives 0, not 1.
            logAt(LogSeverity::info, "Error while parsing FocusHandlerFlags: '" + word + "' is not a valid flag\n");
            return 0;
        }
        // Combined with OR, so a repeated word does no harm: "Pulse|Highlight" gives 1 | 16 = 17.
        flags |= it->second;
    }
    return flags;
}

// Accepts either a number or words joined by "|". The number is tried first, and an exception from
// toInt is what sends the text on to the word parser.
std::uint8_t focusHandlerFlagsFromText(const std::string& text)
{
    try {
        const int number = GXBLoading::toInt(text);
        // Clamped to the range of the known flags before narrowing, so "40" gives 31 and "-3"
        // gives 0. Without the clamp, the cast would wrap 256 to 0.
        return static_cast<std::uint8_t>(std::min(std::max(number, 0), 31));
    } catch (const std::exception&) {
        return parseFocusHandlerFlags(text);
    }
}

} // namespace Properties
} // namespace extension
} // namespace gx
