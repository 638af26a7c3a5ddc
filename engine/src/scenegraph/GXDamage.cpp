#include "gx/GXDamage.h"
#include "textures/GXTextureGL.h"

#include "gx/GXArray.h"
#include "gx/GXCamera.h"
#include "gx/GXDirector.h"
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXNode.h"
#include "gx/kazmath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gx {

namespace {
// More than this many nodes changed: the frame is drawn in full anyway.
constexpr std::size_t kMostPainted = 64;
// Subtrees moved or changed before the kept layer, for one frame's repair.
constexpr std::size_t kMostChanged = 64;
// Children whose content rectangles a changed node's landing takes in, at most.
constexpr unsigned int kMostLandingChildren = 32;
// Around a box told before drawing: the rounding of its corners.
constexpr float kLandingMargin = 1.0f;
// What one more pass over the scene costs, in pixels drawn: joining two
// boxes is cheaper when it adds fewer pixels than this.
constexpr float kPassPixels = 16384.0f;
// Passes a frame over the copy draws at most.
constexpr std::size_t kMostRepairBoxes = 4;
// Parts a repair is split among at most; more are held by a single box.
constexpr std::size_t kMostRepairParts = 64;
// Subtrees moved as a whole between two frames, for a frame cut to them.
constexpr std::size_t kMostMoves = 16;

// A subtree moved since the last frame: the box it drew in then, and its
// space's map to the window then.
struct Move {
    GXNode* node;
    GXRect drew;
    GXAffineTransform toWindow;
    // The scissor its ancestors held it to, which its move does not move.
    bool scissored;
    GXRect scissor;
};
std::vector<Move> s_moves;
// The epoch of the last frame, and the changes of it since that were moves
// noted: while the two add up to the epoch now, nothing else moved pixels.
unsigned long long s_movesSince = 0, s_movedSteps = 0;
bool s_movesSpoilt = false;
// A subtree moved whose box the last frame did not note.
bool s_movedUnnoted = false;
// The frame being drawn is cut to moves: boxes of s_movesSince hold outside them.
bool s_cutAfterMoves = false;
// The changes before the kept layer when the last frame ended.
unsigned long long s_changesUnderAtFrame = 0;

bool movesStand(unsigned long long epoch)
{
    return !s_movesSpoilt && !s_moves.empty() && epoch == s_movesSince + s_movedSteps;
}

const GXRect* heldTo(bool scissored, const GXRect& scissor) { return scissored ? &scissor : nullptr; }

// Boxes gathered as far as each shows through the scissor that held it (all
// of it with none); all of them whole when none of them shows.
struct ShownBoxes {
    GXRect shown, whole;
    void add(const GXRect& box, const GXRect* scissor)
    {
        whole = GXDamage::unite(whole, box);
        shown = GXDamage::unite(shown, scissor ? GXRect::intersection(box, *scissor) : box);
    }
    GXRect result() const { return shown.isNull() ? whole : shown; }
};
} // namespace

unsigned long long GXDamage::s_epoch = 1;
std::vector<GXNode*> GXDamage::s_painted;
std::vector<GXDamage::Listed> GXDamage::s_changed;
bool GXDamage::s_overflow = false, GXDamage::s_changedOverflow = false, GXDamage::s_limited = false,
     GXDamage::s_tainted = false, GXDamage::s_changedWhileDrawing = false;
GXRect GXDamage::s_clip;
int GXDamage::s_offscreen = 0;
unsigned long long GXDamage::s_framesBegun = 0;
bool GXDamage::s_drawingFrame = false;
int GXDamage::s_viewport[4] = {};
GXRect GXDamage::s_scissor;
bool GXDamage::s_scissored = false;
unsigned int GXDamage::s_limitedFrames = 0, GXDamage::s_skipped = 0;
unsigned long long GXDamage::s_changesUnder = 1, GXDamage::s_geometryUnder = 1, GXDamage::s_pictureChanges = 0,
                   GXDamage::s_pictureGeometry = 0, GXDamage::s_frameChanges = 0, GXDamage::s_unlistedUnder = 1,
                   GXDamage::s_pictureUnlisted = 0, GXDamage::s_frameGeometry = 0, GXDamage::s_frameUnlisted = 0;
GXNode* GXDamage::s_layer = nullptr;
const GXNode* GXDamage::s_layerRoot = nullptr;
std::vector<const GXNode*> GXDamage::s_path;
GXDamage::Phase GXDamage::s_phase = GXDamage::Phase::Off;
bool GXDamage::s_pictureTaken = false, GXDamage::s_reached = false, GXDamage::s_repairable = false;
GXFrameCanvas* GXDamage::s_takeInto = nullptr;
GXRect GXDamage::s_repair;
std::vector<GXRect> GXDamage::s_repairBoxes;
std::size_t GXDamage::s_pass = 0;
bool GXDamage::s_untilLayer = false;
unsigned long long GXDamage::s_copyGeometry = 0;
unsigned long long GXDamage::s_overPictureEpoch = 0;
int GXDamage::s_takeWidth = 0, GXDamage::s_takeHeight = 0;
unsigned int GXDamage::s_framesOverPicture = 0, GXDamage::s_framesPutBackInPart = 0;

