#pragma once
// Seedable 32-bit pseudo-random source; the same seed gives the same rolls.
#include <cstdint>

namespace VRN {

class RandomGenerator {
public:
    virtual ~RandomGenerator() = default;
    virtual uint32_t next() = 0;
    // The current state: handing it to setSeed later continues the sequence.
    virtual uint32_t getSeed() const { return 0; }
    virtual void setSeed(uint32_t) {}
};

// next = state * 1664525 + 1013904223 (mod 2^32), returned whole.
class LCGRandomGenerator : public RandomGenerator {
public:
    LCGRandomGenerator(); // seeded from the calendar time in seconds
    explicit LCGRandomGenerator(uint32_t seed) : _state(seed) {}

    uint32_t next() override
    {
        _state = _state * 1664525u + 1013904223u;
        return _state;
    }
    uint32_t getSeed() const override { return _state; }
    void setSeed(uint32_t seed) override { _state = seed; }

private:
    uint32_t _state;
};

} // namespace VRN
