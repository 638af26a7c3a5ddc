/*
 * Draws many sprites that share one texture in a single call by keeping their quads in one texture
 * atlas. An array of descendants runs parallel to that atlas: slot i of the array, quad i and the
 * atlas index held by the sprite are meant to agree, so adding, removing and sorting change them
 * together. New sprites go to the end and raise a dirty flag; visit() then sorts the tree, swaps
 * the slots into drawing order, and draws. While damage tracking is noting, visit() also records
 * where the quads landed, and the box and cover queries answer from that record. An init method
 * must have succeeded before children are added, since the atlas and the array are used unchecked
 * there.
 */
#include "gx/GXSpriteBatchNode.h"
#include "drawing/GXBlendValues.h"

#include "gx/GXArray.h"
#include "gx/GXGLProgram.h"
#include "gx/GXOpaqueCover.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"
#include "gx/kazmath.h"

#include "textures/GXTextureGL.h"

#include <algorithm>
#include <cstddef>

namespace gx {

GXSpriteBatchNode::~GXSpriteBatchNode() {
    if (m_pobTextureAtlas) m_pobTextureAtlas->release();
    if (m_pobDescendants) m_pobDescendants->release();
    if (m_pShaderProgram) m_pShaderProgram->release();
}

// Returns an autoreleased node, so a caller that wants to keep it must retain it. When init fails,
// the creation reference is released and null comes back.
GXSpriteBatchNode* GXSpriteBatchNode::create(const char* file, unsigned int capacity) {
    auto* b = new GXSpriteBatchNode();
    if (!b->initWithFile(file, capacity)) {
        b->release();
        return nullptr;
    }
    return static_cast<GXSpriteBatchNode*>(b->autorelease());
}

GXSpriteBatchNode* GXSpriteBatchNode::createWithTexture(GXTexture2D* texture, unsigned int capacity) {
    auto* b = new GXSpriteBatchNode();
    if (!b->initWithTexture(texture, capacity)) {
        b->release();
        return nullptr;
    }
    return static_cast<GXSpriteBatchNode*>(b->autorelease());
}

// Starts from an empty texture. Passing capacity 0 makes initWithTexture fall back to
// kDefaultSpriteBatchCapacity.
bool GXSpriteBatchNode::init() {
    auto* texture = new GXTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool GXSpriteBatchNode::initWithFile(const char* file, unsigned int capacity) {
    GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(file);
    return texture && initWithTexture(texture, capacity);
}

bool GXSpriteBatchNode::initWithTexture(GXTexture2D* texture, unsigned int capacity) {
    // Set the premultiplied pair first: updateBlendFunc only ever writes the straight-alpha pair,
    // so this value stays for a premultiplied texture.
    m_blendFunc = {kGL_ONE, kGL_ONE_MINUS_SRC_ALPHA};
    if (capacity == 0) capacity = kDefaultSpriteBatchCapacity;
    auto* atlas = new GXTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    setTextureAtlas(atlas);
    // setTextureAtlas took its own reference, so dropping the creation reference leaves this
    // node's as the one the destructor releases.
    atlas->release();
    updateBlendFunc();
    if (!m_pChildren) m_pChildren = new GXArray(capacity);
    if (m_pobDescendants) m_pobDescendants->release();
    m_pobDescendants = new GXArray(capacity);
    GXGLProgram* program = GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor);
    // Retain before releasing the old program. On a second init both can be the same object, and
    // the reverse order could free it.
    if (program) program->retain();
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = program;
    return true;
}

// Retains the new atlas before releasing the old one, and does nothing when both are the same.
// Null is accepted and leaves the node without an atlas.
void GXSpriteBatchNode::setTextureAtlas(GXTextureAtlas* atlas) {
    if (atlas == m_pobTextureAtlas) return;
    if (atlas) atlas->retain();
    if (m_pobTextureAtlas) m_pobTextureAtlas->release();
    m_pobTextureAtlas = atlas;
}

GXTexture2D* GXSpriteBatchNode::getTexture() { return m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr; }

void GXSpriteBatchNode::setTexture(GXTexture2D* texture) {
    if (m_pobTextureAtlas) m_pobTextureAtlas->setTexture(texture);
    updateBlendFunc();
}

// A missing texture counts as straight alpha. With premultiplied alpha m_blendFunc is left as it
// was.
void GXSpriteBatchNode::updateBlendFunc() {
    GXTexture2D* t = getTexture();
    if (!t || !t->hasPremultipliedAlpha()) m_blendFunc = {kGL_SRC_ALPHA, kGL_ONE_MINUS_SRC_ALPHA};
}

// Grows by about a third. The +1 keeps tiny sizes moving: 0 becomes 1, 1 becomes 2, and 29 becomes
// 30 * 4 / 3 = 40. The atlas may refuse, so callers compare the capacity again afterwards.
void GXSpriteBatchNode::increaseAtlasCapacity() {
    unsigned int quantity = (m_pobTextureAtlas->getCapacity() + 1) * 4 / 3;
    m_pobTextureAtlas->resizeCapacity(quantity);
}

// The two short overloads read from child, so it must not be null here; the three-argument one
// ignores null.
void GXSpriteBatchNode::addChild(GXNode* child) { addChild(child, child->getZOrder(), child->getTag()); }
void GXSpriteBatchNode::addChild(GXNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

void GXSpriteBatchNode::addChild(GXNode* child, int zOrder, int tag) {
    // Only sprites of this batch's texture are drawn here.
    auto* sprite = dynamic_cast<GXSprite*>(child);
    // A node that is not a GXSprite is dropped silently, and so is null, because the cast yields
    // null for both.
    if (!sprite) return;
    GXNode::addChild(child, zOrder, tag);
    appendChild(sprite);
}

// Puts the sprite and then its sprite children, depth first, at the end of the atlas whatever
// their z order. That is cheap, and the dirty flag makes the next sortAllChildren move them to
// their proper slots.
void GXSpriteBatchNode::appendChild(GXSprite* sprite) {
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) increaseAtlasCapacity();
    // A full atlas (at its largest) cannot take another quad: the sprite is not drawn.
    if (m_pobTextureAtlas->getTotalQuads() >= m_pobTextureAtlas->getCapacity()) {
        // Children of a refused sprite are not visited either, so the whole subtree stays out of
        // the atlas.
        sprite->setBatchNode(nullptr);
        return;
    }
    m_pobDescendants->addObject(sprite);
    unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    gxV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    if (GXArray* children = sprite->getChildren())
        for (GXObject* o : *children)
            if (auto* child = dynamic_cast<GXSprite*>(o)) appendChild(child);
}

// Places the sprite at an exact slot instead of the end. Index may equal the number of
// descendants, which appends; a larger one is refused.
void GXSpriteBatchNode::insertChild(GXSprite* sprite, unsigned int index) {
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity()) increaseAtlasCapacity();
    if (m_pobTextureAtlas->getTotalQuads() >= m_pobTextureAtlas->getCapacity() || index > m_pobDescendants->count()) {
        sprite->setBatchNode(nullptr);
        return;
    }
    gxV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    m_pobDescendants->insertObject(sprite, index);
    // Everything behind the new sprite moved up one slot. Inserting at 2 among five sprites turns
    // the old indices 2, 3, 4 into 3, 4, 5.
    for (unsigned int i = index + 1; i < m_pobDescendants->count(); ++i) {
        auto* s = static_cast<GXSprite*>(m_pobDescendants->objectAtIndex(i));
        s->setAtlasIndex(s->getAtlasIndex() + 1);
    }
    if (GXArray* children = sprite->getChildren())
        for (GXObject* o : *children)
            if (auto* child = dynamic_cast<GXSprite*>(o))
                insertChild(child, atlasIndexForChild(child, child->getZOrder()));
}

