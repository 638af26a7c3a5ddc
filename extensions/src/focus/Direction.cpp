/*
 * Turns a direction vector into an angle, a length and one of four directions, with positive y
 * meaning up. The constructor fills the fields that the const methods read, while splitOffset
 * works only on its arguments.
 */
#include "gxext/focus/Direction.h"

#include <cmath>

namespace gx {
namespace extension {

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;
} // namespace

Direction::Direction(float ix, float iy, float deadZone)
{
    // Comparing squares avoids a root; a vector exactly on the edge counts as inside the dead
    // zone.
    if (deadZone * deadZone >= ix * ix + iy * iy)
        return;
    x = ix;
    y = iy;
    angle = std::atan2(iy, ix);
    length = std::sqrt(ix * ix + iy * iy);
}

const Direction& Direction::none()
{
    static const Direction neutral;
    return neutral;
}

Direction::Code Direction::getDirectionCode() const
{
    if (length < 0.5f)
        return None;
    if (std::fabs(x) >= std::fabs(y))
        return x < 0 ? Left : Right;
    return y < 0 ? Down : Up;
}

float Direction::angleDistance(float otherAngle) const
{
    // Angles 3 and -3 differ by 6, more than half a turn, so the result is about 0.283.
    float d = std::fmod(std::fabs(angle - otherAngle), kTwoPi);
    if (d > kPi)
        d = kTwoPi - d;
    if (d < 0)
        d = 0;
    return d > kPi ? kPi : d;
}

bool Direction::splitOffset(Code code, float dx, float dy, float& along, float& across)
{
    along = across = 0;
    switch (code) {
    case Left:
        along = -dx, across = dy;
        break;
    case Right:
        along = dx, across = dy;
        break;
    case Up:
        along = dy, across = dx;
        break;
    case Down:
        along = -dy, across = dx;
        break;
    default:
        return false;
    }
    across = std::fabs(across);
    return true;
}

} // namespace extension
} // namespace gx