void GXDamage::notePainted(GXNode* node)
{
    if (node->m_bPainted)
        return;
    if (s_painted.size() >= kMostPainted) {
        s_overflow = true;
        return;
    }
    node->m_bPainted = true;
    s_painted.push_back(node);
}

void GXDamage::forget(GXNode* node)
{
    s_painted.erase(std::remove(s_painted.begin(), s_painted.end(), node), s_painted.end());
    node->m_bPainted = false;
    s_changed.erase(
        std::remove_if(s_changed.begin(), s_changed.end(), [node](const Listed& l) { return l.node == node; }),
        s_changed.end());
    node->m_bChangeListed = false;
}

void GXDamage::noteMove(GXNode* node, bool ambient)
{
    // Under a kept animation layer only decorations' moves: the rest are repaired over the window kept there.
    if (s_movesSpoilt || (s_layer && !ambient)) {
        s_movesSpoilt = true;
        return;
    }
    // Called before the move's own step of the epoch: any other step since spoils the moves.
    if (s_epoch != s_movesSince + s_movedSteps) {
        s_movesSpoilt = true;
        return;
    }
    ++s_movedSteps;
    if (std::any_of(s_moves.begin(), s_moves.end(), [node](const Move& m) { return m.node == node; }))
        return;
    // What it showed (a batch in it tells where its quads lie, not where its children may draw).
    const GXNode::DrawnBox& drawn = node->m_drawnBox;
    if (s_moves.size() >= kMostMoves || s_offscreen > 0 || node->drawingNode() != node || drawn.epoch != s_movesSince ||
        !drawn.drawnKnown || !drawn.flat || drawn.drawn.isNull()) {
        s_movesSpoilt = true;
        s_movedUnnoted = s_movedUnnoted || drawn.epoch != s_movesSince || !drawn.drawnKnown;
        return;
    }
    s_moves.push_back({node, drawn.drawn, drawn.toWindow, drawn.scissored, drawn.scissor});
}

bool GXDamage::movedUnnoted() { return s_movedUnnoted; }

void GXDamage::forgetMoved(GXNode* node)
{
    if (std::none_of(s_moves.begin(), s_moves.end(), [node](const Move& m) { return m.node == node; }))
        return;
    // What it drew is gone from where it was: no node says where.
    s_moves.clear();
    s_movesSpoilt = true;
}

namespace {
// The nearest moved subtree holding the node, or none.
const Move* movedAround(const GXNode* node)
{
    for (const GXNode* n = node; n; n = n->getParent())
        for (const Move& move : s_moves)
            if (move.node == n)
                return &move;
    return nullptr;
}

bool finite(const GXRect& r)
{
    return std::isfinite(r.getMinX()) && std::isfinite(r.getMinY()) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}
} // namespace

bool GXDamage::regionSince(unsigned long long epoch, GXRect& pixels)
{
    if (epoch == s_epoch)
        return region(pixels);
    if (epoch != s_movesSince || !movesStand(s_epoch) || s_overflow)
        return false;
    // Each move carries what its subtree drew from its map to the window then to its map now.
    std::vector<GXAffineTransform> carry;
    for (const Move& move : s_moves) {
        GXAffineTransform now;
        const GXAffineTransform& then = move.toWindow;
        if (!mapNow(move.node, now) || then.a * then.d - then.b * then.c == 0)
            return false;
        carry.push_back(GXAffineTransformConcat(GXAffineTransformInvert(then), now));
    }
    // Where it was and where it is, each as far as it shows through the scissor it was held to.
    ShownBoxes boxes;
    const auto add = [&boxes](const GXRect& then, const GXAffineTransform* moved, const GXRect* scissor) {
        boxes.add(then, scissor);
        if (!moved)
            return true;
        const GXRect landed = GXRectApplyAffineTransform(then, *moved);
        boxes.add(GXRect(landed.getMinX() - kLandingMargin, landed.getMinY() - kLandingMargin,
                         landed.size.width + 2 * kLandingMargin, landed.size.height + 2 * kLandingMargin),
                  scissor);
        return finite(landed);
    };
    for (std::size_t i = 0; i < s_moves.size(); ++i)
        if (!add(s_moves[i].drew, &carry[i], heldTo(s_moves[i].scissored, s_moves[i].scissor)))
            return false;
    // A node listed in a moved subtree (shown again, say) went along with it,
    // inside the scissor that held the subtree; one elsewhere stayed in its own.
    for (GXNode* node : s_painted) {
        const GXNode::DrawnBox& drawn = node->m_drawnBox;
        const Move* around = movedAround(node);
        if (drawn.epoch != s_movesSince || !drawn.subtreeKnown ||
            !add(drawn.subtree, around ? &carry[std::size_t(around - s_moves.data())] : nullptr,
                 around ? heldTo(around->scissored, around->scissor) : heldTo(drawn.scissored, drawn.scissor)))
            return false;
    }
    pixels = boxes.result();
    return true;
}

bool GXDamage::hiddenHeldThroughMoves(const GXNode* node)
{
    // A cut frame checked it as it began; a full one checks as it is met: a
    // change of another kind while it draws ends it.
    const bool moved = s_limited ? s_cutAfterMoves : noting() && movesStand(s_epoch);
    return moved && node->m_drawnBox.epoch == s_movesSince && !movedAround(node);
}

// The same check, held to cut frames: a frame drawn in full draws every shown node again.
bool GXDamage::heldThroughMoves(const GXNode* node) { return s_limited && hiddenHeldThroughMoves(node); }

