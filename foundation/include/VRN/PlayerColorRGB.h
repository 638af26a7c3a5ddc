#pragma once
// The GUI layer's colour value: a player colour with red, green and blue
// bytes, and the "US" set the application installs at launch.
#include "VRN/PlayerColor.h"

#include <cstdint>
#include <memory>

namespace gx {
namespace extension {

class PlayerColorRGB : public VRN::PlayerColor {
public:
    PlayerColorRGB(const std::string& name, uint8_t red, uint8_t green, uint8_t blue)
        : VRN::PlayerColor(name), _red(red), _green(green), _blue(blue)
    {
    }
    ~PlayerColorRGB() override = default;

    // Builds the colour and adds it to the set, which owns it.
    static PlayerColorRGB* create(VRN::PlayerColors& set, const std::string& name, uint8_t red, uint8_t green,
                                  uint8_t blue);

    uint8_t getRed() const { return _red; }
    uint8_t getGreen() const { return _green; }
    uint8_t getBlue() const { return _blue; }

private:
    uint8_t _red;
    uint8_t _green;
    uint8_t _blue;
};

} // namespace extension
} // namespace gx

namespace VRN {
// "US": Green, Red, Yellow, Blue, Purple, in that order.
std::unique_ptr<PlayerColors> createUSPlayerColors();
} // namespace VRN
