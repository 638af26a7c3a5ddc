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
//   Each box counts as far as it shows through the scissor the node's
//   ancestors held it to (a list's rectangle); all of them when none shows.
// - While a limited frame draws, clip() is the rectangle redrawn: every
//   scissor is cut to it, and a subtree whose noted box misses it is not
//   visited. Drawing into a render target while the scissor is on spoils
//   such a frame (taint()); the director then draws the frame in full.
// - Boxes are not noted while drawing into a render target.
// - The window under an animation layer (GXNode::setAnimationLayer): a full
//   frame notes the first such layer it reaches on the window and may copy
//   the back buffer as it is then (all drawn before the layer) into a canvas,
//   when no render target, scissor, depth or stencil test is on there and
//   nothing changed since the frame began. Every change then counts in
//   changesUnder() unless it is made inside that layer (the walk from the
//   changed node to its root meets it) or in another tree (a node not added
//   yet); a change no node knows of counts. While the count stays, a frame
//   may put the copy back and visit only the layer's ancestors, every pixel
//   cut away, up to the layer; from the layer on it draws as a full frame
//   does. When only colours, opacities or visibilities changed before the
//   layer, and their boxes are known, the frame first redraws their
//   rectangle up to the layer and updates the copy with it: a box noted
//   there holds until something before the layer moves (geometryUnder()).
//   So do subtrees that moved as a whole (a position, scale or rotation
//   set) or whose content changed, when their box in the copy is known:
//   the rectangle also holds where they were, and where they land (a moved
//   one's box carried by the change of its flat map to the window, another's
//   content rectangle). A node shown again or recoloured whose box in the
//   copy is not known counts as landing where it draws now; a changed node
//   whose box is not known (drawn in a cached picture) was where its nearest
//   ancestor with a known box drew. A child added, taken away or restacked
//   changes only where it lies (a removed one, where it drew in the copy),
//   not the rest of its parent. When one of them drew outside the
//   rectangle after all, the frame is drawn over the copy once more with
//   where it drew added (missedRepair()); it is drawn again in full when
//   that is not known or covers most of the window, or something before the
//   layer changed while it drew. Any other change before the layer (more
//   than a few such subtrees, a camera, a texture refilled) spoils the copy.
//   What nodes before the layer leave in depth or stencil is not kept.
// - The repair may be drawn as several boxes (repairBoxes()) where changes
//   lie apart: each box but the last is drawn, and put into the copy, up to
//   the layer alone, in a pass of its own; the last pass draws its box and
//   goes on from the layer as a single box's frame does. A pass other than
//   the first of a frame (repairPass() > 0) visits nodes a pass before it
//   may have visited: what a visit learns of a node holding still counts
//   once a frame.
//   A frame over the copy that does not reach the layer, or draws into a
//   render target before it, is to be drawn again in full. In such a frame
//   a subtree before the layer whose box was noted when the copy was last
//   made current still lies there when no change listed lies in it, at it
//   or above it: it is left out of a rectangle its box misses.
// - What a frame drew from the layer on (drawnFromLayer()): the boxes of the
//   visible nodes of the layer's subtree and of what its ancestors draw after
//   it that drew something themselves, noted in the current epoch. A frame
//   over the copy then needs to put back only the copy's pixels where that
//   was last frame, and shows the window changed only there, where it is now
//   and in the rectangle repaired.
// - Main thread only.
#include "gx/GXGeometry.h"

#include <vector>

