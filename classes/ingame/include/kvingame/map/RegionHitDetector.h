#pragma once
// Which region lies under a point of the board: the detection image's red
// channel holds each region's detection value; points are scaled from the
// board image to the detection image.
//
// Contract:
// - Points are board-image points with y counted upwards (map space).
// - Outside the image, value 0 or a value no region has: null.
// - Reads only; safe from any thread once made.
#include "kvingame/pieces/GameUIConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvapp {

class RegionHitDetector {
public:
    // From 8-bit red values, row 0 at the top; throws VRN::Exception when the
    // sizes do not match the data.
    RegionHitDetector(const GameUIConfig& config, gx::GXSize boardSize, int width, int height,
                      std::vector<uint8_t> red);
    // Reads the configuration's detection image through the engine's file
    // search; VRN::Exception when it cannot be read.
    static RegionHitDetector fromImage(const GameUIConfig& config, gx::GXSize boardSize);

    const kvdm::Region* regionAt(const gx::GXPoint& mapPoint) const;
    int width() const { return _width; }
    int height() const { return _height; }

private:
    const GameUIConfig* _config;
    gx::GXSize _boardSize;
    int _width, _height;
    std::vector<uint8_t> _red;
};

} // namespace kvapp
