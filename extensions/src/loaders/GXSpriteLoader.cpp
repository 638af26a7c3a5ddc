/*
 * Fills a GXSprite from layout properties, setting flips and renderability at once and holding
 * back the frame and the blend function. While GXNodeLoader walks the properties, the handlers
 * store frame names, load policy, blend and placeholder size in members, and parseProperties()
 * then passes them to applyLayoutSpriteFrame(). That may finish after the loader has moved on to
 * another node, so what the completion needs is captured by value.
 */
#include "gxext/loaders/GXSpriteLoader.h"

#include "LayoutSpriteFrames.h"
#include "gxext/layout/GXBReader.h"

#include "gx/GXLog.h"
#include "gx/GXSprite.h"

#include <exception>

namespace gx {
namespace extension {

GXSpriteLoader::GXSpriteLoader() : _frame(std::make_unique<LayoutSpriteFrame>()) {}
GXSpriteLoader::~GXSpriteLoader() = default;

GXSpriteLoader* GXSpriteLoader::create() { return gxKeepIfInitialised(new GXSpriteLoader(), true); }

GXNode* GXSpriteLoader::createGXNode(GXNode*, GXBReader*) { return GXSprite::create(); }

void GXSpriteLoader::parseProperties(GXNode* node, GXNode* parent, GXBReader* reader)
{
    // Frame, size and blend are all cleared before the base parse, so that nothing carries over
    // from the node parsed before.
    _frame->reset();
    _defaultContentSize = GXSize(0, 0);
    _blend = {kBlendNotSet, kBlendNotSet};
    GXNodeLoader::parseProperties(node, parent, reader);
    // A local copy for the lambda: an asynchronous load may call it after _blend was reset for
    // another node.
    const GXBBlendFunc blend = _blend;
    applyLayoutSpriteFrame(node, reader, *_frame, "displayFrame", _defaultContentSize,
                           [blend](GXNode* target, GXSpriteFrame* frame) {
                               auto* sprite = static_cast<GXSprite*>(target);
                               sprite->setDisplayFrame(frame);
                               // The blend is set after the frame, so it has the last word over
                               // any blend the frame change brings. Both halves must be given; one
                               // kBlendNotSet leaves the sprite's blend as it is.
                               if (blend.source != kBlendNotSet && blend.destination != kBlendNotSet)
                                   sprite->setBlendFunc(gxBlendFunc{blend.source, blend.destination});
                           });
}

GXSpriteFrame* GXSpriteLoader::parsePropTypeSpriteFrame(GXNode* node, GXNode* parent, GXBReader* reader,
                                                        const std::string& name)
{
    if (name != "displayFrame")
        return GXNodeLoader::parsePropTypeSpriteFrame(node, parent, reader, name);
    // Sheet and file are remembered but not loaded; onHandlePropTypeSpriteFrame() ignores the null
    // result and adopts these two names.
    _frame->decodedSheet = reader->readCachedString();
    _frame->decodedFile = reader->readCachedString();
    return nullptr;
}

void GXSpriteLoader::onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name,
                                                 GXSpriteFrame* value, GXBReader* reader)
{
    if (name == "displayFrame")
        _frame->takeDecoded();
    else
        GXNodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
}

void GXSpriteLoader::onHandlePropTypeFlip(GXNode* node, GXNode* parent, const std::string& name, GXBFlip value,
                                          GXBReader* reader)
{
    if (name != "flip") {
        GXNodeLoader::onHandlePropTypeFlip(node, parent, name, value, reader);
        return;
    }
    static_cast<GXSprite*>(node)->setFlipX(value.x);
    static_cast<GXSprite*>(node)->setFlipY(value.y);
}

void GXSpriteLoader::onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name,
                                               GXBBlendFunc value, GXBReader* reader)
{
    if (name == "blendFunc")
        _blend = value;
    else
        GXNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

void GXSpriteLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                           GXBReader* reader)
{
    // The last of ignoreSpriteFrame and spriteFrameLoadPolicy to be read decides; false means
    // unset, so the reader's policy applies.
    if (name == "ignoreSpriteFrame")
        _frame->policy = value ? kGXBLoadPolicyIgnore : kGXBLoadPolicyUnset;
    else if (name == "isRenderable")
        static_cast<GXSprite*>(node)->setRenderable(value);
    else
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXSpriteLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                            const std::string& value, GXBReader* reader)
{
    if (name == "spriteFrameLoadPolicy") {
        _frame->policy = parseLoadPolicy(value);
    } else if (name == "defaultContentSize") {
        try {
            // If decode() throws, the assignment is skipped: the size keeps its earlier value, (0,
            // 0) after the reset, and the rest of the layout goes on loading.
            _defaultContentSize = GXSize::decode(value);
        } catch (const std::exception& e) {
            GXLog("Bad defaultContentSize '%s': %s\n", value.c_str(), e.what());
        }
    } else {
        GXNodeLoader::onHandlePropTypeString(node, parent, name, value, reader);
    }
}

} // namespace extension
} // namespace gx
