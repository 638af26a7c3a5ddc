#include "gxplatform/GXEGLView.h"
#include "GXSubBufferCopy.h"
#include "gx/FullscreenNotification.h"
#include "gx/GXAccelerometer.h"
#include "gx/GXDirector.h"
#include "gx/GXKeyCodes.h"
#include "gx/GXGLProgram.h"
#include "gx/GXScene.h"
#include "gx/GXLog.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXTextFieldTTF.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/GXUserDefault.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cmath>
#include <malloc.h>
#include <vector>

namespace gx {

namespace {
// A software renderer takes the buffers of every frame (its bins, the
// vertices it is given) from the heap and frees them once the frame is
// drawn. Freed memory at the top of the heap goes back to the kernel past
// 128 KiB by default, so each frame grew the heap again and paid a fault for
// every fresh page: freed memory is kept for the next frames instead, and
// buffers up to a window's frame come from the heap, not from maps of their own
// (over the texture cache's lower threshold, set before the window opens).
void keepFrameBuffers()
{
    constexpr int kKeptFree = 16 << 20, kMappedFrom = 8 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptFree);
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
}

GXEGLView* s_pMainWindow = nullptr;
std::vector<std::function<void(bool)>>& fullscreenListeners()
{
    static std::vector<std::function<void(bool)>> listeners;
    return listeners;
}
} // namespace

namespace {
// Typed text goes to the engine's text-input dispatcher unless a test or tool
// installs its own handlers.
std::function<void(const std::string&)> defaultInsertText()
{
    return [](const std::string& text) {
        GXIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), static_cast<int>(text.size()));
    };
}
std::function<void()> defaultDeleteBackward()
{
    return [] { GXIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); };
}
std::function<void(const std::string&)>& insertTextHandler()
{
    static std::function<void(const std::string&)> handler = defaultInsertText();
    return handler;
}
std::function<void()>& deleteBackwardHandler()
{
    static std::function<void()> handler = defaultDeleteBackward();
    return handler;
}
// Counts the handlers installed, so that a key press can tell it opened a field.
unsigned long& handlersInstalled()
{
    static unsigned long count = 0;
    return count;
}
} // namespace

void GXEGLView::setTextInputHandlers(std::function<void(const std::string&)> insertText,
                                     std::function<void()> deleteBackward)
{
    ++handlersInstalled();
    insertTextHandler() = insertText ? std::move(insertText) : defaultInsertText();
    deleteBackwardHandler() = deleteBackward ? std::move(deleteBackward) : defaultDeleteBackward();
}

void GXEGLView::addFullscreenListener(std::function<void(bool)> listener)
{
    fullscreenListeners().push_back(std::move(listener));
}

void GXEGLView::removeFullscreenListeners() { fullscreenListeners().clear(); }

void GXEGLView::notifyFullscreen()
{
    VRN::NotificationCenter::getInstance().postNotification(FullscreenNotification(_fullscreen ? 1 : 0));
    for (auto& listener : fullscreenListeners())
        listener(_fullscreen);
    if (GXUserDefault* ud = GXUserDefault::sharedUserDefault())
        ud->setBoolForKey("WindowedAtStartKey", _fullscreen);
}

void GXEGLView::enterFullScreen()
{
    GXLog("enterFullScreen");
    if (!_window)
        return;
    if (!_fullscreen) {
        _wasMaximised = (SDL_GetWindowFlags(_window) & SDL_WINDOW_MAXIMIZED) != 0;
        if (_wasMaximised)
            SDL_RestoreWindow(_window);
        SDL_GetWindowPosition(_window, &_savedX, &_savedY);
        SDL_GetWindowSize(_window, &_savedW, &_savedH);
    }
    _fullscreen = true;
    SDL_Rect monitor{0, 0, 0, 0};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(_window), &monitor);
    // One row taller than the monitor: a borderless window of exactly the monitor's size may be taken by the
    // system for a full-screen mode of its own, and the desktop is never to change.
    const int height = monitor.h + 1;
    GXLog("Screen size : %d x %d", monitor.w, height);
    SDL_SetWindowBordered(_window, SDL_FALSE);
    SDL_SetWindowPosition(_window, monitor.x, monitor.y);
    SDL_SetWindowSize(_window, monitor.w, height);
    notifyFullscreen();
}

