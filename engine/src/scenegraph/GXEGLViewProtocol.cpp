/*
 * Maps between window pixels and design coordinates, and uses that mapping for the viewport,
 * clipping and input. The window size and a resolution policy yield two scales and a viewport
 * rectangle; drawing calls multiply by the scales and add the rectangle's origin, while input runs
 * the same steps backwards before it reaches the delegate. The window size must therefore be set
 * before the design resolution. Scissor rectangles are stacked in design units and cut to the
 * damaged area when a frame is limited. Touch slots are file-wide state, shared by all views.
 */
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXDamage.h"
#include "gx/GXDictionary.h"
#include "gx/GXDirector.h"
#include "gx/GXLog.h"
#include "gx/GXSet.h"
#include "gx/GXString.h"
#include "gx/GXTouchDispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <GL/glew.h>

namespace gx {

void GXEGLViewProtocol::presentParts(const std::vector<GXRect>& parts)
{
    // Merges the parts into one bounding rectangle. It is a local, so presentFrame may use the
    // pointer only until it returns.
    GXRect all;
    for (const GXRect& part : parts)
        all = GXDamage::unite(all, part);
    presentFrame(&all);
}

namespace {
// A plain pointer that is not released here; it is null until setSharedApplication is called.
GXApplicationProtocol* s_sharedApplication = nullptr;

constexpr int kMaxTouches = 5;
// Three tables move together: a touch in slot i has its object here, bit i set in s_indexBitsUsed,
// and its platform id mapped to i. Code that changes one must change the others.
GXTouch* s_pTouches[kMaxTouches] = {};
unsigned int s_indexBitsUsed = 0;
// Platform touch id -> slot.
std::map<int, int>& touchIdToSlot()
{
    static std::map<int, int> table;
    return table;
}

// Takes the lowest free slot and marks it used at once, so the caller must fill it or give it
// back. With bits 00101 it returns 1 and leaves 00111; with all five set it returns -1.
int getUnUsedIndex()
{
    for (int i = 0; i < kMaxTouches; ++i)
        if (!(s_indexBitsUsed & (1u << i))) {
            s_indexBitsUsed |= 1u << i;
            return i;
        }
    return -1;
}

void removeUsedIndexBit(int index)
{
    if (index >= 0 && index < kMaxTouches)
        s_indexBitsUsed &= ~(1u << index);
}
} // namespace

GXApplicationProtocol* GXApplicationProtocol::sharedApplication() { return s_sharedApplication; }
void GXApplicationProtocol::setSharedApplication(GXApplicationProtocol* app) { s_sharedApplication = app; }

void GXEGLViewProtocol::setFrameSize(float width, float height)
{
    // The design size starts equal to the window, while the scales, viewport and policy stay as
    // they were until setDesignResolutionSize runs.
    m_obScreenSize = GXSize(width, height);
    m_obDesignResolutionSize = m_obScreenSize;
}

GXSize GXEGLViewProtocol::getVisibleSize() const
{
    // No-border scaling pushes part of the design area off the window. A 1000 x 600 window with a
    // 400 x 300 design has scale 2.5, so 400 x 240 units are visible, starting at (0, 30).
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return GXSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    return m_obDesignResolutionSize;
}

GXPoint GXEGLViewProtocol::getVisibleOrigin() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return GXPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                       (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    return GXPoint();
}

void GXEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    // A zero size would divide by zero below, so it is ignored and the earlier settings stay in
    // force.
    if (width == 0.0f || height == 0.0f)
        return;
    m_obDesignResolutionSize = GXSize(width, height);
    m_fScaleX = m_obScreenSize.width / width;
    m_fScaleY = m_obScreenSize.height / height;
    // For a 1000 x 600 window and a 400 x 300 design the raw scales are 2.5 and 2. No-border takes
    // 2.5 for both and show-all takes 2. Fixed height uses 2 and widens the design to 500; fixed
    // width uses 2.5 and lowers it to 240. Other policies keep both scales and stretch.
    switch (policy) {
    case kResolutionNoBorder:
        m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
        break;
    case kResolutionShowAll:
        m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
        break;
    case kResolutionFixedHeight:
        m_fScaleX = m_fScaleY;
        m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionFixedWidth:
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
        break;
    default:
        break;
    }
    float vw = m_obDesignResolutionSize.width * m_fScaleX;
    float vh = m_obDesignResolutionSize.height * m_fScaleY;
    // Centres the scaled design in the window. In that example show-all gives x = (1000 - 800) / 2
    // = 100, a side bar, while no-border gives y = (600 - 750) / 2 = -75, an overhang.
    m_obViewPortRect = GXRect((m_obScreenSize.width - vw) / 2, (m_obScreenSize.height - vh) / 2, vw, vh);
    // getVisibleSize and getVisibleOrigin choose their formula by this value, so it is stored
    // before the director may rebuild its overlay.
    m_eResolutionPolicy = policy;
    if (GXDirector::hasSharedInstance()) {
        GXDirector* d = GXDirector::sharedDirector();
        d->setWinSizeInPoints(m_obDesignResolutionSize);
        // The overlay sits at the visible origin and scales with the design height.
        if (d->getOpenGLView() == this && d->isDisplayStats())
            d->createStatsLabel();
        d->setGLDefaultValues();
    }
}