namespace gx {
class GXNode;
class GXFrameCanvas;

class GXDamage {
public:
    static unsigned long long epoch() { return s_epoch; }
    static void noteGeometryChange() { ++s_epoch; }
    // What a node added to a parent now notes (DrawnBox::addedMark): the
    // frames begun on the window so far, or, while one is being drawn, a mark
    // no count reaches. Taken away before the next frame begins, it drew
    // nothing where it lay.
    static unsigned long long addedMark() { return s_drawingFrame ? ~0ull : s_framesBegun; }
    static void notePainted(GXNode* node);
    static void forget(GXNode* node);
    // Drops the list (after a frame drew it, or when a full frame is drawn).
    static void clearList();
    static bool region(GXRect& pixels);
    // Subtrees moved as a whole (a control pulsing while it has the focus):
    // each is noted just before its first move since the last frame, with
    // the box it drew in then; under a kept animation layer only the moves
    // of decorations (`ambient`, see GXAmbientChanges.h) are. While every change that moved pixels since a
    // frame is such a move, regionSince(that frame's epoch) is where they
    // drew then and where they lie now, with the listed nodes' boxes of that
    // frame, each cut to the scissor their ancestors held them to, which
    // the moves do not move; for the frame's own epoch it is region(). A frame cut to it
    // takes a box noted in that earlier epoch as still holding
    // (heldThroughMoves): the moved subtrees and their ancestors lie in the
    // cut and are drawn again, every other box stays where it was, and a
    // subtree left out, or hidden, keeps its boxes for the new epoch
    // (carryOver): shown again, it is cut to where it was.
    static void noteMove(GXNode* node, bool ambient);
    // Whether a subtree moved since the last frame whose box that frame did
    // not note (it drew no box, or an earlier one): the next frame notes
    // boxes, so that the moves after it may be cut to again.
    static bool movedUnnoted();
    static void forgetMoved(GXNode* node);
    static bool regionSince(unsigned long long epoch, GXRect& pixels);
    static bool heldThroughMoves(const GXNode* node);
    // A hidden node a frame meets, cut or drawn in full: while every change
    // since the last frame is a move noted outside it, its box of that frame
    // still holds, and it keeps it for the new epoch (carryOver). A full
    // frame leaves no hidden glow beside a pulsing control without its box.
    static bool hiddenHeldThroughMoves(const GXNode* node);
    // Whether nothing drawn before a kept layer changed since the last frame
    // while the window under it is kept: a frame cut to a box would leave that copy behind.
    static bool keptPictureUntouched();
    static void carryOver(GXNode* node);

    // The frame being drawn: the viewport boxes are noted through, and the
    // rectangle a limited frame redraws (null: the whole window). A frame
    // that notes no boxes (noteBoxes false) leaves the next one drawn in full.
    static void beginFrame(const GXRect* limit, bool noteBoxes);
    static void endFrame();
    static bool limited() { return s_limited; }
    static const GXRect& clip() { return s_clip; }
    static void taint() { s_tainted = s_limited; }
    static bool tainted() { return s_tainted; }

    static void beginOffscreen() { ++s_offscreen; }
    static void endOffscreen() { --s_offscreen; }
    static bool noting() { return s_offscreen == 0 && s_viewport[2] > 0; }
    // The scissor the view's clipping rectangles hold drawing to now
    // (GXEGLViewProtocol's stack, in window pixels; null when none is pushed).
    // A node notes it with its box, as its ancestors set it: all its subtree
    // draws lies inside, so a move or a paint change in the subtree is
    // repaired only where it shows through (a list's row pulsing at the list's edge).
    static void noteHeldScissor(const GXRect* pixels);
    static bool heldScissor(GXRect& pixels);
    // A rectangle of a node's space through the current matrices, in window pixels.
    static bool windowBox(const GXRect& local, GXRect& pixels);
    // The current matrices and viewport, to place a batch's quads later.
    struct Placement {
        float mvp[16] = {};
        int viewport[4] = {};
        unsigned long long epoch = 0, underEpoch = 0;
    };
    static Placement placementNow();
    static bool windowBox(const Placement& placement, const GXRect& local, GXRect& pixels);
    // A node drawn by another (a sprite of a batch) is told its box.
    static void noteBox(GXNode* node, const GXRect& pixels);
    // The smallest rectangle holding both; an empty one adds nothing.
    static GXRect unite(const GXRect& a, const GXRect& b);
    // The whole pixels of a window of width x height that `box` touches;
    // empty when it lies outside.
    static GXRect wholePixels(const GXRect& box, int width, int height);
    // The pixels whose centres `box` covers: those a polygon of that box
    // fills (empty when it fills none).
    static GXRect centredPixels(const GXRect& box);
    // Whether a subtree drawn in box `drawn` may draw pixels in `clip`: boxes
    // that only touch share none, a box of no area counts where it lies.
    static bool mayDrawIn(const GXRect& drawn, const GXRect& clip);