void GXEGLView::exitFullScreen()
{
    GXLog("exitFullScreen");
    GXLog("Window size : %d x %d", _savedW, _savedH);
    if (!_window)
        return;
    SDL_SetWindowBordered(_window, SDL_TRUE);
    SDL_SetWindowSize(_window, _savedW, _savedH);
    SDL_SetWindowPosition(_window, _savedX, _savedY);
    if (_wasMaximised)
        SDL_MaximizeWindow(_window);
    _fullscreen = false;
    notifyFullscreen();
}

void GXEGLView::toggleFullscreen()
{
    GXLog("toggleFullScreen");
    if (_forced) {
        GXLog(" toggleFullScreen is disabled ");
        return;
    }
    if (_fullscreen)
        exitFullScreen();
    else
        enterFullScreen();
}

void GXEGLView::forceFullScreen()
{
    _forced = true;
    if (s_pMainWindow)
        s_pMainWindow->enterFullScreen();
}

GXEGLView* GXEGLView::sharedOpenGLView() { return s_pMainWindow; }

GXEGLView* GXEGLView::create(const std::string& title, int width, int height)
{
    auto* view = new GXEGLView();
    if (!view->init(title, width, height)) {
        delete view;
        return nullptr;
    }
    s_pMainWindow = view;
    return view;
}

bool GXEGLView::init(const std::string& title, int width, int height)
{
    // SDL drops a click read within 10 ms of the window gaining the focus: a busy program reads the
    // focus and the click that brought it at once, and the player's click did nothing.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log(LogSeverity::error, "", std::string("GXEGLView::init - SDL video: ") + SDL_GetError());
        return false;
    }
    // Where no display answers, SDL falls back to drivers that draw nowhere: a window
    // there would run unseen, so there is none.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
        log(LogSeverity::error, "", "GXEGLView::init - no display answered (video driver \"" + driver + "\")");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!_window) {
        log(LogSeverity::error, "", std::string("GXEGLView::init - window: ") + SDL_GetError());
        return false;
    }
    _glContext = SDL_GL_CreateContext(_window);
    if (!_glContext) {
        log(LogSeverity::error, "", std::string("GXEGLView::init - GL context: ") + SDL_GetError());
        return false;
    }
    keepFrameBuffers();
    SDL_GL_MakeCurrent(_window, _glContext);
    // A compatibility context lists its extensions: GLEW looks up the entry
    // points of those and of the context's version only, not every one it
    // knows of (some two thousand more lookups through the GL dispatch).
    glewExperimental = GL_FALSE;
    GLenum err = glewInit();
    // GLEW 2.2 reports "no GLX display" on a GLX context it can still load from.
    if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
        log(LogSeverity::error, "",
            std::string("GXEGLView::init - GLEW: ") + reinterpret_cast<const char*>(glewGetErrorString(err)));
        return false;
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::atof(version) < 1.5) {
        log(LogSeverity::error, "",
            std::string("OpenGL 1.5 or higher is required (your version is ") + (version ? version : "unknown") + ")");
        return false;
    }
    GXLog("%s", GLEW_VERSION_2_0 ? "Ready for OpenGL 2.0" : "OpenGL 2.0 not supported");
    glEnable(0x8642); // vertex-program point size
    // Programs made before there was a context are empty: build them now.
    if (GXShaderCache::hasSharedShaderCache())
        GXShaderCache::sharedShaderCache()->reloadDefaultShaders();
    SDL_GL_SetSwapInterval(0);
    _present.setPartialOffered(subbuffer::offered());
    GXLog("%s", _present.partialOffered() ? "Frames may be presented in part" : "Frames are presented whole");
    setFrameSize(static_cast<float>(width), static_cast<float>(height));
    m_obViewPortRect = GXRect(0, 0, static_cast<float>(width), static_cast<float>(height));
    return true;
}

