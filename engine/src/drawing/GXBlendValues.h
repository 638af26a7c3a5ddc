#pragma once
// The GL blend factors that sprites, particles and render textures choose
// from, as plain numbers so that their sources need no GL header. One
// definition for the library: sources sharing a unit would clash on copies.

namespace gx {
constexpr unsigned int kGL_ZERO = 0;
constexpr unsigned int kGL_ONE = 1;
constexpr unsigned int kGL_SRC_ALPHA = 0x0302;
constexpr unsigned int kGL_ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr unsigned int kGL_DST_ALPHA = 0x0304;
} // namespace gx
