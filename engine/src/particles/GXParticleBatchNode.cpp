/*
 * Draws many particle systems in one pass by giving them consecutive runs of quads in a single
 * texture atlas. Children are kept sorted by z, and a child's run starts where the previous
 * child's run ends, so draw order follows child order. Adding, removing or reordering a child
 * therefore changes both the child array and the atlas, after which updateAllAtlasIndexes()
 * renumbers the runs. The systems write their own quads through the atlas index stored in them,
 * while visit() applies this node's transform and draws the atlas once.
 */
#include "gx/GXParticleBatchNode.h"
#include "drawing/GXBlendValues.h"

#include "gx/GXArray.h"
#include "gx/GXGLProgram.h"
#include "gx/GXParticleSystem.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXTextureCache.h"
#include "gx/kazmath.h"

namespace gx {

namespace {

GXParticleSystem* systemAt(GXArray* children, unsigned int i)
{
    return static_cast<GXParticleSystem*>(children->objectAtIndex(i));
}
} // namespace

GXParticleBatchNode::~GXParticleBatchNode()
{
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
}

GXParticleBatchNode* GXParticleBatchNode::create(const char* imageFile, unsigned int capacity)
{
    auto* batch = new GXParticleBatchNode();
    return gxKeepIfInitialised(batch, batch->initWithFile(imageFile, capacity));
}

GXParticleBatchNode* GXParticleBatchNode::createWithTexture(GXTexture2D* texture, unsigned int capacity)
{
    auto* batch = new GXParticleBatchNode();
    return gxKeepIfInitialised(batch, batch->initWithTexture(texture, capacity));
}

bool GXParticleBatchNode::initWithFile(const char* imageFile, unsigned int capacity)
{
    return initWithTexture(GXTextureCache::sharedTextureCache()->addImage(imageFile), capacity);
}

bool GXParticleBatchNode::initWithTexture(GXTexture2D* texture, unsigned int capacity)
{
    // The atlas stays local until its initialisation succeeds, so a failure leaves the previous
    // atlas in place.
    auto* atlas = new GXTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
    m_pTextureAtlas = atlas;
    if (!m_pChildren)
        m_pChildren = new GXArray(capacity ? capacity : 1);
    // A starting value for premultiplied textures; addChild() replaces it with the first child's
    // blend function.
    m_tBlendFunc = {kGL_ONE, kGL_ONE_MINUS_SRC_ALPHA};
    setShaderProgram(GXShaderCache::sharedShaderCache()->programForKey(kGXShader_PositionTextureColor));
    return true;
}

// Returns the index of the first child with a greater z, or the count if there is none. Equal z
// goes after existing siblings: with z values 0, 0, 5, a new child at 0 lands at index 2.
unsigned int GXParticleBatchNode::searchNewPositionInChildrenForZ(int z)
{
    unsigned int count = m_pChildren->count();
    for (unsigned int i = 0; i < count; ++i)
        if (static_cast<GXNode*>(m_pChildren->objectAtIndex(i))->getZOrder() > z)
            return i;
    return count;
}

void GXParticleBatchNode::addChild(GXNode* child, int zOrder, int tag)
{
    auto* system = dynamic_cast<GXParticleSystem*>(child);
    // Anything that isn't a particle system, already has a parent, or arrives before the atlas
    // exists is ignored without a message.
    if (!system || system->getParent() || !m_pTextureAtlas)
        return;
    if (!m_pChildren)
        m_pChildren = new GXArray(4);
    // The whole atlas is drawn with one blend function, so the first system added decides it for
    // those that follow.
    if (m_pChildren->count() == 0)
        m_tBlendFunc = system->getBlendFunc();
    unsigned int pos = searchNewPositionInChildrenForZ(zOrder);
    m_pChildren->insertObject(system, pos);
    system->setTag(tag);
    system->_setZOrder(zOrder);
    system->setParent(this);
    if (m_bRunning) {
        system->onEnter();
        system->onEnterTransitionDidFinish();
    }
    // The run starts right behind the previous sibling's: a sibling at 100 with 50 particles gives
    // 150. The first child starts at 0.
    unsigned int atlasIndex = 0;
    if (pos > 0) {
        GXParticleSystem* previous = systemAt(m_pChildren, pos - 1);
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    // Comes after the atlas has room, because from here on the system addresses its quads through
    // this batch.
    system->setBatchNode(this);
}

void GXParticleBatchNode::increaseAtlasCapacityTo(unsigned int quantity) { m_pTextureAtlas->resizeCapacity(quantity); }

// Reserves room for the system's full particle count, not just its live particles, so emission
// never has to resize the atlas.
void GXParticleBatchNode::insertChild(GXParticleSystem* system, unsigned int index)
{
    unsigned int total = system->getTotalParticles();
    system->setAtlasIndex(index);
    // Grows to exactly what is needed: 100 used quads, a capacity of 120 and 50 new particles give
    // 150, and quads 100 to 149 are blanked so that no uninitialised vertices get drawn.
    if (m_pTextureAtlas->getTotalQuads() + total > m_pTextureAtlas->getCapacity()) {
        increaseAtlasCapacityTo(m_pTextureAtlas->getTotalQuads() + total);
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getCapacity() - total, total);
    }
    if (index + total != m_pTextureAtlas->getTotalQuads()) {
        m_pTextureAtlas->moveQuadsFromIndex(index, index + total);
        m_pTextureAtlas->setDirty(true);
    }
    m_pTextureAtlas->increaseTotalQuadsWith(total);
    updateAllAtlasIndexes();
}

// Rebuilds the offsets as a running sum in child order: systems of 100, 50 and 200 particles start
// at 0, 100 and 150. Needed after any change to the order or number of children.
void GXParticleBatchNode::updateAllAtlasIndexes()
{
    unsigned int index = 0;
    for (GXObject* o : *m_pChildren) {
        auto* system = static_cast<GXParticleSystem*>(o);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

void GXParticleBatchNode::removeChild(GXNode* child, bool cleanup)
{
    auto* system = dynamic_cast<GXParticleSystem*>(child);
    if (!system || !m_pChildren || !m_pChildren->containsObject(system))
        return;
    // Held because the base removal may drop the last reference, while the system is still used
    // below.
    system->retain();
    // Read before the removal, since these two values tell which quads to cut out of the atlas.
    unsigned int atlasIndex = system->getAtlasIndex();
    unsigned int total = system->getTotalParticles();
    GXNode::removeChild(system, cleanup);
    m_pTextureAtlas->removeQuadsAtIndex(atlasIndex, total);
    // Blanks the slots just past the remaining quads, so that old vertices don't show up when the
    // run is used again.
    m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getTotalQuads(), total);
    system->setBatchNode(nullptr);
    updateAllAtlasIndexes();
    system->release();
}

void GXParticleBatchNode::removeChildAtIndex(unsigned int index, bool cleanup)
{
    if (m_pChildren && index < m_pChildren->count())
        removeChild(systemAt(m_pChildren, index), cleanup);
}

void GXParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // The back pointers are cleared while the children still exist; the base call may destroy
    // them.
    if (m_pChildren)
        for (GXObject* o : *m_pChildren) {
            if (!o)
                break;
            static_cast<GXParticleSystem*>(o)->setBatchNode(nullptr);
        }
    GXNode::removeAllChildrenWithCleanup(cleanup);
    if (m_pTextureAtlas)
        m_pTextureAtlas->removeAllQuads();
}

// Finds the child's present index and the index to insert it at once it has been taken out. The
// child must be in the array, or oldIndex is not written.
void GXParticleBatchNode::getCurrentIndex(unsigned int* oldIndex, unsigned int* newIndex, GXNode* child, int z)
{
    bool foundCurrent = false, foundNew = false;
    int minusOne = 0;
    unsigned int count = m_pChildren->count();
    for (unsigned int i = 0; i < count; ++i) {
        auto* node = static_cast<GXNode*>(m_pChildren->objectAtIndex(i));
        if (node->getZOrder() > z && !foundNew) {
            *newIndex = i;
            foundNew = true;
            if (foundCurrent && foundNew)
                break;
        }
        if (child == node) {
            *oldIndex = i;
            foundCurrent = true;
            // The child sits before its target, so removing it shifts the target down by one. With
            // z values 0, 1, 2, moving the first child to z 1 finds index 2 and yields 1.
            if (!foundNew)
                minusOne = -1;
            if (foundCurrent && foundNew)
                break;
        }
    }
    if (!foundNew)
        *newIndex = count;
    *newIndex = static_cast<unsigned int>(static_cast<int>(*newIndex) + minusOne);
}

void GXParticleBatchNode::reorderChild(GXNode* child, int zOrder)
{
    auto* system = dynamic_cast<GXParticleSystem*>(child);
    if (!system || !m_pChildren || !m_pChildren->containsObject(system))
        return;
    if (zOrder == child->getZOrder())
        return;
    if (m_pChildren->count() > 1) {
        unsigned int newIndex = 0, oldIndex = 0;
        getCurrentIndex(&oldIndex, &newIndex, child, zOrder);
        if (oldIndex != newIndex) {
            // Taking the system out of the array may release it, so it is held until it is back
            // in.
            system->retain();
            m_pChildren->removeObjectAtIndex(oldIndex);
            m_pChildren->insertObject(system, newIndex);
            system->release();
            // The old offset has to be saved before the renumbering, as the quads are moved from
            // there to the new offset to follow the system.
            unsigned int oldAtlasIndex = system->getAtlasIndex();
            updateAllAtlasIndexes();
            unsigned int newAtlasIndex = system->getAtlasIndex();
            m_pTextureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(), newAtlasIndex);
            system->updateWithNoTime();
        }
    }
    // Stored last, because getCurrentIndex() compares the z values the children had before the
    // move. A lone child needs nothing else.
    system->_setZOrder(zOrder);
}