void GXDamage::carryOver(GXNode* node)
{
    GXNode::DrawnBox& drawn = node->m_drawnBox;
    // A moved subtree in it (it never is: its box would lie in the cut) keeps its old boxes unknown.
    if (drawn.epoch != s_movesSince ||
        std::any_of(s_moves.begin(), s_moves.end(), [node](const Move& m) { return m.node == node; }))
        return;
    drawn.epoch = s_epoch;
    if (node->m_pChildren)
        for (GXObject* o : *node->m_pChildren)
            carryOver(static_cast<GXNode*>(o));
}

bool GXDamage::keptPictureUntouched() { return !s_layer || !s_pictureTaken || s_changesUnder == s_changesUnderAtFrame; }

void GXDamage::clearList()
{
    s_changesUnderAtFrame = s_changesUnder;
    s_moves.clear();
    s_movesSince = s_epoch;
    s_movedSteps = 0;
    s_movesSpoilt = false;
    s_movedUnnoted = false;
    for (GXNode* node : s_painted)
        node->m_bPainted = false;
    s_painted.clear();
    s_overflow = false;
    for (const Listed& listed : s_changed)
        listed.node->m_bChangeListed = false;
    s_changed.clear();
    s_changedOverflow = false;
    // The copy under the layer is repaired from the list: changes not in it are lost.
    s_repairable = s_changesUnder == s_pictureChanges;
}

bool GXDamage::region(GXRect& pixels)
{
    // A frame drawn with nothing noted is drawn for a reason no node knows of.
    if (s_overflow || s_painted.empty())
        return false;
    ShownBoxes boxes;
    for (GXNode* node : s_painted) {
        const GXNode::DrawnBox& drawn = node->m_drawnBox;
        if (drawn.epoch != s_epoch || !drawn.subtreeKnown)
            return false;
        boxes.add(drawn.subtree, heldTo(drawn.scissored, drawn.scissor));
    }
    pixels = boxes.result();
    return true;
}

namespace {
float areaOf(const GXRect& r) { return r.size.width * r.size.height; }

// Joins the pair of boxes that adds the fewest pixels; false when none is worth joining.
bool joinCheapest(std::vector<GXRect>& boxes, bool anyway)
{
    std::size_t best = 0, other = 0;
    float cheapest = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const float added = areaOf(GXDamage::unite(boxes[i], boxes[j])) - areaOf(boxes[i]) - areaOf(boxes[j]);
            // Overlapping boxes would draw their common pixels twice.
            const float cost = boxes[i].intersectsRect(boxes[j]) ? -1 : added;
            if (other == 0 || cost < cheapest)
                best = i, other = j, cheapest = cost;
        }
    if (other == 0 || (!anyway && cheapest > kPassPixels))
        return false;
    boxes[best] = GXDamage::unite(boxes[best], boxes[other]);
    boxes.erase(boxes.begin() + std::ptrdiff_t(other));
    return true;
}
} // namespace

std::vector<GXRect> GXDamage::repairBoxes(const std::vector<GXRect>& parts)
{
    std::vector<GXRect> boxes;
    for (const GXRect& part : parts)
        if (part.size.width > 0 && part.size.height > 0 &&
            std::none_of(boxes.begin(), boxes.end(), [&part](const GXRect& b) { return b.containsRect(part); }))
            boxes.push_back(part);
    if (boxes.size() > kMostRepairParts) {
        GXRect all;
        for (const GXRect& box : boxes)
            all = unite(all, box);
        return {all};
    }
    while (joinCheapest(boxes, boxes.size() > kMostRepairBoxes)) {}
    return boxes;
}

bool GXDamage::mayDrawIn(const GXRect& drawn, const GXRect& clip)
{
    if (!(drawn.size.width > 0 && drawn.size.height > 0 && clip.size.width > 0 && clip.size.height > 0))
        return drawn.intersectsRect(clip);
    // Less than this across covers no pixel's centre: a box that ends on an
    // edge, give or take the rounding of its projection.
    constexpr float kTouch = 1.0f / 64;
    return drawn.getMinX() + kTouch < clip.getMaxX() && clip.getMinX() + kTouch < drawn.getMaxX() &&
           drawn.getMinY() + kTouch < clip.getMaxY() && clip.getMinY() + kTouch < drawn.getMaxY();
}

GXRect GXDamage::wholePixels(const GXRect& box, int width, int height)
{
    const float left = std::max(0.0f, std::floor(box.getMinX()));
    const float bottom = std::max(0.0f, std::floor(box.getMinY()));
    const float right = std::min(float(width), std::ceil(box.getMaxX()));
    const float top = std::min(float(height), std::ceil(box.getMaxY()));
    return right > left && top > bottom ? GXRect(left, bottom, right - left, top - bottom) : GXRect();
}

GXRect GXDamage::centredPixels(const GXRect& box)
{
    // A centre on the edge may be filled either way: it counts as inside.
    constexpr float kEdge = 1e-3f;
    const float left = std::ceil(box.getMinX() - 0.5f - kEdge), right = std::floor(box.getMaxX() + 0.5f + kEdge);
    const float bottom = std::ceil(box.getMinY() - 0.5f - kEdge), top = std::floor(box.getMaxY() + 0.5f + kEdge);
    return right > left && top > bottom ? GXRect(left, bottom, right - left, top - bottom) : GXRect();
}