// Makes the viewport cover the whole new window but leaves the scales, design size and policy
// alone; setDesignResolutionSize is what derives those again.
void GXEGLViewProtocol::updateFrameSize(float width, float height)
{
    m_obScreenSize = GXSize(width, height);
    m_obViewPortRect = GXRect(0, 0, width, height);
    if (GXDirector::hasSharedInstance()) {
        GXDirector* d = GXDirector::sharedDirector();
        d->setWinSizeInPoints(GXSize(width, height));
        d->setGLDefaultValues();
    }
}

void GXEGLViewProtocol::setViewName(const char* name)
{
    if (!name || !*name)
        return;
    std::strncpy(m_szViewName, name, sizeof m_szViewName - 1);
    // strncpy writes no terminator when the name fills the space it is given, so the last byte is
    // set by hand.
    m_szViewName[sizeof m_szViewName - 1] = 0;
}

GXRect GXEGLViewProtocol::getVisibleRect() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return GXRect(getVisibleOrigin(), getVisibleSize());
    if (m_eResolutionPolicy == kResolutionShowAll)
        return GXRect(GXPoint(), getVisibleSize());
    // The remaining policies report a default-constructed rectangle, so callers cannot rely on
    // this method for them.
    return GXRect();
}

void GXEGLViewProtocol::glViewportInternal(float x, float y, float w, float h)
{
    // The unzoomed rectangle is kept, so a later zoom change starts from it and does not compound.
    m_lastViewport = GXRect(x, y, w, h);
    float z = m_fViewportZoom;
    // Shifts the origin so that zooming leaves the centre in place. With zoom 0.5 and width 800 at
    // x = 0, k is 0.25: the viewport starts at 200, is 400 wide and still centres on 400.
    float k = 0.5f - z / 2.0f;
    glViewport(static_cast<GLint>(x + k * w), static_cast<GLint>(y + k * h), static_cast<GLsizei>(z * w),
               static_cast<GLsizei>(z * h));
}

void GXEGLViewProtocol::setGlobalViewportZoomFactor(float zoom)
{
    // The lower bound also matters to convertFramePoint, which divides by the zoom.
    m_fViewportZoom = std::max(0.1f, std::min(2.0f, zoom));
    glViewportInternal(m_lastViewport.origin.x, m_lastViewport.origin.y, m_lastViewport.size.width,
                       m_lastViewport.size.height);
}

void GXEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    glViewportInternal(x * m_fScaleX + m_obViewPortRect.origin.x, y * m_fScaleY + m_obViewPortRect.origin.y,
                       w * m_fScaleX, h * m_fScaleY);
}

} // namespace gx

