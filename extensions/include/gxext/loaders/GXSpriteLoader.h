#pragma once
// Layout loader of sprites. Its "displayFrame" is applied after all of the
// node's properties under the node's or the reader's load policy: ignored,
// now, or (an image file loaded asynchronously) when the image arrives, the
// node getting its "defaultContentSize" at once. A blend function is set
// only when both of its factors were given.
#include "gxext/loaders/GXColorLoaders.h"
#include "gxext/layout/GXNodeLoader.h"

#include "gx/GXSprite.h"

#include <memory>

namespace gx {
namespace extension {

struct LayoutSpriteFrame;

class GXSpriteLoader : public GXColorOpacityLoader<GXSprite, GXNodeLoader> {
public:
    static constexpr unsigned int kBlendNotSet = 1280; // no real blend factor has this value

    GXSpriteLoader();
    ~GXSpriteLoader() override;
    static GXSpriteLoader* create();
    void parseProperties(GXNode* node, GXNode* parent, GXBReader* reader) override;

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    GXSpriteFrame* parsePropTypeSpriteFrame(GXNode* node, GXNode* parent, GXBReader* reader,
                                            const std::string& name) override;
    void onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name, GXSpriteFrame* value,
                                     GXBReader* reader) override;
    void onHandlePropTypeFlip(GXNode* node, GXNode* parent, const std::string& name, GXBFlip value,
                              GXBReader* reader) override;
    void onHandlePropTypeBlendFunc(GXNode* node, GXNode* parent, const std::string& name, GXBBlendFunc value,
                                   GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;

private:
    std::unique_ptr<LayoutSpriteFrame> _frame; // per node
    GXSize _defaultContentSize;
    GXBBlendFunc _blend{kBlendNotSet, kBlendNotSet};
};

} // namespace extension
} // namespace gx