GXEGLView::~GXEGLView()
{
    end();
    if (s_pMainWindow == this)
        s_pMainWindow = nullptr;
}

void GXEGLView::end()
{
    if (_glContext) {
        SDL_GL_MakeCurrent(_window, nullptr);
        SDL_GL_DeleteContext(_glContext);
        _glContext = nullptr;
    }
    if (_window) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
}

void GXEGLView::show()
{
    if (_window)
        SDL_ShowWindow(_window);
}

unsigned int GXEGLView::getWindowID() const { return _window ? SDL_GetWindowID(_window) : 0; }

void GXEGLView::swapBuffers() { presentFrame(nullptr); }

bool GXEGLView::presentsInPart(const GXRect& damage) const
{
    if (!_window || !_glContext)
        return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(_window, &width, &height);
    return _present.choose(&damage, width, height) == GXPresentChoice::Present::Partial;
}

void GXEGLView::presentFrame(const GXRect* damage)
{
    if (damage)
        presentParts({*damage});
    else
        swapWhole();
}

void GXEGLView::presentParts(const std::vector<GXRect>& parts)
{
    if (!_window || !_glContext)
        return;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(_window, &width, &height);
    std::vector<GXRect> boxes;
    if (_present.choose(parts, width, height, boxes) == GXPresentChoice::Present::Full) {
        swapWhole();
        return;
    }
    // A window resized before its events came in: the boxes are of the old
    // size. The frame goes whole, and the next one is drawn at the new size.
    if (!subbuffer::windowSized(width, height)) {
        swapWhole();
        if (GXDirector::hasSharedInstance())
            GXDirector::sharedDirector()->setNeedsRedraw();
        return;
    }
    _drawnSinceSwap = true;
    for (const GXRect& box : boxes) {
        if (!subbuffer::copy(int(box.getMinX()), int(box.getMinY()), int(box.size.width), int(box.size.height))) {
            // The context cannot copy after all: frames go whole from now on.
            // This one may hold only its boxes: the window keeps the last frame
            // until the next, drawn in full.
            _backBufferKept = false;
            _present.setPartialOffered(false);
            if (GXDirector::hasSharedInstance())
                GXDirector::sharedDirector()->setNeedsRedraw();
            return;
        }
        ++_boxesCopied;
    }
    ++_partialPresents;
    _present.presented(width, height);
    // A copy of part of the back buffer leaves it as it was.
    _backBufferKept = true;
}

void GXEGLView::swapWhole()
{
    if (!_window || !_glContext)
        return;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(_window, &width, &height);
    _backBufferKept = false;
    SDL_GL_SwapWindow(_window);
    _drawnSinceSwap = false;
    _present.presented(width, height);
}

// The driver gives the back buffer the window's size only when it starts a
// frame after a swap. After frames shown as copies it still has the old size:
// the next frame, drawn at the new size, would be cut to the old one and the
// window keep the old picture. A swap now shows what the copies left there;
// the window's change, told next, has the next frame swapped whole too.
void GXEGLView::takeWindowSize()
{
    if (_drawnSinceSwap)
        swapWhole();
}

void GXEGLView::setFrameSize(float width, float height)
{
    GXEGLViewProtocol::setFrameSize(width, height);
    if (_window) {
        const int zoomedWidth = static_cast<int>(width * _frameZoomFactor);
        const int zoomedHeight = static_cast<int>(height * _frameZoomFactor);
        int w = 0, h = 0;
        SDL_GetWindowSize(_window, &w, &h);
        if (w != zoomedWidth || h != zoomedHeight)
            SDL_SetWindowSize(_window, zoomedWidth, zoomedHeight);
    }
}

void GXEGLView::setFrameZoomFactor(float zoom)
{
    if (!(zoom > 0.0f))
        return;
    _frameZoomFactor = zoom;
    const GXSize frame = getFrameSize();
    if (_window) {
        SDL_SetWindowSize(_window, static_cast<int>(frame.width * zoom), static_cast<int>(frame.height * zoom));
        centerWindow();
    }
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->getOpenGLView() == this)
        GXDirector::sharedDirector()->setProjection(GXDirector::sharedDirector()->getProjection());
}