namespace gx {

namespace {
// A frame redrawing part of the window keeps every scissor inside that part.
void scissorInside(GLint x, GLint y, GLint w, GLint h)
{
    // Intersects the two rectangles by their edges: x 10 to 60 against a clip of 40 to 100 leaves
    // 40 to 60. Disjoint rectangles would give a negative size, which glScissor rejects, so the
    // size stops at 0.
    if (GXDamage::limited()) {
        const GXRect& d = GXDamage::clip();
        const GLint left = std::max(x, GLint(d.getMinX())), bottom = std::max(y, GLint(d.getMinY()));
        const GLint right = std::min(x + w, GLint(d.getMaxX())), top = std::min(y + h, GLint(d.getMaxY()));
        x = left, y = bottom, w = std::max(0, right - left), h = std::max(0, top - bottom);
    }
    glScissor(x, y, w, h);
}
} // namespace

void GXEGLViewProtocol::glScissorInternal(float x, float y, float w, float h)
{
    const GLint left = static_cast<GLint>(x), bottom = static_cast<GLint>(y);
    const GLsizei width = static_cast<GLsizei>(w), height = static_cast<GLsizei>(h);
    // The clipping rectangle the nodes drawn now are held to (before a limited frame's cut).
    if (!m_scissorStack.empty()) {
        // Only a rectangle from the scissor stack is reported, and in whole pixels, matching what
        // is passed on to GL.
        const GXRect held(float(left), float(bottom), float(std::max(0, width)), float(std::max(0, height)));
        GXDamage::noteHeldScissor(&held);
    }
    scissorInside(left, bottom, width, height);
}

void GXEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    glScissorInternal(x * m_fScaleX + m_obViewPortRect.origin.x, y * m_fScaleY + m_obViewPortRect.origin.y,
                      w * m_fScaleX, h * m_fScaleY);
}

void GXEGLViewProtocol::pushScissorInPoints(const GXRect& rect)
{
    pushScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, false);
}

