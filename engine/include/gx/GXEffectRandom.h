#pragma once
// The random source of the grid and tile effects: the 15-bit generator the
// effects were tuned with (values 0 to 32767; the same sequence after the same
// seed on every platform, unlike the C library's). One process-wide state,
// main thread only; it starts as if seeded with 1.

namespace gx {

constexpr int kGXEffectRandMax = 32767;

void gxEffectSrand(unsigned int seed);
int gxEffectRand();

} // namespace gx