    // The cover of a limited frame: the last node in drawing order whose own
    // drawing fills the whole clip with opaque pixels (GXNode::ownDrawingCovers),
    // found before the frame draws through the subtrees whose drawn boxes hold
    // the clip. What is drawn before it there is hidden: those of its
    // ancestors' children drawn before the way down to it, whose boxes still
    // hold (holdsNow), are left out (hiddenUnderCover). As the cover draws it
    // checks that it still fills the clip on the window (the frame's own
    // scissor, no depth or stencil test, no render target, nothing moved);
    // when it does not, or it is not drawn, the frame is tainted and drawn
    // again in full. Frames over a kept copy have no cover.
    static void findCover(GXNode* scene);
    // Whether the node's box noted last still holds in the frame being drawn:
    // noted in this epoch, or held through the moves it is cut to.
    static bool holdsNow(const GXNode* node);
    static bool hiddenUnderCover(const GXNode* node);
    static bool isCover(const GXNode* node) { return node == s_cover; }
    static bool coverFound() { return s_cover != nullptr; }
    static void coverDrawn(const GXNode* node);
    // Whether `outer` fills every pixel of the whole pixels of `pixels`.
    static bool fills(const GXRect& outer, const GXRect& pixels);
    static unsigned int coveredSubtrees() { return s_covered; }

    // Counts for tests: frames drawn limited, subtrees left out of them.
    static unsigned int limitedFrames() { return s_limitedFrames; }
    static unsigned int skippedSubtrees() { return s_skipped; }
    static void noteSkipped() { ++s_skipped; }
    static void noteLimitedFrame() { ++s_limitedFrames; }

