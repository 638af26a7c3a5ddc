#pragma once
// The keyboard focus ring: one look for the focus everywhere, a blue ring
// laid just outside a node's box, as wide on screen whatever the node's
// scale (a deep blue outer band for light backgrounds, a pale blue inner
// line for dark ones).
//
// Contract:
// - showFocusRing replaces any ring of that tag on the node with a new one:
//   a child of the node drawn above its other children, kRingWidth scene
//   points wide (kInnerWidth of them in the inner colour), around the
//   node's content box; the ring node carries the given name and the size
//   of the box it surrounds. A node without a size gets no ring.
// - hideFocusRing removes the ring of that tag, if any.
// - Main thread only.
#include "gx/GXTypes.h"

#include <string>

namespace gx {
class GXNode;
namespace extension {

struct FocusRing {
    static constexpr float kRingWidth = 3.0f;
    static constexpr float kInnerWidth = 1.0f;
    static constexpr int kDefaultTag = 0x7F0C16;
    static constexpr gxColor3B kOuterColour{24, 151, 211};  // #1897D3
    static constexpr gxColor3B kInnerColour{179, 230, 255}; // #B3E6FF
};

GXNode* showFocusRing(GXNode* node, const gxColor3B& outer = FocusRing::kOuterColour,
                      const gxColor3B& inner = FocusRing::kInnerColour, const std::string& name = "focusRing",
                      int tag = FocusRing::kDefaultTag);
void hideFocusRing(GXNode* node, int tag = FocusRing::kDefaultTag);

} // namespace extension
} // namespace gx
