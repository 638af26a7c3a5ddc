/*
 * Generates repeatable pseudo-random integers and shake offsets from one shared seed.
 */
#include "gx/GXEffectRandom.h"

namespace gx {

namespace {
unsigned int s_effectSeed = 1;
}

void gxEffectSrand(unsigned int seed) { s_effectSeed = seed; }

int gxEffectRand()
{
    s_effectSeed = s_effectSeed * 214013u + 2531011u;
    return static_cast<int>((s_effectSeed >> 16) & 0x7FFFu);
}

float gxEffectShake(int range)
{
    if (range < 1)
        return 0.0f;
    // Range 5 gives span 10, so results run from -5 to 4.
    const long long span = 2LL * range;
    return static_cast<float>(gxEffectRand() % span - range);
}

} // namespace gx