// Follows the last child down to a leaf, so it relies on children being sorted. The casts are
// unchecked: every node on the way must be a GXSprite.
unsigned int GXSpriteBatchNode::highestAtlasIndexInChild(GXSprite* sprite) {
    GXArray* children = sprite->getChildren();
    if (!children || children->count() == 0) return sprite->getAtlasIndex();
    return highestAtlasIndexInChild(static_cast<GXSprite*>(children->lastObject()));
}

unsigned int GXSpriteBatchNode::lowestAtlasIndexInChild(GXSprite* sprite) {
    GXArray* children = sprite->getChildren();
    if (!children || children->count() == 0) return sprite->getAtlasIndex();
    return lowestAtlasIndexInChild(static_cast<GXSprite*>(children->objectAtIndex(0)));
}

// Finds the slot for a sprite from its parent and the sibling before it, so the sprite must
// already be in its parent's child list. With a parent at 3 and no earlier sibling, z -1 gives 3,
// taking the parent's slot and pushing it to 4 on insertion, while z 0 gives 4.
unsigned int GXSpriteBatchNode::atlasIndexForChild(GXSprite* sprite, int z) {
    GXNode* parent = sprite->getParent();
    GXArray* siblings = parent ? parent->getChildren() : nullptr;
    unsigned int p = siblings ? siblings->indexOfObject(sprite) : 0;
    if (!siblings || p == 0xFFFFFFFFu) p = 0;
    GXSprite* previous = p > 0 ? dynamic_cast<GXSprite*>(siblings->objectAtIndex(p - 1)) : nullptr;
    if (parent == this) return p == 0 ? 0 : highestAtlasIndexInChild(previous) + 1;
    auto* parentSprite = dynamic_cast<GXSprite*>(parent);
    if (!parentSprite) return 0;
    if (p == 0) return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // A sibling on the same side of the parent is followed directly, after its whole subtree.
    // Otherwise the sprite is the first one in front of the parent and goes right behind the
    // parent's slot.
    if (previous && ((previous->getZOrder() < 0 && z < 0) || (previous->getZOrder() >= 0 && z >= 0)))
        return highestAtlasIndexInChild(previous) + 1;
    return parentSprite->getAtlasIndex() + 1;
}