void GXEGLView::centerWindow()
{
    SDL_Rect work{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(_window), &work) != 0)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    int x = work.x + (work.w - w) / 2, y = work.y + (work.h - h) / 2;
    // A window larger than the work area keeps its title bar on screen.
    if (x <= 0)
        x = work.x;
    if (y <= 0)
        y = work.y;
    SDL_SetWindowPosition(_window, x, y);
}

void GXEGLView::setViewPortInPoints(float x, float y, float w, float h)
{
    const float zoom = _frameZoomFactor;
    const GXPoint& origin = m_obViewPortRect.origin;
    glViewportInternal(x * m_fScaleX * zoom + origin.x * zoom, y * m_fScaleY * zoom + origin.y * zoom,
                       w * m_fScaleX * zoom, h * m_fScaleY * zoom);
}

void GXEGLView::setScissorInPoints(float x, float y, float w, float h)
{
    const float zoom = _frameZoomFactor;
    const GXPoint& origin = m_obViewPortRect.origin;
    glScissorInternal(x * m_fScaleX * zoom + origin.x * zoom, y * m_fScaleY * zoom + origin.y * zoom,
                      w * m_fScaleX * zoom, h * m_fScaleY * zoom);
}

void GXEGLView::updateInputs() {}

void GXEGLView::onWindowResized(int width, int height)
{
    // Only once a resolution policy is in force and the client area is not empty.
    if (m_eResolutionPolicy == kResolutionUnKnown || width <= 0 || height <= 0)
        return;
    // The frame is what the window shows before the zoom magnifies it.
    const int frameWidth = static_cast<int>(std::lround(width / _frameZoomFactor));
    const int frameHeight = static_cast<int>(std::lround(height / _frameZoomFactor));
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    GXEGLViewProtocol::setFrameSize(static_cast<float>(frameWidth), static_cast<float>(frameHeight));
    applyDesign(frameWidth, frameHeight);
    log(LogSeverity::debug, "",
        "window resized in main window: size(" + std::to_string(width) + "," + std::to_string(height) + ")");
}

void GXEGLView::applyDesign(int width, int height)
{
    GXDirector* director = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector() : nullptr;
    if (_designBox.width > 0 && _designBox.height > 0) {
        const bool wide = width * _designBox.height >= height * _designBox.width;
        setDesignResolutionSize(_designBox.width, _designBox.height,
                                wide ? kResolutionFixedHeight : kResolutionFixedWidth);
    } else {
        const float scale = director ? director->getContentScaleFactor() : 1.0f;
        setDesignResolutionSize(std::ceil(width / scale), std::ceil(height / scale), kResolutionNoBorder);
    }
    if (director && director->getRunningScene())
        director->getRunningScene()->setContentSize(getDesignResolutionSize());
}

void GXEGLView::setDesignBox(const GXSize& box)
{
    _designBox = box;
    const GXSize& frame = getFrameSize();
    if (frame.width > 0 && frame.height > 0)
        applyDesign(static_cast<int>(frame.width), static_cast<int>(frame.height));
}

GXRect GXEGLView::getSafeAreaRect() const
{
    // The protocol's visible rectangle is empty under the fixed-axis policies.
    const ResolutionPolicy policy = getResolutionPolicy();
    if (policy == kResolutionFixedHeight || policy == kResolutionFixedWidth)
        return GXRect(GXPoint(), getDesignResolutionSize());
    return GXEGLViewProtocol::getSafeAreaRect();
}

void GXEGLView::setMinimumWindowSize(int width, int height)
{
    if (_window)
        SDL_SetWindowMinimumSize(_window, width, height);
}

