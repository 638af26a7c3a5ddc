#pragma once
// How tests take pictures of a window: ImageMagick's import, with its options.
// Contract: kImport is followed by "-window <id or root>" and the output
// ("<file>.png", "rgb:-", ...). Its PNG files hold the same pixels as
// import's default, written at zlib level 1 without row filters: 0.12 s of a
// core for a 1280x720 window against 0.77 s, where a run of the tests takes
// a few hundred pictures.
#include <string>

namespace testsupport {

inline const std::string kImport = "import -quality 10";

} // namespace testsupport
