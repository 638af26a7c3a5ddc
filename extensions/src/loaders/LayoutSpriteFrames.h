#pragma once
// Private to the loaders: how a node's sprite frame named in a layout is
// applied under the load policies (now, ignored, or asynchronously).
#include "gxext/layout/GXBReader.h"

#include <functional>
#include <string>

namespace gx {
class GXNode;
class GXSpriteFrame;
namespace extension {

struct LayoutSpriteFrame {
    std::string sheet;
    std::string file;
    int policy = kGXBLoadPolicyUnset; // the node's own; unset takes the reader's
    // What the decoder read; taken only when the property applies (its handler runs).
    std::string decodedSheet, decodedFile;
    void reset() { *this = LayoutSpriteFrame(); }
    void takeDecoded()
    {
        sheet = decodedSheet;
        file = decodedFile;
    }
};

// Gives the frame to `apply` now, or once its image arrived (the node is
// kept alive until then and the reader's asynchronous texture handler is
// told); an ignored or missing frame calls nothing.
void applyLayoutSpriteFrame(GXNode* node, GXBReader* reader, const LayoutSpriteFrame& frame,
                            const std::string& propertyName, const GXSize& defaultContentSize,
                            const std::function<void(GXNode*, GXSpriteFrame*)>& apply);

} // namespace extension
} // namespace gx
