#pragma once
// What the director needs of the platform's GL view: frame and design
// resolution, viewport, buffer swap and shutdown.
//
// Presenting: a frame is told its damage (window pixels, y up: the only part
// that differs from the frame presented before; null: all of it). Where the
// view presents that damage as its box alone, only the box of the back
// buffer need hold the frame; otherwise all of it must.

#include "gx/GXGeometry.h"

#include <deque>
#include <string>
#include <vector>

namespace gx {

class EGLTouchDelegate;

enum ResolutionPolicy {
    kResolutionExactFit = 0,
    kResolutionNoBorder = 1,
    kResolutionShowAll = 2,
    kResolutionFixedHeight = 3,
    kResolutionFixedWidth = 4,
    kResolutionUnKnown = 5,
};

class GXEGLViewProtocol {
public:
    virtual ~GXEGLViewProtocol() = default;
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    // Presents the frame; null damage: the whole window changed.
    virtual void presentFrame(const GXRect* /*damage*/) { swapBuffers(); }
    // Presents a frame that changed only in these boxes (window pixels, y up;
    // none: nothing to show); by default as their union.
    virtual void presentParts(const std::vector<GXRect>& parts);
    // Whether a frame with this damage would be presented as its box alone.
    virtual bool presentsInPart(const GXRect& /*damage*/) const { return false; }
    // Whether the last present left the back buffer as the frame drew it
    // (a copy of part of it does; after a swap it is undefined).
    virtual bool presentKeptBackBuffer() const { return false; }
    virtual void setIMEKeyboardState(bool) {}

    virtual const GXSize& getFrameSize() const { return m_obScreenSize; }
    virtual void setFrameSize(float width, float height);
    virtual GXSize getVisibleSize() const;
    virtual GXPoint getVisibleOrigin() const;
    virtual GXRect getVisibleRect() const;
    virtual GXRect getSafeAreaRect() const { return getVisibleRect(); }
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    virtual const GXSize& getDesignResolutionSize() const { return m_obDesignResolutionSize; }
    // Applies (x, y, w, h) in points to the GL viewport through the view's scale.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    // Pixels; the zoom factor shrinks or grows the picture about the rectangle's centre.
    void glViewportInternal(float x, float y, float w, float h);
    void setGlobalViewportZoomFactor(float zoom);
    float getGlobalViewportZoomFactor() const { return m_fViewportZoom; }
    const GXRect& getLastViewport() const { return m_lastViewport; }
    virtual void updateFrameProperties() {}
    // New frame size with a full-frame viewport; scales, policy and design size stay.
    void updateFrameSize(float width, float height);
    // At most 50 characters; a null or empty name leaves it.
    virtual void setViewName(const char* name);
    const char* getViewName() const { return m_szViewName; }
    virtual bool isWindowedModeSupported() const { return false; }
    virtual bool isFullscreen() const { return true; }
    virtual void toggleFullscreen() {}
    virtual void forceFullScreen() {}
    virtual void updateUserInterfaceOrientation(bool) {}
    virtual float frameBufferScale() const { return 1.0f; }
    virtual void resizeWindow(float, float) {}
    // Pumps the platform's input events (once per frame).
    virtual void updateInputs() {}

    // Window pixels (y down) become view points and go to the touch delegate.
    virtual void setTouchDelegate(EGLTouchDelegate* delegate) { m_pDelegate = delegate; }
    EGLTouchDelegate* getTouchDelegate() const { return m_pDelegate; }
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);
    // Mouse events in frame pixels, converted like touches and passed to the touch delegate.
    virtual void handleWheel(float x, float y, float a, float b, float c);
    virtual void handleMouseMoved(float x, float y);
    virtual void handleSecondaryButtonDown(float x, float y, int button);
    virtual void handleSecondaryButtonUp(float x, float y, int button);
    // A frame-pixel point, corrected for the viewport zoom, in design points.
    GXPoint convertFramePoint(float x, float y) const;

    virtual void setScissorInPoints(float x, float y, float w, float h);
    // Pixels (truncated), cut to the part of the window a limited frame redraws.
    void glScissorInternal(float x, float y, float w, float h);
    // Scissor rectangles in points, innermost last; the test is on while any is pushed.
    void pushScissorInPoints(const GXRect& rect);
    // With replace the rectangle is used as given instead of being cut to the enclosing one.
    void pushScissorInPoints(float x, float y, float w, float h, bool replace = false);
    void popScissorInPoints();
    bool isScissorEnabled() const { return !m_scissorStack.empty(); }
    GXRect getScissorRect() const { return m_scissorStack.empty() ? GXRect() : m_scissorStack.back(); }
    // The subtree being rendered off screen, innermost last.
    void pushRenderRoot(class GXNode* node) { m_renderRoots.push_back(node); }
    void popRenderRoot()
    {
        if (!m_renderRoots.empty())
            m_renderRoots.pop_back();
    }
    class GXNode* renderRoot() const { return m_renderRoots.empty() ? nullptr : m_renderRoots.back(); }

    const GXRect& getViewPortRect() const { return m_obViewPortRect; }
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

protected:
    GXSize m_obScreenSize;
    GXSize m_obDesignResolutionSize;
    GXRect m_obViewPortRect;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    ResolutionPolicy m_eResolutionPolicy = kResolutionUnKnown;
    EGLTouchDelegate* m_pDelegate = nullptr;
    float m_fViewportZoom = 1.0f;
    GXRect m_lastViewport;
    std::deque<GXRect> m_scissorStack;
    char m_szViewName[51] = {};
    std::deque<class GXNode*> m_renderRoots;

private:
    void endOrCancel(int num, int ids[], float xs[], float ys[], bool cancel);
};

enum LanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese,
    kLanguageFrench,
    kLanguageItalian,
    kLanguageGerman,
    kLanguageSpanish,
    kLanguageRussian,
    kLanguageKorean,
    kLanguageJapanese,
    kLanguageHungarian,
    kLanguagePortuguese,
    kLanguageArabic,
};

enum TargetPlatform { kTargetWindows = 0, kTargetLinux, kTargetMacOS, kTargetAndroid, kTargetIphone, kTargetIpad };

// The application's life cycle and frame timer, as the engine drives them.
class GXApplicationProtocol {
public:
    virtual ~GXApplicationProtocol() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void applicationDidBecomeMain() {}
    virtual void setAnimationInterval(double interval) = 0;
    virtual LanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
    virtual void timerCallback() {}
    virtual void setCommandLineArguments(const std::vector<std::string>&) {}
    virtual int supportedScreenOrientationFlags() { return 1; }

    static double fullSpeedAnimationInterval() { return 1.0 / 60.0; }
    void restoreFullSpeedAnimationInterval() { setAnimationInterval(fullSpeedAnimationInterval()); }

    static GXApplicationProtocol* sharedApplication();
    static void setSharedApplication(GXApplicationProtocol* app);
};

} // namespace gx