GXRect GXDamage::unite(const GXRect& a, const GXRect& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    const float left = std::min(a.getMinX(), b.getMinX()), bottom = std::min(a.getMinY(), b.getMinY());
    return GXRect(left, bottom, std::max(a.getMaxX(), b.getMaxX()) - left, std::max(a.getMaxY(), b.getMaxY()) - bottom);
}

void GXDamage::beginFrame(const GXRect* limit, bool noteBoxes)
{
    ++s_framesBegun;
    s_drawingFrame = true;
    glGetIntegerv(GL_VIEWPORT, s_viewport);
    if (!noteBoxes && !limit)
        s_viewport[2] = 0;
    s_limited = limit != nullptr;
    s_cutAfterMoves = s_limited && movesStand(s_epoch);
    s_clip = limit ? *limit : GXRect();
    s_tainted = false;
    // A frame begins with no clipping rectangle pushed; one left over holds nothing.
    noteHeldScissor(nullptr);
}

void GXDamage::endFrame()
{
    // A frame that left things out under a cover never drawn is not to be trusted.
    if (s_cover && !s_coverDrawn)
        s_tainted = true;
    s_cover = nullptr;
    s_drawingFrame = false;
    s_frameGeometry = s_geometryUnder;
    s_frameUnlisted = s_unlistedUnder;
    // A full frame that met no animation layer leaves no copy under one.
    if (s_phase == Phase::Watching)
        s_pictureTaken = false;
    s_phase = Phase::Off;
    s_path.clear();
    s_takeInto = nullptr;
    s_limited = false;
    s_cutAfterMoves = false;
    s_viewport[2] = 0;
    s_pass = 0;
    s_untilLayer = false;
}

// --- the window under an animation layer ---

void GXDamage::noteChange(const GXNode* root, bool insideKeptLayer, bool geometry, GXNode* changed, bool moved,
                          bool added, const GXNode* removed)
{
    // A tree not drawn with the layer (a node being made) changes nothing under it.
    if (insideKeptLayer || (s_layer && root != s_layerRoot))
        return;
    ++s_changesUnder;
    if (!geometry)
        return;
    ++s_geometryUnder;
    const bool listed =
        s_layer && changed &&
        (removed ? listRemoval(changed, removed) || listChange(changed, false) : listChange(changed, moved, added));
    if (!listed)
        ++s_unlistedUnder;
}

bool GXDamage::listRemoval(GXNode* node, const GXNode* child)
{
    const GXNode::DrawnBox& drawn = child->m_drawnBox;
    if (node->drawingNode() != node)
        return false;
    // Added and taken away again between two frames: it drew nothing here.
    if (drawn.addedMark == s_framesBegun)
        return true;
    if (!drawn.drawnKnown)
        return false;
    if (node->m_bChangeListed) {
        for (Listed& listed : s_changed)
            if (listed.node == node) {
                listed.vacated = unite(listed.vacated, drawn.drawn);
                listed.vacatedUnder = std::max(listed.vacatedUnder, drawn.underEpoch);
            }
        return true;
    }
    if (s_changed.size() >= kMostChanged) {
        s_changedOverflow = true;
        return false;
    }
    node->m_bChangeListed = true;
    s_changed.push_back({node, false, false, false, drawn.drawn, drawn.underEpoch});
    return true;
}

bool GXDamage::listChange(GXNode* changed, bool moved, bool fresh)
{
    // A sprite of a batch is drawn with the batch's quads: the batch's box changes.
    GXNode* node = changed->drawingNode();
    moved = moved && node == changed;
    const bool content = !moved && !fresh;
    if (node->m_bChangeListed) {
        for (Listed& listed : s_changed)
            if (listed.node == node) {
                listed.moved = listed.moved || moved;
                listed.fresh = listed.fresh || fresh;
                listed.content = listed.content || content;
            }
        return true;
    }
    if (s_changed.size() >= kMostChanged) {
        s_changedOverflow = true;
        return false;
    }
    node->m_bChangeListed = true;
    s_changed.push_back({node, moved, fresh, content, GXRect(), 0});
    return true;
}

bool GXDamage::hiddenOnScreen(const GXNode* node)
{
    for (const GXNode* n = node; n; n = n->getParent())
        if (!n->isVisible())
            return true;
    return false;
}

bool GXDamage::flatMap(const Placement& placement, GXAffineTransform& map)
{
    const float* m = placement.mvp;
    const int* viewport = placement.viewport;
    const float w = m[15];
    // Across a plane seen in perspective the depth, and so the scale, varies.
    if (!(w > 0) || std::fabs(m[3]) > 1e-7f * w || std::fabs(m[7]) > 1e-7f * w)
        return false;
    const float sx = 0.5f * float(viewport[2]) / w, sy = 0.5f * float(viewport[3]) / w;
    map = GXAffineTransform{m[0] * sx,
                            m[1] * sy,
                            m[4] * sx,
                            m[5] * sy,
                            float(viewport[0]) + (m[12] / w + 1) * 0.5f * float(viewport[2]),
                            float(viewport[1]) + (m[13] / w + 1) * 0.5f * float(viewport[3])};
    return std::isfinite(map.a) && std::isfinite(map.d) && std::isfinite(map.tx) && std::isfinite(map.ty);
}

