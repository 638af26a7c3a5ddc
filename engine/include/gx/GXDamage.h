#pragma once
// Frames that redraw only the part of the window that changed. A software
// renderer pays for every pixel it fills, so when all that changed since the
// last frame is the colour, opacity or visibility of a few nodes (a glow
// fading over a button), the director redraws only those nodes' box and
// puts the rest back from a copy of the last frame it kept (the canvas).
//
// Contract:
// - Nodes note where they are drawn on the window (GXNode::transform, in
//   window pixels, y up) along with the geometry epoch of that moment. The
//   epoch moves with every change that may move pixels (placement, size,
//   content, children, a texture refilled): a box noted in the current epoch
//   is where the node still draws.
// - Paint changes (GXNode::notePaintChanged, setVisible) keep the epoch and
//   list the node; region() is the union of the listed nodes' boxes, or
//   false when one of them is not known (never drawn in this epoch, or a
//   subtree that may draw outside its content rectangle) or none is listed.
// - While a limited frame draws, clip() is the rectangle redrawn: every
//   scissor is cut to it, and a subtree whose noted box misses it is not
//   visited. Drawing into a render target while the scissor is on spoils
//   such a frame (taint()); the director then draws the frame in full.
// - Boxes are not noted while drawing into a render target.
// - Main thread only.
#include "gx/GXGeometry.h"

#include <vector>

namespace gx {
class GXNode;

class GXDamage {
public:
    static unsigned long long epoch() { return s_epoch; }
    static void noteGeometryChange() { ++s_epoch; }
    static void notePainted(GXNode* node);
    static void forget(GXNode* node);
    // Drops the list (after a frame drew it, or when a full frame is drawn).
    static void clearList();
    static bool region(GXRect& pixels);

    // The frame being drawn: the viewport boxes are noted through, and the
    // rectangle a limited frame redraws (null: the whole window). A frame
    // drawn at the full rate notes no boxes: the next one is drawn in full.
    static void beginFrame(const GXRect* limit, bool noteBoxes);
    static void endFrame();
    static bool limited() { return s_limited; }
    static const GXRect& clip() { return s_clip; }
    static void taint() { s_tainted = s_limited; }
    static bool tainted() { return s_tainted; }

    static void beginOffscreen() { ++s_offscreen; }
    static void endOffscreen() { --s_offscreen; }
    static bool noting() { return s_offscreen == 0 && s_viewport[2] > 0; }
    // A rectangle of a node's space through the current matrices, in window pixels.
    static bool windowBox(const GXRect& local, GXRect& pixels);
    // The current matrices and viewport, to place a batch's quads later.
    struct Placement {
        float mvp[16] = {};
        int viewport[4] = {};
        unsigned long long epoch = 0;
    };
    static Placement placementNow();
    static bool windowBox(const Placement& placement, const GXRect& local, GXRect& pixels);
    // A node drawn by another (a sprite of a batch) is told its box.
    static void noteBox(GXNode* node, const GXRect& pixels);
    // The smallest rectangle holding both; an empty one adds nothing.
    static GXRect unite(const GXRect& a, const GXRect& b);

    // Counts for tests: frames drawn limited, subtrees left out of them.
    static unsigned int limitedFrames() { return s_limitedFrames; }
    static unsigned int skippedSubtrees() { return s_skipped; }
    static void noteSkipped() { ++s_skipped; }
    static void noteLimitedFrame() { ++s_limitedFrames; }

private:
    static unsigned long long s_epoch;
    static std::vector<GXNode*> s_painted;
    static bool s_overflow, s_limited, s_tainted;
    static GXRect s_clip;
    static int s_offscreen;
    static int s_viewport[4];
    static unsigned int s_limitedFrames, s_skipped;
};

// The window's last frame kept in a texture of the window's size, so a frame
// may redraw part of the window and show the rest as it was.
class GXFrameCanvas {
public:
    ~GXFrameCanvas();
    // Whether the context can copy between framebuffers (GL 3).
    static bool supported();
    // Whether the canvas holds the frame last shown, at this size.
    bool holds(int width, int height) const { return _valid && width == _width && height == _height; }
    unsigned long long epoch() const { return _epoch; }
    // Copies the back buffer (the whole of it, or a rectangle of it) into the canvas.
    bool keep(int width, int height, unsigned long long epoch);
    void keepRect(const GXRect& pixels, unsigned long long epoch);
    // Puts the canvas back on the whole back buffer.
    void show() const;
    void forget() { _valid = false; }

private:
    bool ensure(int width, int height);
    unsigned int _texture = 0, _framebuffer = 0;
    int _width = 0, _height = 0;
    bool _valid = false;
    unsigned long long _epoch = 0;
};

} // namespace gx
