#pragma once
// Accelerometer readings and their one delegate.

namespace gx {

struct GXAcceleration {
    double x = 0, y = 0, z = 0;
    double timestamp = 0;
};

class GXAccelerometerDelegate {
public:
    virtual ~GXAccelerometerDelegate() = default;
    virtual void didAccelerate(GXAcceleration*) {}
};

class GXAccelerometer {
public:
    void setDelegate(GXAccelerometerDelegate* delegate);
    GXAccelerometerDelegate* getDelegate() const { return m_pDelegate; }
    void setAccelerometerInterval(float) {}
    void update(double x, double y, double z, double timestamp);
    // Arrow keys, comma and period move the simulated device while a delegate is set.
    // Returns whether the key changed the reading.
    bool simulateKey(int sdlKey, bool down);
    const GXAcceleration& getLastAcceleration() const { return m_obAccelerationValue; }

private:
    GXAcceleration m_obAccelerationValue;
    GXAccelerometerDelegate* m_pDelegate = nullptr;
    double m_simX = 0, m_simY = 0, m_simZ = 0;
};

} // namespace gx