bool GXDamage::mapNow(GXNode* node, GXAffineTransform& map)
{
    // The chain to the window is the nodes' own transforms, as drawn: no camera (one at rest draws as
    // none: a scene a transition brought in keeps one), grid or depth.
    GXNode* root = node;
    for (GXNode* n = node; n; n = n->getParent()) {
        if ((n->m_pCamera && !n->m_pCamera->atRest()) || n->m_pGrid || n->m_fVertexZ != 0)
            return false;
        root = n;
    }
    if (!root->m_drawnBox.flat)
        return false;
    const GXAffineTransform world =
        GXAffineTransformConcat(GXAffineTransformInvert(root->nodeToParentTransform()), root->m_drawnBox.toWindow);
    map = GXAffineTransformConcat(node->nodeToWorldTransform(), world);
    return true;
}

const GXNode* GXDamage::drawnAncestor(const GXNode* node, unsigned long long geometry)
{
    const GXNode* shown = node->getParent();
    while (shown && !(shown->m_drawnBox.drawnKnown && shown->m_drawnBox.underEpoch == geometry))
        shown = shown->getParent();
    return shown;
}

bool GXDamage::absentFromCopy(const GXNode* node, const GXNode* shown, unsigned long long geometry)
{
    // Drawn itself at that geometry, not held from an earlier draw, nor
    // from a picture of its own that holds its children as they were.
    if (shown->m_drawnBox.notedUnder != geometry || shown->m_drawnBox.pictured)
        return false;
    const GXNode* child = node;
    while (child->getParent() != shown)
        child = child->getParent();
    // Its box was known only if every child shown then was drawn or held:
    // one neither was hidden, or not yet there.
    return child->m_drawnBox.underEpoch < geometry;
}

bool GXDamage::landing(const Listed& listed, bool known, GXRect& pixels)
{
    pixels = GXRect();
    GXNode* node = listed.node;
    const GXNode::DrawnBox& drawn = node->m_drawnBox;
    GXAffineTransform now;
    const bool mapped = mapNow(node, now);
    GXRect box;
    // A subtree that drew nothing (grown from nothing, say) is expected where its content now lies.
    const bool carried = listed.moved && known && !drawn.drawn.isNull();
    if (carried) {
        const GXAffineTransform& then = drawn.toWindow;
        if (!mapped || !drawn.flat || then.a * then.d - then.b * then.c == 0)
            return false;
        box = GXRectApplyAffineTransform(drawn.drawn, GXAffineTransformConcat(GXAffineTransformInvert(then), now));
    }
    if ((!carried || listed.content || listed.fresh) && mapped) {
        // Its content, and its children's, where they lie now: a child added shows there.
        box = unite(box, GXRectApplyAffineTransform(GXRect(GXPoint(), node->getContentSize()), now));
        const GXArray* children = node->getChildren();
        if (children && children->count() <= kMostLandingChildren)
            for (GXObject* o : *children) {
                auto* child = static_cast<GXNode*>(o);
                if (child->isVisible())
                    box = unite(
                        box, GXRectApplyAffineTransform(GXRect(GXPoint(), child->getContentSize()),
                                                        GXAffineTransformConcat(child->nodeToParentTransform(), now)));
            }
    }
    if (box.isNull())
        return true;
    if (!std::isfinite(box.getMinX()) || !std::isfinite(box.getMinY()) || !std::isfinite(box.size.width) ||
        !std::isfinite(box.size.height))
        return false;
    pixels = GXRect(box.getMinX() - kLandingMargin, box.getMinY() - kLandingMargin, box.size.width + 2 * kLandingMargin,
                    box.size.height + 2 * kLandingMargin);
    return true;
}

bool GXDamage::repairHeld(int width, int height)
{
    std::vector<GXRect> missed;
    return missedRepair(width, height, missed) && missed.empty();
}

bool GXDamage::missedRepair(int width, int height, std::vector<GXRect>& missed)
{
    missed.clear();
    if (s_changedWhileDrawing)
        return false;
    const GXRect window(0, 0, float(width), float(height));
    for (const Listed& listed : s_changed) {
        if (!drawnUnderLayer(listed.node) || hiddenOnScreen(listed.node) || listed.onlyVacated())
            continue;
        // Drawn in this frame: the epoch may have moved on since, with changes
        // made while the layer and what follows it drew (a label laid out, a
        // texture filled); a change before the layer spoils the frame.
        const GXNode::DrawnBox& drawn = listed.node->m_drawnBox;
        if (!drawn.drawnKnown || drawn.epoch < s_overPictureEpoch)
            return false;
        if (drawn.drawn.isNull() || !drawn.drawn.intersectsRect(window))
            continue;
        // A polygon fills the pixels whose centres it covers: a sliver of a
        // pixel outside the repair is not drawn there.
        const GXRect box = centredPixels(GXRect::intersection(drawn.drawn, window));
        if (box.isNull())
            continue;
        if (std::none_of(s_repairBoxes.begin(), s_repairBoxes.end(),
                         [&box](const GXRect& r) { return r.containsRect(box); }))
            missed.push_back(box);
    }
    return true;
}