int GXEGLView::keyMapCode(int key)
{
    if (key >= SDLK_0 && key <= SDLK_9)
        return 17 + (key - SDLK_0);
    if (key >= SDLK_a && key <= SDLK_z)
        return 45 + (key - SDLK_a);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 28 + (key - SDLK_KP_1);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 84 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F20)
        return 96 + (key - SDLK_F13);
    switch (key) {
    case SDLK_KP_0:
        return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 4;
    case SDLK_BACKSPACE:
    case SDLK_ESCAPE:
        return 5;
    case SDLK_UP:
        return 6;
    case SDLK_DOWN:
        return 7;
    case SDLK_LEFT:
        return 8;
    case SDLK_RIGHT:
        return 9;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 10;
    case SDLK_LGUI:
        return 12;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 14; // the window layer reports both as Shift
    case SDLK_SPACE:
        return 15;
    case SDLK_TAB:
        return 16;
    case SDLK_CLEAR:
        return 37;
    case SDLK_KP_PERIOD:
        return 38;
    case SDLK_KP_MINUS:
        return 42;
    case SDLK_KP_MULTIPLY:
        return 43;
    case SDLK_KP_PLUS:
        return 44;
    case SDLK_KP_DIVIDE:
        return 72;
    case SDLK_COMMA:
        return 73;
    case SDLK_LESS:
        return 76; // the extra key next to left Shift
    case SDLK_MINUS:
        return 78;
    case SDLK_PERIOD:
        return 79;
    case SDLK_QUOTE:
        return 80;
    case SDLK_CAPSLOCK:
        return 82;
    case SDLK_END:
        return 83;
    case SDLK_DELETE:
        return 104;
    case SDLK_HELP:
        return 106;
    case SDLK_HOME:
        return 107;
    case SDLK_AUDIOMUTE:
        return 108;
    case SDLK_LALT:
    case SDLK_RALT:
        return 109;
    case SDLK_PAGEDOWN:
        return 111;
    case SDLK_PAGEUP:
        return 112;
    case SDLK_VOLUMEDOWN:
        return 113;
    case SDLK_VOLUMEUP:
        return 114;
    default:
        return 0;
    }
}

int GXEGLView::keyCodeFor(int key, bool shiftDown)
{
    switch (key) {
    case SDLK_BACKSPACE:
        return 1;
    case SDLK_RETURN:
        return 3;
    case SDLK_KP_ENTER:
        // The confirm key of dialogs.
        return 4;
    case SDLK_ESCAPE:
        return 5;
    case SDLK_LEFT:
        return 8;
    case SDLK_UP:
        return 6;
    case SDLK_RIGHT:
        return 9;
    case SDLK_DOWN:
        return 7;
    case SDLK_F1:
        return shiftDown ? 1 : -1;
    case SDLK_F2:
        return shiftDown ? 2 : -1;
    case SDLK_TAB:
        return shiftDown ? kGXKeyBackTab : keyMapCode(key);
    default:
        return keyMapCode(key);
    }
}

bool GXEGLView::insideViewport(float x, float y) const
{
    const GXRect& vp = m_obViewPortRect;
    return vp.equals(GXRect(), GX_FLT_EPSILON) || vp.containsPoint(GXPoint(x, m_obScreenSize.height - y));
}

void GXEGLView::handleMouse(const SDL_Event& e)
{
    // A finger reaches the engine as a touch of its own, not also as the mouse.
    const Uint32 which = e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which;
    if (which == SDL_TOUCH_MOUSEID)
        return;
    const float zoom = _frameZoomFactor;
    int id = 0;
    if (e.type == SDL_MOUSEMOTION) {
        float x = e.motion.x / zoom, y = e.motion.y / zoom;
        // A drag is a touch only when its press began in the viewport; one from outside it is no event at all.
        if (e.motion.state == SDL_BUTTON_LMASK) {
            if (_captured)
                handleTouchesMove(1, &id, &x, &y);
        } else {
            handleMouseMoved(x, m_obScreenSize.height - y);
        }
        return;
    }
    float x = e.button.x / zoom, y = e.button.y / zoom;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (e.button.button == SDL_BUTTON_RIGHT) {
        if (down)
            handleSecondaryButtonDown(x, y, 0);
        else
            handleSecondaryButtonUp(x, y, 0);
    }
    if (e.button.button != SDL_BUTTON_LEFT)
        return;
    if (down && m_pDelegate && insideViewport(x, y)) {
        _captured = true;
        SDL_CaptureMouse(SDL_TRUE);
        handleTouchesBegin(1, &id, &x, &y);
    } else if (!down && _captured) {
        handleTouchesEnd(1, &id, &x, &y);
        SDL_CaptureMouse(SDL_FALSE);
        _captured = false;
    }
}

