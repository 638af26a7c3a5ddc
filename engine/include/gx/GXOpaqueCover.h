#pragma once
// Where a node's own drawing lays down opaque pixels: a sprite of an opaque
// texture at full opacity, upright, through the standard program with "over"
// blending covers its quad. A picture cached from a subtree that such a
// sprite covers is opaque and can be drawn without blending.
//
// Contract: answers false for anything else (batched, rotated or translucent
// sprites, other nodes); box is in world points. Main thread only.
#include "gx/GXGeometry.h"

namespace gx {
class GXNode;

bool opaqueWorldBox(GXNode* node, GXRect& box);

} // namespace gx