// Unless replace is set, the new rectangle is cut to the one on top, so nested clips can only
// shrink. The result of that cut is what gets stored, which lets a pop restore the outer clip by
// applying the top entry alone.
void GXEGLViewProtocol::pushScissorInPoints(float x, float y, float w, float h, bool replace)
{
    GXRect r(x, y, w, h);
    if (m_scissorStack.empty()) {
        glEnable(GL_SCISSOR_TEST);
    } else if (!replace) {
        const GXRect& top = m_scissorStack.back();
        float left = std::max(r.getMinX(), top.getMinX());
        float bottom = std::max(r.getMinY(), top.getMinY());
        float width = std::min(r.getMaxX(), top.getMaxX()) - left;
        float height = std::min(r.getMaxY(), top.getMaxY()) - bottom;
        // Rectangles that do not overlap become zero-sized, so nothing is drawn until the matching
        // pop.
        r = GXRect(left, bottom, std::max(0.0f, width), std::max(0.0f, height));
    }
    // Pushed before it is applied, because glScissorInternal reports the held rectangle only when
    // the stack is not empty.
    m_scissorStack.push_back(r);
    setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void GXEGLViewProtocol::popScissorInPoints()
{
    // A pop without a matching push does nothing.
    if (m_scissorStack.empty())
        return;
    m_scissorStack.pop_back();
    if (m_scissorStack.empty())
        GXDamage::noteHeldScissor(nullptr);
    // In a limited frame the scissor test stays on and falls back to the damage clip; disabling it
    // would let later drawing reach outside the part being redrawn.
    if (m_scissorStack.empty() && GXDamage::limited()) {
        const GXRect& d = GXDamage::clip();
        glScissor(GLint(d.getMinX()), GLint(d.getMinY()), GLsizei(d.size.width), GLsizei(d.size.height));
        return;
    }
    if (m_scissorStack.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const GXRect& r = m_scissorStack.back();
    setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

GXPoint GXEGLViewProtocol::convertFramePoint(float x, float y) const
{
    // Undo the zoom about the centre of the last viewport first.
    float z = m_fViewportZoom;
    // The same k as in glViewportInternal, so the two formulas must change together. With zoom 0.5
    // over an 800 wide viewport at 0, pixel 600 goes back to (600 - 200) / 0.5 = 800.
    float k = 0.5f - z / 2;
    const GXRect& v = m_lastViewport;
    float x1 = v.origin.x + (x - v.origin.x - k * v.size.width) / z;
    float y1 = v.origin.y + (y - v.origin.y - k * v.size.height) / z;
    // Reverses setViewPortInPoints: take off the viewport origin, then divide by the scale. With
    // origin 100 and scale 2, pixel 120 becomes 10.
    return GXPoint((x1 - m_obViewPortRect.origin.x) / m_fScaleX, (y1 - m_obViewPortRect.origin.y) / m_fScaleY);
}

void GXEGLViewProtocol::handleWheel(float x, float y, float a, float b, float c)
{
    // Only the position is converted; the other arguments pass through unchanged. Without a
    // delegate the event is dropped, as in the mouse handlers below.
    if (m_pDelegate)
        m_pDelegate->wheel(convertFramePoint(x, y), a, b, c);
}

void GXEGLViewProtocol::handleMouseMoved(float x, float y)
{
    if (m_pDelegate)
        m_pDelegate->mouseMoved(convertFramePoint(x, y));
}

void GXEGLViewProtocol::handleSecondaryButtonDown(float x, float y, int button)
{
    if (m_pDelegate)
        m_pDelegate->secondaryButtonDown(convertFramePoint(x, y), button);
}

void GXEGLViewProtocol::handleSecondaryButtonUp(float x, float y, int button)
{
    if (m_pDelegate)
        m_pDelegate->secondaryButtonUp(convertFramePoint(x, y), button);
}

void GXEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[])
{
    GXSet* set = new GXSet();
    for (int i = 0; i < num; ++i) {
        if (touchIdToSlot().count(ids[i]))
            continue; // already down
        int slot = getUnUsedIndex();
        if (slot < 0)
            continue; // more fingers than slots: ignored
        // The reference from new belongs to the slot table until endOrCancel releases it; the set
        // is released at the end of this call.
        GXTouch* touch = s_pTouches[slot] = new GXTouch();
        GXPoint p = convertFramePoint(xs[i], ys[i]);
        // The touch carries its slot number, 0 to 4, rather than the platform id.
        touch->setTouchInfo(slot, p.x, p.y);
        touchIdToSlot()[ids[i]] = slot;
        set->addObject(touch);
    }
    // Touches stay registered even when there is no delegate, so one attached later still gets
    // their moves and ends.
    if (set->count() > 0 && m_pDelegate)
        m_pDelegate->touchesBegan(set, nullptr);
    set->release();
}

void GXEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[])
{
    GXSet* set = new GXSet();
    bool moved = false;
    for (int i = 0; i < num; ++i) {
        auto it = touchIdToSlot().find(ids[i]);
        // Ids without a slot are skipped, which includes fingers turned away when all slots were
        // taken.
        if (it == touchIdToSlot().end())
            continue;
        GXTouch* touch = s_pTouches[it->second];
        if (!touch) {
            // The tables disagree: drop the whole move rather than send part of it.
            set->release();
            return;
        }
        GXPoint p = convertFramePoint(xs[i], ys[i]);
        touch->setTouchInfo(it->second, p.x, p.y);
        set->addObject(touch);
        // One touch that changed position is enough to send the whole set, including those that
        // stayed still.
        if (touch->getLocation() != touch->getPreviousLocation())
            moved = true;
    }
    if (set->count() > 0) {
        if (!moved)
            log(LogSeverity::trace, "", "touchesMoved discarded because touches did not actually move");
        else if (m_pDelegate)
            m_pDelegate->touchesMoved(set, nullptr);
    }
    set->release();
}

void GXEGLViewProtocol::endOrCancel(int num, int ids[], float xs[], float ys[], bool cancel)
{
    GXSet* set = new GXSet();
    for (int i = 0; i < num; ++i) {
        auto it = touchIdToSlot().find(ids[i]);
        if (it == touchIdToSlot().end())
            continue;
        GXTouch* touch = s_pTouches[it->second];
        if (!touch)
            break;
        GXPoint p = convertFramePoint(xs[i], ys[i]);
        touch->setTouchInfo(it->second, p.x, p.y);
        set->addObject(touch);
        // The slot and its bit are cleared while the iterator is still valid, since erase ends its
        // life. All of this happens before the delegate is called, so a touch that begins during
        // the callback can already take the slot.
        s_pTouches[it->second] = nullptr;
        removeUsedIndexBit(it->second);
        touchIdToSlot().erase(it);
        touch->release(); // the set keeps it alive for the dispatch
    }
    // Sent even when empty: the delegate learns the gesture is over.
    if (m_pDelegate) {
        if (cancel)
            m_pDelegate->touchesCancelled(set, nullptr);
        else
            m_pDelegate->touchesEnded(set, nullptr);
    }
    set->release();
}

void GXEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    endOrCancel(num, ids, xs, ys, false);
}

void GXEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    endOrCancel(num, ids, xs, ys, true);
}

} // namespace gx
