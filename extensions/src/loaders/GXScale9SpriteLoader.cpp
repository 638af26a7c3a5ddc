/*
 * Applies layout properties to a GXScale9Sprite; names the handlers do not know go on to
 * GXNodeLoader. The sprite frame is not set while properties are being read: its names and load
 * policy gather in _frame, and parseProperties() hands them to applyLayoutSpriteFrame() once the
 * base class has read everything.
 */
#include "gxext/loaders/GXScale9SpriteLoader.h"

#include "LayoutSpriteFrames.h"
#include "gxext/layout/GXBPropertySetters.h"
#include "gxext/layout/GXBReader.h"
#include "gxext/controls/GXScale9Sprite.h"

namespace gx {
namespace extension {

GXScale9SpriteLoader::GXScale9SpriteLoader() : _frame(std::make_unique<LayoutSpriteFrame>()) {}
GXScale9SpriteLoader::~GXScale9SpriteLoader() = default;

GXScale9SpriteLoader* GXScale9SpriteLoader::create() { return gxKeepIfInitialised(new GXScale9SpriteLoader(), true); }

GXNode* GXScale9SpriteLoader::createGXNode(GXNode*, GXBReader*) { return GXScale9Sprite::create(); }

void GXScale9SpriteLoader::parseProperties(GXNode* node, GXNode* parent, GXBReader* reader)
{
    // Without the reset, a node that names no sprite frame would take over the file and policy of
    // the node parsed before it.
    _frame->reset();
    GXNodeLoader::parseProperties(node, parent, reader);
    const LayoutSpriteFrame frame = *_frame;
    // Runs after the base parse because ignoreSpriteFrame or spriteFrameLoadPolicy may be read
    // after spriteFrame and still has to count. The zero size means that an asynchronous load
    // leaves the node's size alone while it waits.
    applyLayoutSpriteFrame(node, reader, frame, "spriteFrame", GXSize(0, 0), [](GXNode* target, GXSpriteFrame* made) {
        static_cast<GXScale9Sprite*>(target)->setDisplayFrame(made);
    });
}

GXSpriteFrame* GXScale9SpriteLoader::parsePropTypeSpriteFrame(GXNode* node, GXNode* parent, GXBReader* reader,
                                                              const std::string& name)
{
    if (name != "spriteFrame")
        return GXNodeLoader::parsePropTypeSpriteFrame(node, parent, reader, name);
    // Only the names are kept, sheet first and then file, and null is returned, so no frame is
    // created before the load policy is known.
    _frame->decodedSheet = reader->readCachedString();
    _frame->decodedFile = reader->readCachedString();
    return nullptr;
}

void GXScale9SpriteLoader::onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name,
                                                       GXSpriteFrame* value, GXBReader* reader)
{
    // value is not used, since the parse step returned null for this name. If this handler does
    // not run, file stays empty and no frame is applied.
    if (name == "spriteFrame")
        _frame->takeDecoded();
    else
        GXNodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
}

void GXScale9SpriteLoader::onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name,
                                                     GXBBlendFunc value, GXBReader* reader)
{
    // blendFunc is accepted and dropped: neither the sprite nor the base loader sees it.
    if (name != "blendFunc")
        GXNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

void GXScale9SpriteLoader::onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                                                GXBReader* reader)
{
    // contentSize is matched only to be dropped, so it does not reach the base loader.
    if (name == "preferedSize")
        static_cast<GXScale9Sprite*>(node)->setPreferredSize(value);
    else if (name != "contentSize")
        GXNodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

void GXScale9SpriteLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                                 GXBReader* reader)
{
    static const GXBPropertySetters<GXScale9Sprite, float> setters{{"insetLeft", &GXScale9Sprite::setInsetLeft},
                                                                   {"insetTop", &GXScale9Sprite::setInsetTop},
                                                                   {"insetRight", &GXScale9Sprite::setInsetRight},
                                                                   {"insetBottom", &GXScale9Sprite::setInsetBottom}};
    if (!setters.apply(node, name, value))
        GXNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void GXScale9SpriteLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                                 GXBReader* reader)
{
    // Writes the same field as spriteFrameLoadPolicy, so whichever is read last decides; false
    // puts back unset, which means the reader's policy.
    if (name == "ignoreSpriteFrame")
        _frame->policy = value ? kGXBLoadPolicyIgnore : kGXBLoadPolicyUnset;
    else
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXScale9SpriteLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                  const std::string& value, GXBReader* reader)
{
    if (name == "spriteFrameLoadPolicy")
        _frame->policy = parseLoadPolicy(value);
    else
        GXNodeLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

} // namespace extension
} // namespace gx
