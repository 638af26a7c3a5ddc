#pragma once
// The random source of the grid and tile effects: the 15-bit generator the
// effects were tuned with (values 0 to 32767; the same sequence after the same
// seed on every platform, unlike the C library's). One process-wide state,
// main thread only; it starts as if seeded with 1.

namespace gx {

constexpr int kGXEffectRandMax = 32767;

void gxEffectSrand(unsigned int seed);
int gxEffectRand();
// A whole number from -range to range - 1 drawn from the generator; 0 (and no
// draw) for a range below 1, so a range of 0 never divides by zero.
float gxEffectShake(int range);

} // namespace gx
