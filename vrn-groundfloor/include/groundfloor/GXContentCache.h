#pragma once
// A picture of a layer's content kept while the content holds still: the
// layer's subtree is drawn once into a texture at the window's resolution,
// pixel for pixel where the layer stands, and the picture is drawn in its
// place until something under the layer changes. A software renderer then
// draws one quad for a dock or a board instead of every sprite in it.
//
// Contract:
// - draw() answers true when it drew the content from the picture; false
//   tells the caller to draw the content itself. A picture is made only on
//   a visit that finds the layer as the visit before it left it (the same
//   content stamp, size, window scale and sub-pixel position): content that
//   changes every frame is drawn directly, with no picture made for it.
// - No picture is made while another one is being made, while the node is
//   drawn into some other render target, for a layer not drawn one point to
//   one window pixel on whole pixels (scaled, zoomed, turned, mirrored, or
//   between pixels), or for a subtree holding clipping, native views or grid
//   effects;
//   a picture made stays good while its key does.
// - A texture refilled in place (not through a node's setters) is not seen:
//   whoever refills one under a cached layer notes the change on its node.
// - Main thread only.
#include "gx/GXGeometry.h"

#include <functional>

namespace gx {
class GXNode;
class GXSprite;
class RenderTexture;

class GXContentCache {
public:
    GXContentCache() = default;
    ~GXContentCache();
    GXContentCache(const GXContentCache&) = delete;
    GXContentCache& operator=(const GXContentCache&) = delete;

    // Draws the node's content (node space, its transform applied) from the
    // picture, making the picture first when the node holds still.
    bool draw(GXNode* node, const std::function<void()>& drawContent);
    // Forgets the picture and its texture.
    void drop();
    bool holdsPicture() const { return _valid; }
    // Pictures made so far.
    unsigned int renders() const { return _renders; }
    // Whether a picture is being made right now (of any layer).
    static bool rendering();

private:
    struct Key {
        unsigned long long stamp = 0;
        float width = 0, height = 0, density = 0, fracX = 0, fracY = 0;
        bool operator==(const Key& o) const;
    };
    // The node's key now; false when the node cannot be cached where it stands.
    static bool keyOf(GXNode* node, Key& key, GXPoint& windowOrigin);
    bool render(GXNode* node, const Key& key, const GXPoint& windowOrigin, const std::function<void()>& drawContent);
    bool ensureTexture(int pixelsWide, int pixelsHigh, float density);
    void drawPicture();

    RenderTexture* _texture = nullptr;
    GXSprite* _sprite = nullptr;
    int _pixelsWide = 0, _pixelsHigh = 0;
    float _density = 0;
    GXPoint _origin;
    Key _pictureKey, _lastKey;
    bool _valid = false, _uncacheable = false;
    unsigned int _renders = 0;
};

} // namespace gx