// Takes an index into the whole atlas, not into one system. Putting all four corners on one point
// leaves a quad without area, which stays in the draw call but covers no pixels.
void GXParticleBatchNode::disableParticle(unsigned int particleIndex)
{
    if (!m_pTextureAtlas || particleIndex >= m_pTextureAtlas->getCapacity())
        return;
    gxV3F_C4B_T2F_Quad& quad = m_pTextureAtlas->getQuads()[particleIndex];
    quad.br.vertices.x = quad.br.vertices.y = 0;
    quad.tr.vertices.x = quad.tr.vertices.y = 0;
    quad.tl.vertices.x = quad.tl.vertices.y = 0;
    quad.bl.vertices.x = quad.bl.vertices.y = 0;
}

void GXParticleBatchNode::draw()
{
    if (!m_pTextureAtlas || m_pTextureAtlas->getTotalQuads() == 0)
        return;
    if (GXGLProgram* program = getShaderProgram()) {
        program->use();
        program->setUniformsForBuiltins();
    }
    gxGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    m_pTextureAtlas->drawQuads();
}

// Children draw only through the atlas.
void GXParticleBatchNode::visit()
{
    if (!m_bVisible)
        return;
    kmGLPushMatrix();
    transform();
    draw();
    kmGLPopMatrix();
}

GXTexture2D* GXParticleBatchNode::getTexture() { return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr; }

void GXParticleBatchNode::setTexture(GXTexture2D* texture)
{
    if (!m_pTextureAtlas)
        return;
    m_pTextureAtlas->setTexture(texture);
    // The default pair expects premultiplied colours. For a texture with straight alpha it is
    // swapped for one that multiplies by alpha; any other pair is left as chosen.
    if (texture && !texture->hasPremultipliedAlpha() && m_tBlendFunc.src == kGL_ONE &&
        m_tBlendFunc.dst == kGL_ONE_MINUS_SRC_ALPHA)
        m_tBlendFunc = {kGL_SRC_ALPHA, kGL_ONE_MINUS_SRC_ALPHA};
}

} // namespace gx
