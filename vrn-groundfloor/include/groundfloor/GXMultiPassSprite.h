#pragma once
// A sprite that draws its quad several times ("nbRenderingPasses"); 0 passes
// draw nothing and count no draw call.
#include "gx/GXSprite.h"

namespace gx {

class GXMultiPassSprite : public GXSprite {
public:
    static GXMultiPassSprite* create();
    std::string getType() const override { return "GXMultiPassSprite"; }
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    void setRenderingPasses(unsigned int passes) { _renderingPasses = passes; }
    unsigned int getRenderingPasses() const { return _renderingPasses; }

private:
    unsigned int _renderingPasses = 1;
};

} // namespace gx