// Numbers a subtree in drawing order and returns the next free index. Starting at 0 with children
// of z -1 and z 1, the first gets 0, the parent 1, the second 2, and 3 is returned. Only the
// stored indices change; quads and descendants are not moved.
unsigned int GXSpriteBatchNode::rebuildIndexInOrder(GXSprite* parent, unsigned int index) {
    GXArray* children = parent->getChildren();
    if (children)
        for (GXObject* o : *children) {
            auto* s = dynamic_cast<GXSprite*>(o);
            if (s && s->getZOrder() < 0) index = rebuildIndexInOrder(s, index);
        }
    // The batch node itself has no quad and must not use up an index. Both sides are cast to
    // GXNode because the two classes cannot be compared directly.
    if (static_cast<GXNode*>(parent) != static_cast<GXNode*>(this)) {
        parent->setAtlasIndex(index);
        ++index;
    }
    if (children)
        for (GXObject* o : *children) {
            auto* s = dynamic_cast<GXSprite*>(o);
            if (s && s->getZOrder() >= 0) index = rebuildIndexInOrder(s, index);
        }
    return index;
}

void GXSpriteBatchNode::removeChild(GXNode* child, bool cleanup) {
    auto* sprite = dynamic_cast<GXSprite*>(child);
    if (!sprite || !m_pChildren || !m_pChildren->containsObject(child)) return;
    // Leave the atlas first: GXNode::removeChild could drop the last reference to the sprite.
    removeSpriteFromAtlas(sprite);
    GXNode::removeChild(child, cleanup);
}

void GXSpriteBatchNode::removeChildAtIndex(unsigned int index, bool cleanup) {
    if (!m_pChildren || index >= m_pChildren->count()) return;
    removeChild(static_cast<GXNode*>(m_pChildren->objectAtIndex(index)), cleanup);
}

// Takes out the quad and the descendant entry of the sprite, then does the same for its sprite
// children.
void GXSpriteBatchNode::removeSpriteFromAtlas(GXSprite* sprite) {
    unsigned int atlasIndex = sprite->getAtlasIndex();
    if (atlasIndex != kGXSpriteIndexNotInitialized) m_pobTextureAtlas->removeQuadAtIndex(atlasIndex);
    sprite->setBatchNode(nullptr);
    unsigned int index = m_pobDescendants->indexOfObject(sprite);
    if (index != 0xFFFFFFFFu && index < m_pobDescendants->count()) {
        m_pobDescendants->removeObjectAtIndex(index);
        // Close the gap in the numbering: removing index 2 of five turns 3 and 4 into 2 and 3.
        // This must come before the recursion below, which reads the children's indices to find
        // their quads.
        for (unsigned int i = index; i < m_pobDescendants->count(); ++i) {
            auto* s = static_cast<GXSprite*>(m_pobDescendants->objectAtIndex(i));
            s->setAtlasIndex(s->getAtlasIndex() - 1);
        }
    }
    if (GXArray* children = sprite->getChildren())
        for (GXObject* o : *children)
            if (auto* child = dynamic_cast<GXSprite*>(o)) removeSpriteFromAtlas(child);
}

void GXSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Detach the sprites while the descendants array still lists them; it is emptied further down.
    for (GXObject* o : *m_pobDescendants) static_cast<GXSprite*>(o)->setBatchNode(nullptr);
    GXNode::removeAllChildrenWithCleanup(cleanup);
    m_pobDescendants->removeAllObjects();
    m_pobTextureAtlas->removeAllQuads();
}

void GXSpriteBatchNode::reorderChild(GXNode* child, int zOrder) {
    // An unchanged z order returns early, which spares a needless sort.
    if (!child || zOrder == child->getZOrder()) return;
    GXNode::reorderChild(child, zOrder);
}

void GXSpriteBatchNode::sortAllChildren() {
    if (!m_bReorderChildDirty) return;
    GXNode::sortAllChildren();
    // Keep the flag raised until the atlas matches the sorted children; it is lowered only at the
    // end.
    m_bReorderChildDirty = true;
    if (m_pChildren && m_pChildren->count() > 0) {
        // Each child's own children must be in z order before updateAtlasIndex walks them, since
        // it takes their list order as drawing order.
        for (GXObject* o : *m_pChildren) static_cast<GXNode*>(o)->sortAllChildren();
        int index = 0;
        for (GXObject* o : *m_pChildren)
            if (auto* s = dynamic_cast<GXSprite*>(o)) updateAtlasIndex(s, &index);
    }
    m_bReorderChildDirty = false;
}

// Walks a subtree in drawing order and gives each sprite the next slot through curIndex. Children
// below zero come first, then the sprite, then the rest: with children of z -1, 0 and 2 the sprite
// takes the second slot.
void GXSpriteBatchNode::updateAtlasIndex(GXSprite* sprite, int* curIndex) {
    auto take = [&](GXSprite* s) {
        int oldIndex = static_cast<int>(s->getAtlasIndex());
        s->setAtlasIndex(static_cast<unsigned int>(*curIndex));
        s->setOrderOfArrival(0);
        // Bring the quad and array entry along. A sprite moving from 5 to 2 trades places with the
        // one in 2, which gets index 5 from swap() and its final slot when the walk reaches it.
        if (oldIndex != *curIndex) swap(oldIndex, *curIndex);
        ++*curIndex;
    };
    GXArray* children = sprite->getChildren();
    unsigned int count = children ? children->count() : 0;
    if (count == 0) {
        take(sprite);
        return;
    }
    bool needNewIndex = true;
    if (static_cast<GXNode*>(children->objectAtIndex(0))->getZOrder() >= 0) {
        take(sprite);
        needNewIndex = false;
    }
    for (GXObject* o : *children) {
        auto* child = dynamic_cast<GXSprite*>(o);
        if (!child) continue;
        if (needNewIndex && child->getZOrder() >= 0) {
            take(sprite);
            needNewIndex = false;
        }
        updateAtlasIndex(child, curIndex);
    }
    // All children were below zero, so the sprite is drawn after them.
    if (needNewIndex) take(sprite);
}

// Exchanges two slots in both the descendants and the quads. Indices outside the descendants are
// ignored, which covers a sprite that never got a slot in the array.
void GXSpriteBatchNode::swap(int oldIndex, int newIndex) {
    unsigned int count = m_pobDescendants->count();
    if (oldIndex < 0 || newIndex < 0 || static_cast<unsigned int>(oldIndex) >= count ||
        static_cast<unsigned int>(newIndex) >= count)
        return;
    GXObject** arr = m_pobDescendants->data->arr;
    gxV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();
    // Swapping the raw pointers leaves reference counts untouched, as both objects stay in the
    // array.
    std::swap(arr[oldIndex], arr[newIndex]);
    std::swap(quads[oldIndex], quads[newIndex]);
    // Only the displaced sprite needs its index set; the caller has already set the other one.
    static_cast<GXSprite*>(arr[oldIndex])->setAtlasIndex(static_cast<unsigned int>(oldIndex));
}

