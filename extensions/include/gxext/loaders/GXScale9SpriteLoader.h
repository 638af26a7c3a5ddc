#pragma once
// Layout loader of the nine-slice sprite. Its "spriteFrame" is applied after
// all of the node's properties, under the node's or the reader's load
// policy (now, ignored, or when the image arrives), with setDisplayFrame so
// that the insets read from the layout are kept. "contentSize" is ignored:
// "preferedSize" sizes the sprite.
#include "gxext/loaders/GXColorLoaders.h"
#include "gxext/layout/GXNodeLoader.h"

#include "gxext/controls/GXScale9Sprite.h"

#include <memory>

namespace gx {
namespace extension {

struct LayoutSpriteFrame;

class GXScale9SpriteLoader : public GXColorOpacityLoader<GXScale9Sprite, GXNodeLoader> {
public:
    GXScale9SpriteLoader();
    ~GXScale9SpriteLoader() override;
    static GXScale9SpriteLoader* create();
    void parseProperties(GXNode* node, GXNode* parent, GXBReader* reader) override;

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    GXSpriteFrame* parsePropTypeSpriteFrame(GXNode* node, GXNode* parent, GXBReader* reader,
                                            const std::string& name) override;
    void onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name, GXSpriteFrame* value,
                                     GXBReader* reader) override;
    void onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name, GXBBlendFunc value,
                                   GXBReader* reader) override;
    void onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                              GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;

private:
    std::unique_ptr<LayoutSpriteFrame> _frame; // per node
};

} // namespace extension
} // namespace gx
