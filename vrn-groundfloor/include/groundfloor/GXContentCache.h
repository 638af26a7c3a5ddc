#pragma once
// A picture of a layer's content kept while the content holds still: the
// layer's subtree is drawn once into a texture through the frame's own
// projection, pixel for pixel where the window would show it, and the
// picture is put back on those pixels until something under the layer
// changes or it moves. A software renderer then
// draws one quad for a dock or a board instead of every sprite in it.
//
// Contract:
// - draw() answers true when it drew the content from the picture; false
//   tells the caller to draw the content itself. A picture is made only on
//   a visit that finds the layer as the visit before it left it (the same
//   content stamp, size, transform and projection): content that changes
//   or moves every frame is drawn directly, with no picture made for it.
//   A frame redrawing only a rectangle of the window (GXDamage::limited())
//   makes no picture unless the rectangle holds all the picture would show
//   there: it would cost a whole draw of the content on top of the small
//   one; the content is drawn itself until such a frame comes.
//   A frame repaired in several passes (GXDamage::repairPass()) may visit
//   the layer more than once: only its first visit in the frame counts.
// - No picture is made while another one is being made, while the node is
//   drawn into some other render target, or for a subtree holding clipping,
//   native views or grid effects;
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
    // The window pixels the picture covers, where draw() put it.
    const GXRect& pictureBox() const { return _pixels; }
    // Pictures made so far.
    unsigned int renders() const { return _renders; }
    // Whether a picture is being made right now (of any layer).
    static bool rendering();

    struct Key {
        unsigned long long stamp = 0;
        float width = 0, height = 0;
        float mvp[16] = {};
        int viewport[4] = {};
        bool operator==(const Key& o) const;
    };

private:
    // The node's key now (its transform and the frame's projection); false
    // when it cannot be cached where it is drawn.
    static bool keyOf(GXNode* node, Key& key);
    static bool windowPixels(const Key& key, const GXRect& bounds, GXRect& pixels);
    // Whether the frame redraws every window pixel the node's picture would
    // cover there anyway; true when that cannot be told (making it fails then).
    bool redrawnWhole(GXNode* node, const Key& key);
    // The subtree's bounds in node space for the key's stamp and size: a still
    // layer that cut frames cannot picture asks at every frame, and its
    // subtree is walked again only once something in it changed.
    const GXRect& boundsFor(GXNode* node, const Key& key);
    bool render(GXNode* node, const Key& key, const std::function<void()>& drawContent);
    bool ensureTexture(int pixelsWide, int pixelsHigh);
    void drawPicture();

    RenderTexture* _texture = nullptr;
    GXSprite* _sprite = nullptr;
    int _pixelsWide = 0, _pixelsHigh = 0;
    GXRect _pixels, _viewport;
    Key _pictureKey, _lastKey;
    GXRect _bounds;
    unsigned long long _boundsStamp = 0;
    float _boundsWidth = -1, _boundsHeight = -1;
    // The frame of the last visit (GXDirector::getTotalFrames()).
    unsigned int _lastFrame = 0;
    bool _valid = false, _uncacheable = false;
    unsigned int _renders = 0;
};

} // namespace gx