void GXEGLView::handleFinger(const SDL_Event& e)
{
    // The mouse already reaches the engine as touch 0.
    if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || !_window)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    float x = e.tfinger.x * w / _frameZoomFactor, y = e.tfinger.y * h / _frameZoomFactor;
    int id = static_cast<int>(e.tfinger.fingerId);
    if (e.type == SDL_FINGERDOWN) {
        if (insideViewport(x, y))
            handleTouchesBegin(1, &id, &x, &y);
    } else if (e.type == SDL_FINGERMOTION) {
        handleTouchesMove(1, &id, &x, &y);
    } else {
        // Lifted anywhere, even outside the viewport: the touch must end.
        handleTouchesEnd(1, &id, &x, &y);
    }
}

void GXEGLView::handleEvent(const SDL_Event& e)
{
    GXDirector* director = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector() : nullptr;
    switch (e.type) {
    case SDL_WINDOWEVENT: {
        GXApplicationProtocol* app = GXApplicationProtocol::sharedApplication();
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (director)
                director->end();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            takeWindowSize();
            _present.windowChanged();
            onWindowResized(e.window.data1, e.window.data2);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            _present.windowChanged();
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            _present.windowChanged();
            if (app)
                app->applicationWillEnterForeground();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (app)
                app->applicationDidEnterBackground();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (app)
                app->applicationDidBecomeMain();
            break;
        default:
            break;
        }
        break;
    }
    case SDL_QUIT:
        if (director)
            director->end();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP:
        handleMouse(e);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        handleFinger(e);
        break;
    case SDL_MOUSEWHEEL:
        if (m_pDelegate) {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            float scale = director ? director->getContentScaleFactor() : 1.0f;
            m_pDelegate->wheel(GXPoint(mx / scale, my / scale), 0, static_cast<float>(e.wheel.y * 120) / 12.0f, 0);
        }
        break;
    case SDL_KEYDOWN: {
        // F11 and Alt+Return switch the window mode and reach no delegate.
        if (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
            if (!e.key.repeat)
                toggleFullscreen();
            break;
        }
        if (!director || !director->getKeypadDispatcher())
            break;
        bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        int code = keyCodeFor(e.key.keysym.sym, shift);
        const unsigned long installedBefore = handlersInstalled();
        if (code >= 0)
            director->getKeypadDispatcher()->dispatchKeypadMSG(code);
        // A Space or Return that opened a text field only opened it.
        _dropKeyText = handlersInstalled() != installedBefore;
        if (!_dropKeyText && e.key.keysym.sym == SDLK_BACKSPACE && deleteBackwardHandler())
            deleteBackwardHandler()();
        if (!_dropKeyText && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
            insertTextHandler())
            insertTextHandler()("\n");
        if (GXAccelerometer* a = director->getAccelerometer())
            a->simulateKey(e.key.keysym.sym, true);
        break;
    }
    case SDL_TEXTINPUT:
        if (_dropKeyText) {
            _dropKeyText = false;
            break;
        }
        if (insertTextHandler())
            insertTextHandler()(e.text.text);
        break;
    case SDL_KEYUP: {
        if (!director || !director->getKeypadDispatcher())
            break;
        int sym = e.key.keysym.sym;
        director->getKeypadDispatcher()->dispatchKeypadMSGReleased(keyMapCode(sym));
        if (GXAccelerometer* a = director->getAccelerometer())
            a->simulateKey(sym, false);
        break;
    }
    default:
        break;
    }
}

} // namespace gx
