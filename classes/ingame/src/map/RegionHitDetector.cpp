/*
 * Finds the region under a map point by reading the red value of the matching pixel in a detection
 * image and asking the configuration which region has that value. Points are scaled from board
 * size to image size, so the two may differ. The configuration is kept by pointer and has to
 * outlive the detector.
 */
#include "kvingame/map/RegionHitDetector.h"

#include "gx/GXImage.h"

#include <VRN/Exception.h>

#include <cmath>

namespace kvapp {

RegionHitDetector::RegionHitDetector(const GameUIConfig& config, gx::GXSize boardSize, int width, int height,
                                     std::vector<uint8_t> red)
    : _config(&config), _boardSize(boardSize), _width(width), _height(height), _red(std::move(red))
{
    // The signs are tested first, since a negative size cast to size_t would turn huge. The buffer
    // is checked through _red because red has already been moved from.
    if (width <= 0 || height <= 0 || _red.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        throw VRN::Exception("Region detection image %s has no usable pixels", config.detectionImageName());
    if (boardSize.width <= 0 || boardSize.height <= 0)
        throw VRN::Exception("Board image %s has no size", config.boardImageName());
}

RegionHitDetector RegionHitDetector::fromImage(const GameUIConfig& config, gx::GXSize boardSize)
{
    gx::GXObjectPtr<gx::GXImage> image(new gx::GXImage());
    image->release(); // the pointer holds the only reference
    if (!image->initWithImageFile(config.detectionImageName().c_str()) || !image->getData())
        throw VRN::Exception("Cannot read the region detection image %s", config.detectionImageName());
    const int width = image->getWidth(), height = image->getHeight();
    const size_t channels = image->hasAlpha() ? 4 : 3;
    std::vector<uint8_t> red(static_cast<size_t>(width) * static_cast<size_t>(height));
    const unsigned char* pixels = image->getData();
    for (size_t i = 0; i < red.size(); ++i)
        red[i] = pixels[i * channels];
    return RegionHitDetector(config, boardSize, width, height, std::move(red));
}

const kvdm::Region* RegionHitDetector::regionAt(const gx::GXPoint& mapPoint) const
{
    // Map space has y up; the image's rows run downwards.
    const float fx = mapPoint.x * static_cast<float>(_width) / _boardSize.width;
    const float fy = (_boardSize.height - mapPoint.y) * static_cast<float>(_height) / _boardSize.height;
    // Written as a negation so that NaN is turned away too.
    if (!(fx >= 0 && fy >= 0))
        return nullptr;
    const long x = static_cast<long>(std::floor(fx)), y = static_cast<long>(std::floor(fy));
    if (x >= _width || y >= _height)
        return nullptr;
    // Rows lie one after another: with a board of 1000 by 500 and an image of 500 by 250, point
    // (100, 400) falls on column 50, row 50, index 25050.
    return _config->regionForDetectionValue(
        _red[static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)]);
}

} // namespace kvapp