// Gives the sprite a quad without listing it as a child or descendant. Growth repeats until index
// fits and one slot is free: for index 50, a capacity of 29 goes to 40 and then 54.
void GXSpriteBatchNode::insertQuadFromSprite(GXSprite* sprite, unsigned int index) {
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        unsigned int before = m_pobTextureAtlas->getCapacity();
        increaseAtlasCapacity();
        if (m_pobTextureAtlas->getCapacity() == before) return; // cannot grow further
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    gxV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    // Mark dirty and update only after the quad has been inserted, so that slot index already
    // exists in the atlas.
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Unlike insertQuadFromSprite, this inserts no quad; it points the sprite at slot index and has it
// update its transform.
void GXSpriteBatchNode::updateQuadFromSprite(GXSprite* sprite, unsigned int index) {
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        unsigned int before = m_pobTextureAtlas->getCapacity();
        increaseAtlasCapacity();
        if (m_pobTextureAtlas->getCapacity() == before) return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Here z serves as both atlas index and z order, and no quad is added.
GXSpriteBatchNode* GXSpriteBatchNode::addSpriteWithoutQuad(GXSprite* child, unsigned int z, int tag) {
    child->setAtlasIndex(z);
    unsigned int i = 0;
    for (GXObject* o : *m_pobDescendants)
        if (static_cast<GXSprite*>(o)->getAtlasIndex() >= z) ++i;
    m_pobDescendants->insertObject(child, std::min(i, m_pobDescendants->count()));
    // Call the base method directly, because this class's addChild would also append a quad.
    GXNode::addChild(child, static_cast<int>(z), tag);
    // Lower the flag so that the next visit does not renumber the sprites and lose the index
    // chosen here.
    m_bReorderChildDirty = false;
    return this;
}

void GXSpriteBatchNode::visit() {
    if (!m_bVisible) return;
    adjustmentsFromParent();
    kmGLPushMatrix();
    sortAllChildren();
    transform();
    // Record the placement after transform() and before the matrix is popped, so that it includes
    // this node's own transform.
    if (GXDamage::noting()) m_drawnPlacement = GXDamage::placementNow();
    draw();
    if (GXDamage::isCover(this)) GXDamage::coverDrawn(this);
    if (GXDamage::noting()) noteDrawnQuads();
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

// Stores the window box around the quads of the visible sprites, measured from their corners in
// node space. With nothing visible the box is known and left at its default; if windowBox fails,
// the box is marked unknown.
void GXSpriteBatchNode::noteDrawnQuads() {
    float left = 0, right = 0, bottom = 0, top = 0;
    bool any = false;
    for (const GXObject* o : *m_pobDescendants) {
        const auto* sprite = static_cast<const GXSprite*>(o);
        if (!sprite->isVisible()) continue;
        const gxV3F_C4B_T2F_Quad q = sprite->getQuad();
        for (const gxV3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            // The first corner seeds all four edges; starting from zero would stretch the box to
            // the origin.
            if (!any) left = right = v->vertices.x, bottom = top = v->vertices.y, any = true;
            left = std::min(left, v->vertices.x), right = std::max(right, v->vertices.x);
            bottom = std::min(bottom, v->vertices.y), top = std::max(top, v->vertices.y);
        }
    }
    m_drawnBox.drawn = GXRect();
    m_drawnBox.drawnKnown =
        !any || GXDamage::windowBox(m_drawnPlacement, GXRect(left, bottom, right - left, top - bottom), m_drawnBox.drawn);
}

// Maps one sprite's quad to window pixels with the placement of the last noted draw. Returns
// false, leaving the box unusable, once that placement no longer holds.
bool GXSpriteBatchNode::drawnBoxOf(const GXSprite* sprite, GXRect& pixels) const {
    // Before a kept animation layer a placement holds until something there moves.
    if (m_drawnPlacement.epoch != GXDamage::epoch() &&
        !(m_drawnPlacement.underEpoch == GXDamage::geometryUnder() && GXDamage::drawnUnderLayer(this)))
        return false;
    const gxV3F_C4B_T2F_Quad q = sprite->getQuad();
    float left = q.bl.vertices.x, right = left, bottom = q.bl.vertices.y, top = bottom;
    for (const gxV3F_C4B_T2F* v : {&q.br, &q.tl, &q.tr}) {
        left = std::min(left, v->vertices.x), right = std::max(right, v->vertices.x);
        bottom = std::min(bottom, v->vertices.y), top = std::max(top, v->vertices.y);
    }
    return GXDamage::windowBox(m_drawnPlacement, GXRect(left, bottom, right - left, top - bottom), pixels);
}

// Widens pixels by the box of each descendant. False means the area is unknown, and pixels may
// already have been partly widened by then. A hidden node adds nothing and reports success.
bool GXSpriteBatchNode::addDrawnBox(GXRect& pixels) const {
    if (!m_bVisible) return true;
    if (m_drawnPlacement.epoch != GXDamage::epoch()) return false;
    for (const GXObject* o : *m_pobDescendants) {
        GXRect box;
        if (!drawnBoxOf(static_cast<const GXSprite*>(o), box)) return false;
        pixels = GXDamage::unite(pixels, box);
    }
    return true;
}

// True when one visible opaque sprite alone fills the area. Two sprites that each fill half do not
// count, so a false result does not prove that something shows through.
bool GXSpriteBatchNode::ownDrawingCovers(const GXRect& pixels) const {
    GXAffineTransform map;
    // Zero b and c rule out rotation and skew, where the window box would be larger than the quad
    // and claim pixels it does not paint.
    if (!m_pobTextureAtlas || !GXDamage::holdsNow(this) || !GXDamage::flatMap(m_drawnPlacement, map) || map.b != 0 ||
        map.c != 0)
        return false;
    for (const GXObject* o : *m_pobDescendants) {
        const auto* sprite = static_cast<const GXSprite*>(o);
        GXRect local, box;
        if (sprite->isVisible() &&
            opaqueQuad(sprite->getQuad(), m_pobTextureAtlas->getTexture(), m_blendFunc, m_pShaderProgram, local) &&
            GXDamage::windowBox(m_drawnPlacement, local, box) && GXDamage::fills(box, pixels))
            return true;
    }
    return false;
}

namespace {
// An opaque texture whose every quad is at full opacity, through the standard
// program with "over" blending: the same pixels without blending, which a
// software renderer pays for with a read of every pixel (a table, a cover).
bool coversWhatLiesUnder(GXTextureAtlas* atlas, const gxBlendFunc& blend, GXGLProgram* program) {
    if (!overStandard(blend, program) || !texgl::isOpaque(atlas->getTexture()))
        return false;
    const gxV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    // One translucent corner is enough to need blending, since colours are interpolated across the
    // quad. At alpha 255 on an opaque texture the "over" factor for the destination is 1 - 1 = 0,
    // the same as GL_ZERO.
    for (unsigned int i = 0, n = atlas->getTotalQuads(); i < n; ++i)
        for (const gxV3F_C4B_T2F* v : {&quads[i].tl, &quads[i].bl, &quads[i].tr, &quads[i].br})
            if (v->colors.a != 255) return false;
    return true;
}
} // namespace

void GXSpriteBatchNode::draw() {
    if (!m_pobTextureAtlas || m_pobTextureAtlas->getTotalQuads() == 0) return;
    if (m_pShaderProgram) {
        gxGLUseProgram(m_pShaderProgram->getProgram());
        m_pShaderProgram->setUniformsForBuiltins();
    }
    if (m_pChildren) {
        // Thousands of sprites do not fit in the caches: fetch a few children ahead so
        // their fields are loaded while the current one is being transformed.
        constexpr unsigned int kAhead = 4;
        GXObject** children = m_pChildren->begin();
        const unsigned int count = m_pChildren->count();
        for (unsigned int i = 0; i < count; ++i) {
            // The last four children have nothing ahead of them, and the test keeps the read
            // inside the array.
            if (i + kAhead < count) {
                const char* next = reinterpret_cast<const char*>(children[i + kAhead]);
                // Touch the object in steps of 64 bytes so that each cache line of it is
                // requested.
                for (std::size_t line = 0; line < sizeof(GXSprite); line += 64) __builtin_prefetch(next + line);
            }
            static_cast<GXNode*>(children[i])->updateTransform();
        }
    }
    // Check opacity only after the updateTransform loop, so that it sees the quads as drawQuads
    // will send them.
    if (coversWhatLiesUnder(m_pobTextureAtlas, m_blendFunc, m_pShaderProgram))
        gxGLBlendFunc(GL_ONE, GL_ZERO);
    else
        gxGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

} // namespace gx
