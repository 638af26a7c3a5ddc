/*
 * Maps a design-resolution coordinate space onto the real screen by deriving scale factors and a
 * centred viewport from a resolution policy. The frame size has to be set first, because the
 * scales are computed from it. Later queries and viewport calls reuse the stored scales and
 * policy.
 */
#include "gx/GXEGLViewProtocol.h"
#include "gx/GXDirector.h"

#include <algorithm>
#include <cmath>

#ifdef GX_HAVE_GL
#include <GL/gl.h>
#endif

namespace gx {

namespace {
GXApplicationProtocol* s_sharedApplication = nullptr;
} // namespace

GXApplicationProtocol* GXApplicationProtocol::sharedApplication() { return s_sharedApplication; }
void GXApplicationProtocol::setSharedApplication(GXApplicationProtocol* app) { s_sharedApplication = app; }

void GXEGLViewProtocol::setFrameSize(float width, float height) {
    m_obScreenSize = GXSize(width, height);
    m_obDesignResolutionSize = m_obScreenSize;
}

GXSize GXEGLViewProtocol::getVisibleSize() const {
    // With no border, part of the design area lies off screen. Design 480x320 on a 960x720 screen
    // uses scale 2.25, so about 426.7x320 stays visible, starting at x 26.7.
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return GXSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    return m_obDesignResolutionSize;
}

GXPoint GXEGLViewProtocol::getVisibleOrigin() const {
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return GXPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                       (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    return GXPoint();
}

void GXEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // Rejecting zero here, before any field changes, keeps the previous setup intact and avoids
    // dividing by zero.
    if (width == 0.0f || height == 0.0f) return;
    m_obDesignResolutionSize = GXSize(width, height);
    m_fScaleX = m_obScreenSize.width / width;
    m_fScaleY = m_obScreenSize.height / height;
    switch (policy) {
        case kResolutionNoBorder: m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY); break;
        // The smaller scale fits everything and leaves bars: 480x320 on 960x720 gives scale 2, a
        // 640-high viewport and a y offset of 40.
        case kResolutionShowAll: m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY); break;
        case kResolutionFixedHeight:
            m_fScaleX = m_fScaleY;
            // Rounding up keeps the scaled width from falling short of the screen: 960 / 2.25 =
            // 426.7 becomes 427.
            m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
            break;
        case kResolutionFixedWidth:
            m_fScaleY = m_fScaleX;
            m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
            break;
        default: break;
    }
    float vw = m_obDesignResolutionSize.width * m_fScaleX;
    float vh = m_obDesignResolutionSize.height * m_fScaleY;
    m_obViewPortRect = GXRect((m_obScreenSize.width - vw) / 2, (m_obScreenSize.height - vh) / 2, vw, vh);
    m_eResolutionPolicy = policy;
    if (GXDirector::hasSharedInstance()) {
        GXDirector* d = GXDirector::sharedDirector();
        d->setWinSizeInPoints(m_obDesignResolutionSize);
        d->setGLDefaultValues();
    }
}

void GXEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
#ifdef GX_HAVE_GL
    // Scaling comes before the offset because the viewport origin is already in screen pixels.
    glViewport(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
               static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
               static_cast<GLsizei>(h * m_fScaleY));
#else
    (void)x; (void)y; (void)w; (void)h;
#endif
}

} // namespace gx