void GXDamage::forgetLayer(GXNode* node)
{
    if (node != s_layer)
        return;
    s_layer = nullptr;
    s_layerRoot = nullptr;
    s_pictureTaken = false;
    s_path.clear();
    if (s_phase == Phase::BeforeLayer)
        s_phase = Phase::Off;
}

bool GXDamage::onPath(const GXNode* node)
{
    for (const GXNode* n = s_layer; n; n = n->getParent())
        if (n == node)
            return true;
    return false;
}

bool GXDamage::drawnUnderLayer(const GXNode* node)
{
    if (!s_layer)
        return false;
    const GXNode* root = node;
    for (const GXNode* n = node; n; n = n->getParent()) {
        if (n == s_layer)
            return false;
        root = n;
    }
    return root == s_layerRoot && !onPath(node);
}

void GXDamage::watchForLayer(GXFrameCanvas* canvas, int width, int height)
{
    s_phase = Phase::Watching;
    s_takeInto = canvas;
    s_takeWidth = width;
    s_takeHeight = height;
    s_frameChanges = s_changesUnder;
}

namespace {
// Whether what is drawn now goes straight to the window, as a copy of it keeps it.
bool drawingOnTheWindow()
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    return framebuffer == 0 && !glIsEnabled(GL_SCISSOR_TEST) && !glIsEnabled(GL_DEPTH_TEST) &&
           !glIsEnabled(GL_STENCIL_TEST);
}
} // namespace

void GXDamage::notePictureCurrent()
{
    s_pictureChanges = s_changesUnder;
    s_pictureGeometry = s_geometryUnder;
    s_pictureUnlisted = s_unlistedUnder;
    s_repairable = true;
}

void GXDamage::takePicture(GXNode* layer)
{
    s_phase = Phase::Off;
    if (layer != s_layer) {
        // Boxes noted under another layer may have moved with changes counted inside it.
        ++s_geometryUnder;
        s_layer = layer;
    }
    s_layerRoot = layer;
    while (s_layerRoot->getParent())
        s_layerRoot = s_layerRoot->getParent();
    // Something changed while the frame drew: what came before may show the old state.
    s_pictureTaken = s_takeInto && s_changesUnder == s_frameChanges && drawingOnTheWindow() &&
                     s_takeInto->keep(s_takeWidth, s_takeHeight, s_epoch);
    notePictureCurrent();
}

bool GXDamage::pictureHolds(std::vector<GXRect>& repair)
{
    repair.clear();
    if (!s_layer || !s_pictureTaken || s_unlistedUnder != s_pictureUnlisted)
        return false;
    if (s_changesUnder == s_pictureChanges)
        return true;
    return s_repairable && repairOf(s_pictureGeometry, repair);
}

bool GXDamage::changesFollowable()
{
    std::vector<GXRect> repair;
    return s_layer && s_unlistedUnder == s_frameUnlisted && repairOf(s_frameGeometry, repair);
}

bool GXDamage::repairOf(unsigned long long geometry, std::vector<GXRect>& repair)
{
    if (s_overflow || s_changedOverflow)
        return false;
    for (GXNode* node : s_painted) {
        if (!drawnUnderLayer(node)) {
            // Inside the layer, or in no tree drawn with it: redrawn anyway, or not drawn.
            if (onPath(node))
                return false;
            continue;
        }
        // What it showed, or shows again where it was: hidden descendants stay hidden.
        const GXNode::DrawnBox& drawn = node->m_drawnBox;
        if ((drawn.subtreeKnown || drawn.drawnKnown) && (drawn.epoch == s_epoch || drawn.underEpoch == geometry)) {
            repair.push_back(drawn.drawnKnown ? drawn.drawn : drawn.subtree);
            continue;
        }
        // Hidden now and not drawn with the copy itself: last drawn before the
        // copy was made current, it showed there where it was then (every
        // frame since drew it again or left out a subtree holding it, nothing
        // there having moved); else whatever it showed lies in the box of the
        // nearest ancestor drawn with the copy.
        if (hiddenOnScreen(node)) {
            if (drawn.drawnKnown && drawn.underEpoch < geometry) {
                repair.push_back(drawn.drawn);
                continue;
            }
            const GXNode* shown = drawnAncestor(node, geometry);
            if (!shown)
                return false;
            repair.push_back(shown->m_drawnBox.drawn);
            continue;
        }
        // Not drawn since the copy was taken, or drawn elsewhere: it draws
        // where it now shows, which the frame checks once drawn.
        if (!listChange(node, false, true))
            return false;
    }
    // A subtree changed is put right where it was in the copy, and where it lands.
    for (const Listed& listed : s_changed) {
        if (!drawnUnderLayer(listed.node)) {
            if (onPath(listed.node))
                return false;
            continue;
        }
        // Hidden now: what it showed in the copy went with the node hidden.
        if (hiddenOnScreen(listed.node))
            continue;
        if (!listed.vacated.isNull()) {
            // A child last drawn before the copy was made current lay there
            // still: every frame since drew it again or left out a subtree
            // holding it because nothing there had moved.
            if (listed.vacatedUnder > geometry)
                return false;
            repair.push_back(listed.vacated);
        }
        if (listed.onlyVacated())
            continue;
        const GXNode::DrawnBox& drawn = listed.node->m_drawnBox;
        const bool known = drawn.drawnKnown && drawn.underEpoch == geometry;
        if (known) {
            repair.push_back(drawn.drawn);
        } else if (!listed.fresh) {
            // Not drawn with the copy itself (a layer drawn from its cached
            // picture held it): it lay in the ancestor's box, unless it was
            // not on the window then at all.
            const GXNode* shown = drawnAncestor(listed.node, geometry);
            if (!shown)
                return false;
            if (!absentFromCopy(listed.node, shown, geometry))
                repair.push_back(shown->m_drawnBox.drawn);
        }
        GXRect landed;
        if (!landing(listed, known, landed))
            return false;
        repair.push_back(landed);
    }
    return true;
}

