#pragma once
// The rasterizer of the game's coin digits ("coinsAtlas.plist", frames "%s.png").
#include "gxext/text/NumberRasterizer.h"

namespace kvapp {

class ScoreLabelRasterizer : public gx::NumberRasterizer {
public:
    ScoreLabelRasterizer() : gx::NumberRasterizer("coinsAtlas.plist", "%s.png") {}
};

} // namespace kvapp
