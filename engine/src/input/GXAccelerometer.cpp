/*
 * Passes acceleration readings to one delegate and lets six keys stand in for tilting the device.
 * A handled key changes one simulated axis, and the resulting triple goes out through update, the
 * same path an outside reading takes. With no delegate set, both paths do nothing.
 */
#include "gx/GXAccelerometer.h"

#include <algorithm>
#include <ctime>

namespace gx {

namespace {
// SDL key codes of the keys the simulation uses.
constexpr int kLeft = 0x40000050, kRight = 0x4000004F, kUp = 0x40000052, kDown = 0x40000051;
constexpr int kComma = ',', kPeriod = '.';
// As a double, 0.2f is slightly more than 0.2, so five presses from 0 pass 1.0 and are clamped to
// exactly 1.0.
constexpr double kStep = static_cast<double>(0.2f);
} // namespace

void GXAccelerometer::setDelegate(GXAccelerometerDelegate* delegate) {
    m_pDelegate = delegate;
    if (!delegate) m_simX = m_simY = m_simZ = 0;
}

void GXAccelerometer::update(double x, double y, double z, double timestamp) {
    if (!m_pDelegate) return;
    m_obAccelerationValue.x = x;
    m_obAccelerationValue.y = y;
    m_obAccelerationValue.z = z;
    m_obAccelerationValue.timestamp = timestamp;
    m_pDelegate->didAccelerate(&m_obAccelerationValue);
}

bool GXAccelerometer::simulateKey(int key, bool down) {
    if (!m_pDelegate) return false;
    double x = m_simX, y = m_simY, z = m_simZ;
    auto clamp = [](double v) { return std::max(-1.0, std::min(1.0, v)); };
    if (down) {
        switch (key) {
            case kLeft: x = clamp(x - kStep); break;
            case kRight: x = clamp(x + kStep); break;
            case kUp: y = clamp(y + kStep); break;
            case kDown: y = clamp(y - kStep); break;
            case kComma: z = clamp(z + kStep); break;
            case kPeriod: z = clamp(z - kStep); break;
            default: return false;
        }
    } else {
        switch (key) {
            case kLeft:
            case kRight: x = 0; break;
            case kUp:
            case kDown: y = 0; break;
            case kComma:
            case kPeriod: z = 0; break;
            default: return false;
        }
    }
    // A key repeating at the limit, such as right with x already 1.0, changes nothing, so the
    // delegate hears nothing and the key counts as unhandled.
    if (x == m_simX && y == m_simY && z == m_simZ) return false;
    m_simX = x;
    m_simY = y;
    m_simZ = z;
    update(x, y, z, static_cast<double>(std::time(nullptr)) / 100.0);
    return true;
}

} // namespace gx