    // The window under an animation layer: a change in the tree of `root`;
    // `changed` the node whose pixels changed (null: not known), `moved`
    // whether it moved as a whole.
    // `added`: `changed` is a child just added, which shows where its content
    // lies; `removed`: a child taken from `changed`, which changes only where
    // it drew in the copy.
    static void noteChange(const GXNode* root, bool insideKeptLayer, bool geometry, GXNode* changed = nullptr,
                           bool moved = false, bool added = false, const GXNode* removed = nullptr);
    static void noteChangeUnder() { ++s_changesUnder, ++s_geometryUnder, ++s_unlistedUnder; }
    static unsigned long long changesUnder() { return s_changesUnder; }
    // Counts the changes under the layer that may move pixels.
    static unsigned long long geometryUnder() { return s_geometryUnder; }
    // Counts those no repair of the copy follows.
    static unsigned long long unlistedUnder() { return s_unlistedUnder; }
    static GXNode* layerKept() { return s_layer; }
    static void forgetLayer(GXNode* node);
    // Whether a node lies before the kept layer in the scene drawn with it, off its ancestors.
    static bool drawnUnderLayer(const GXNode* node);
    // Whether a box noted then still holds in the frame being drawn.
    static bool boxHolds(unsigned long long epoch, unsigned long long underEpoch)
    {
        return epoch == s_epoch || (s_phase == Phase::BeforeLayer && underEpoch == s_geometryUnder);
    }
    // In a full frame (after beginFrame): note the layer reached, copy the
    // window under it into the canvas (null: no copy) of this size.
    static void watchForLayer(GXFrameCanvas* canvas, int width, int height);
    // Whether the copy can show what lies under the layer once the window
    // rectangles of `repair` (none: nothing) are drawn again over it; they
    // may overlap and lie outside the window.
    static bool pictureHolds(std::vector<GXRect>& repair);
    // Few rectangles, apart from each other, holding every part: parts are
    // joined while a box holding both costs no more than the two and a pass,
    // and while they overlap or are more than a frame draws passes for.
    static std::vector<GXRect> repairBoxes(const std::vector<GXRect>& parts);
    // Whether what changed before the layer since the last frame is all of
    // the kinds a repair follows: a copy taken now is likely to serve.
    static bool changesFollowable();
    static bool pictureTaken() { return s_pictureTaken; }
    // In a frame over the copy, at each of its passes (after beginFrame with
    // the pass's box, boxes[pass]; no boxes: one pass repairing nothing):
    // false when the layer is not in the scene drawn. A pass before the last
    // draws nothing from the layer on.
    static bool beginOverPicture(const GXNode* scene, GXFrameCanvas* canvas, const std::vector<GXRect>& boxes,
                                 std::size_t pass);
    static std::size_t repairPass() { return s_pass; }
    static bool reachedLayer() { return s_reached; }
    // After a frame over the copy: whether every subtree changed before the
    // layer drew in it (its box noted since the frame began, however the
    // epoch moved on), inside a rectangle repaired (clipped to the window of
    // this size), and nothing there changed while the frame drew.
    static bool repairHeld(int width, int height);
    // After a frame over the copy: the boxes (in the window) of the subtrees
    // changed before the layer that drew outside every rectangle repaired; a
    // frame over the copy repairing those too is drawn as it should be. False
    // when that cannot be told: one of them was not drawn in this frame, or
    // something changed while it drew.
    static bool missedRepair(int width, int height, std::vector<GXRect>& missed);
    // The node's space to window pixels through the placement, when it maps
    // the plane flat (no perspective across it).
    static bool flatMap(const Placement& placement, GXAffineTransform& map);
    static bool watchingLayers() { return s_phase != Phase::Off; }
    // At the start of a node's visit: whether the frame leaves it out.
    static bool leftOutUnderLayer(GXNode* node);
    // Frames drawn over the copy, for tests.
    static unsigned int framesOverPicture() { return s_framesOverPicture; }
    static void noteFrameOverPicture() { ++s_framesOverPicture; }
    // Of those, the frames that put back only part of the copy, for tests.
    static unsigned int framesPutBackInPart() { return s_framesPutBackInPart; }
    static void noteFramePutBackInPart() { ++s_framesPutBackInPart; }
    // After a frame drew the kept layer: the window box of what it drew from
    // the layer on (empty: nothing); false when some of it is not known.
    static bool drawnFromLayer(GXRect& pixels);
    // Adds the box of what a subtree drew in this frame; false when not known.
    static bool paintedBox(const GXNode* node, GXRect& pixels);

private:
    // Stopped: a pass before the last met the layer; the rest of it draws nothing.
    enum class Phase { Off, Watching, BeforeLayer, Stopped };
    static void reachLayer();
    // A listed subtree: moved as a whole, its content changed, or shown
    // again (or recoloured) where its box in the copy is not known.
    // Children taken away leave `vacated`, where they drew, noted at the
    // geometry count `vacatedUnder` at the latest; a node listed for that
    // alone changed nowhere else.
    struct Listed {
        GXNode* node;
        bool moved, fresh, content;
        GXRect vacated;
        unsigned long long vacatedUnder = 0;
        bool onlyVacated() const { return !moved && !fresh && !content; }
    };
    static bool listChange(GXNode* node, bool moved, bool fresh = false);
    // A child taken from `node`: listed as where it drew, when that is known;
    // nothing to list for one not drawn since it was added.
    static bool listRemoval(GXNode* node, const GXNode* child);
    // The node's space to window pixels now, through its own and its ancestors' transforms.
    static bool mapNow(GXNode* node, GXAffineTransform& map);
    // Where a listed subtree draws now, as far as can be told before drawing:
    // a moved one's box (`known` in the copy) carried along, and the content
    // rectangles of the node and its children where they lie now; false when
    // a moved one's cannot be told.
    static bool landing(const Listed& listed, bool known, GXRect& pixels);
    // The nearest ancestor whose drawn box was noted at that geometry count:
    // what the node showed then lies in it.
    static const GXNode* drawnAncestor(const GXNode* node, unsigned long long geometry);
    // Whether the node showed nothing at that geometry count, that ancestor
    // drawn then without it (hidden, or not yet added).
    static bool absentFromCopy(const GXNode* node, const GXNode* shown, unsigned long long geometry);
    static bool hiddenOnScreen(const GXNode* node);
    static bool coverIn(GXNode* node);
    static void hideBefore(GXNode* node, unsigned int end);
    // The rectangles that put right what changed since the geometry count
    // was `geometry`; false when some of it cannot be told.
    static bool repairOf(unsigned long long geometry, std::vector<GXRect>& repair);
    static void takePicture(GXNode* layer);
    static void notePictureCurrent();
    static bool onPath(const GXNode* node);
    // In a frame over the copy: the listed changes mark their subtrees'
    // ancestors; whether a box noted with the copy still holds for `node`.
    static void markChanges();
    static bool heldSinceCopy(GXNode* node);
    static unsigned long long s_epoch;
    static std::vector<GXNode*> s_painted;
    static std::vector<Listed> s_changed;
    static bool s_overflow, s_changedOverflow, s_limited, s_tainted, s_changedWhileDrawing;
    static GXRect s_clip;
    static int s_offscreen;
    static unsigned long long s_framesBegun;
    static bool s_drawingFrame;
    static int s_viewport[4];
    static GXRect s_scissor;
    static bool s_scissored;
    static unsigned int s_limitedFrames, s_skipped;
    static unsigned long long s_changesUnder, s_geometryUnder, s_pictureChanges, s_pictureGeometry, s_frameChanges;
    // Changes before the layer that may move pixels where no listed subtree says.
    static unsigned long long s_unlistedUnder, s_pictureUnlisted;
    // The counts at the end of the last frame drawn.
    static unsigned long long s_frameGeometry, s_frameUnlisted;
    static GXNode* s_layer;
    static const GXNode* s_layerRoot;
    static std::vector<const GXNode*> s_path;
    static Phase s_phase;
    static bool s_pictureTaken, s_reached, s_repairable;
    static GXFrameCanvas* s_takeInto;
    static GXRect s_repair;
    static std::vector<GXRect> s_repairBoxes;
    static std::size_t s_pass;
    static bool s_untilLayer;
    // The geometry count of the copy as the frame over it began.
    static unsigned long long s_copyGeometry;
    // The epoch as the frame over the copy began: boxes noted since were drawn in it.
    static unsigned long long s_overPictureEpoch;
    static int s_takeWidth, s_takeHeight;
    static unsigned int s_framesOverPicture, s_framesPutBackInPart;
    static const GXNode* s_cover;
    static unsigned long long s_coverMark, s_coverEpoch;
    static bool s_coverDrawn;
    static unsigned int s_covered;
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
    // Puts the canvas back on the whole back buffer, or on a rectangle of it.
    void show() const;
    void showRect(const GXRect& pixels) const;
    void forget() { _valid = false; }
    // Count for tests: pixels copied between the window and canvases so far.
    static unsigned long long copiedPixels() { return s_copiedPixels; }

private:
    static unsigned long long s_copiedPixels;
    bool ensure(int width, int height);
    static void copy(unsigned int from, unsigned int to, int x0, int y0, int x1, int y1);
    unsigned int _texture = 0, _framebuffer = 0;
    int _width = 0, _height = 0;
    bool _valid = false;
    unsigned long long _epoch = 0;
};

} // namespace gx