bool GXDamage::beginOverPicture(const GXNode* scene, GXFrameCanvas* canvas, const std::vector<GXRect>& boxes,
                                std::size_t pass)
{
    // A change while an earlier pass drew spoils the frame all the same.
    if (pass == 0) {
        s_changedWhileDrawing = false;
        s_frameChanges = s_changesUnder;
        s_repairBoxes = boxes;
        s_copyGeometry = s_pictureGeometry;
        s_overPictureEpoch = s_epoch;
        markChanges();
    }
    s_pass = pass;
    s_untilLayer = pass + 1 < boxes.size();
    s_path.clear();
    s_reached = false;
    s_takeInto = canvas;
    s_repair = pass < boxes.size() ? boxes[pass] : GXRect();
    if (!s_layer || !s_pictureTaken)
        return false;
    for (const GXNode* n = s_layer->getParent(); n; n = n->getParent())
        s_path.push_back(n);
    if (s_path.empty() || s_path.back() != scene)
        return false;
    s_phase = Phase::BeforeLayer;
    return true;
}

void GXDamage::reachLayer()
{
    s_phase = Phase::Off;
    s_path.clear();
    GXDirector* director = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector() : nullptr;
    GXEGLViewProtocol* view = director ? director->getOpenGLView() : nullptr;
    // An ancestor's scissor would cut the layer: such a frame is drawn again.
    if (s_offscreen > 0 || !view || view->isScissorEnabled() || s_tainted)
        return;
    s_reached = true;
    s_limited = false;
    glDisable(GL_SCISSOR_TEST);
    // The rectangle redrawn goes into the copy, unless something changed meanwhile.
    if (s_changesUnder != s_frameChanges || !s_takeInto) {
        s_changedWhileDrawing = s_changesUnder != s_frameChanges;
        s_pictureTaken = false;
    } else {
        if (!s_repair.isNull())
            s_takeInto->keepRect(s_repair, s_epoch);
        notePictureCurrent();
    }
    // The last pass draws the layer and what follows it, once: an empty
    // scissor swallows what the ancestors still draw of their own.
    if (s_untilLayer) {
        s_phase = Phase::Stopped;
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 0, 0);
    }
}

bool GXDamage::leftOutUnderLayer(GXNode* node)
{
    if (s_phase == Phase::Stopped)
        return true;
    if (s_phase == Phase::Watching) {
        if (node->isAnimationLayer() && s_offscreen == 0)
            takePicture(node);
        return false;
    }
    if (node == s_layer) {
        reachLayer();
        return false;
    }
    if (std::find(s_path.begin(), s_path.end(), node) != s_path.end())
        return false;
    // Nothing to redraw: only the way to the layer is visited.
    if (s_repair.isNull() || s_offscreen > 0)
        return s_offscreen == 0;
    const GXNode::DrawnBox& drawn = node->m_drawnBox;
    if (!drawn.subtreeKnown || mayDrawIn(drawn.subtree, s_repair) ||
        !(boxHolds(drawn.epoch, drawn.underEpoch) || heldSinceCopy(node)))
        return false;
    noteSkipped();
    return true;
}

void GXDamage::markChanges()
{
    for (const Listed& listed : s_changed)
        for (GXNode* n = listed.node; n && n->m_drawnBox.changedUnder != s_geometryUnder; n = n->getParent())
            n->m_drawnBox.changedUnder = s_geometryUnder;
}

bool GXDamage::heldSinceCopy(GXNode* node)
{
    GXNode::DrawnBox& drawn = node->m_drawnBox;
    // Every change since the copy is listed (the frame is drawn over it);
    // one in the subtree, or moving it with an ancestor, may move the box.
    if (drawn.underEpoch != s_copyGeometry || drawn.changedUnder == s_geometryUnder)
        return false;
    // A parent listed for a child taken away alone did not move.
    const auto moves = [](const GXNode* n) {
        return std::any_of(s_changed.begin(), s_changed.end(),
                           [n](const Listed& l) { return l.node == n && !l.onlyVacated(); });
    };
    for (const GXNode* n = node->getParent(); n; n = n->getParent())
        if (n->m_bChangeListed && moves(n))
            return false;
    // It holds now: so it does in the frames after this one, until something moves.
    drawn.underEpoch = s_geometryUnder;
    return true;
}

bool GXDamage::paintedBox(const GXNode* node, GXRect& pixels) { return node->addDrawnBox(pixels); }

bool GXDamage::drawnFromLayer(GXRect& pixels)
{
    if (!s_layer)
        return false;
    GXRect box;
    if (!paintedBox(s_layer, box))
        return false;
    const GXNode* child = s_layer;
    for (const GXNode* parent = child->getParent(); parent; child = parent, parent = parent->getParent()) {
        // A parent draws itself after its children below zero.
        if (child->getZOrder() < 0 && !parent->m_drawnBox.blank) {
            if (parent->m_drawnBox.epoch != s_epoch)
                return false;
            box = unite(box, parent->m_drawnBox.own);
        }
        bool after = false;
        for (const GXObject* o : *parent->m_pChildren) {
            if (after && !paintedBox(static_cast<const GXNode*>(o), box))
                return false;
            after = after || o == child;
        }
    }
    pixels = box;
    return true;
}

GXDamage::Placement GXDamage::placementNow()
{
    Placement placement;
    kmMat4 projection, modelview, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&mvp, &projection, &modelview);
    std::copy(std::begin(mvp.mat), std::end(mvp.mat), std::begin(placement.mvp));
    std::copy(std::begin(s_viewport), std::end(s_viewport), std::begin(placement.viewport));
    placement.epoch = s_epoch;
    placement.underEpoch = s_geometryUnder;
    return placement;
}

bool GXDamage::windowBox(const GXRect& local, GXRect& pixels) { return windowBox(placementNow(), local, pixels); }

bool GXDamage::windowBox(const Placement& placement, const GXRect& local, GXRect& pixels)
{
    kmMat4 mvp;
    std::copy(std::begin(placement.mvp), std::end(placement.mvp), std::begin(mvp.mat));
    const int* viewport = placement.viewport;
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const GXPoint& p : {local.origin, GXPoint(local.getMaxX(), local.getMinY()),
                             GXPoint(local.getMinX(), local.getMaxY()), GXPoint(local.getMaxX(), local.getMaxY())}) {
        kmVec4 in{p.x, p.y, 0, 1}, out;
        kmVec4Transform(&out, &in, &mvp);
        if (!(out.w > 0))
            return false;
        const float x = viewport[0] + (out.x / out.w + 1) * 0.5f * viewport[2];
        const float y = viewport[1] + (out.y / out.w + 1) * 0.5f * viewport[3];
        left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    }
    pixels = GXRect(left, bottom, right - left, top - bottom);
    return std::isfinite(left) && std::isfinite(right) && std::isfinite(bottom) && std::isfinite(top);
}

void GXDamage::noteHeldScissor(const GXRect* pixels)
{
    s_scissored = pixels != nullptr;
    s_scissor = pixels ? *pixels : GXRect();
}

bool GXDamage::heldScissor(GXRect& pixels)
{
    pixels = s_scissor;
    return s_scissored;
}

void GXDamage::noteBox(GXNode* node, const GXRect& pixels)
{
    node->m_drawnBox.scissored = heldScissor(node->m_drawnBox.scissor);
    node->m_drawnBox.own = node->m_drawnBox.subtree = pixels;
    node->m_drawnBox.epoch = s_epoch;
    node->m_drawnBox.underEpoch = node->m_drawnBox.notedUnder = s_geometryUnder;
    node->m_drawnBox.subtreeKnown = true;
}

// --- canvas ---

GXFrameCanvas::~GXFrameCanvas()
{
    if (_framebuffer)
        glDeleteFramebuffers(1, &_framebuffer);
    if (_texture)
        texgl::deleteTexture(_texture);
}

bool GXFrameCanvas::supported()
{
    static const bool blits = [] {
        GLint major = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}
        return major >= 3;
    }();
    return blits;
}

bool GXFrameCanvas::ensure(int width, int height)
{
    if (_framebuffer && width == _width && height == _height)
        return true;
    _valid = false;
    if (!_framebuffer) {
        glGenTextures(1, &_texture);
        glGenFramebuffers(1, &_framebuffer);
    }
    texgl::bindTexture2D(_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
    _width = complete ? width : 0;
    _height = complete ? height : 0;
    return complete;
}

unsigned long long GXFrameCanvas::s_copiedPixels = 0;

void GXFrameCanvas::copy(GLuint from, GLuint to, GLint x0, GLint y0, GLint x1, GLint y1)
{
    s_copiedPixels += static_cast<unsigned long long>(std::max(0, x1 - x0)) * std::max(0, y1 - y0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GXFrameCanvas::keep(int width, int height, unsigned long long epoch)
{
    if (width <= 0 || height <= 0 || !ensure(width, height))
        return _valid = false;
    copy(0, _framebuffer, 0, 0, width, height);
    _epoch = epoch;
    return _valid = true;
}

void GXFrameCanvas::keepRect(const GXRect& pixels, unsigned long long epoch)
{
    if (!_valid)
        return;
    copy(0, _framebuffer, static_cast<GLint>(pixels.getMinX()), static_cast<GLint>(pixels.getMinY()),
         static_cast<GLint>(pixels.getMaxX()), static_cast<GLint>(pixels.getMaxY()));
    _epoch = epoch;
}

void GXFrameCanvas::show() const
{
    if (_valid)
        copy(_framebuffer, 0, 0, 0, _width, _height);
}

void GXFrameCanvas::showRect(const GXRect& pixels) const
{
    if (_valid && !pixels.isNull())
        copy(_framebuffer, 0, static_cast<GLint>(pixels.getMinX()), static_cast<GLint>(pixels.getMinY()),
             static_cast<GLint>(pixels.getMaxX()), static_cast<GLint>(pixels.getMaxY()));
}

} // namespace gx
