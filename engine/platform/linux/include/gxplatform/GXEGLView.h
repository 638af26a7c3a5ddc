#pragma once
// The main window with its OpenGL compatibility context (SDL2 + GLEW on GLX):
// the platform's implementation of the core's GXEGLViewProtocol. One main
// window per process (sharedOpenGLView); create() returns null, and changes
// nothing, when no window or context can be made. All calls on the main thread.

#include "gx/GXEGLViewProtocol.h"
#include "gxplatform/GXPresentChoice.h"

#include <functional>
#include <string>

typedef union SDL_Event SDL_Event;
struct SDL_Window;

namespace gx {

class GXEGLView : public GXEGLViewProtocol {
public:
    // Opens a hidden resizable window of width x height pixels; null when
    // SDL, the window, the context or GLEW cannot be set up, and when no
    // display answers (SDL's drivers that draw nowhere are refused).
    static GXEGLView* create(const std::string& title, int width, int height);
    static GXEGLView* sharedOpenGLView();
    ~GXEGLView() override;

    void end() override;
    bool isOpenGLReady() override { return _glContext != nullptr; }
    // A whole present (null damage).
    void swapBuffers() override;
    // A frame with damage reaches the window as that box alone where the driver
    // copies part of the back buffer (see GXPresentChoice), otherwise swapped whole.
    void presentFrame(const GXRect* damage) override;
    // Each box, or each group of boxes close together, copied on its own.
    // A window whose size the X server changed before the program took in
    // the change is swapped whole instead, and a full redraw asked for.
    void presentParts(const std::vector<GXRect>& parts) override;
    bool presentsInPart(const GXRect& damage) const override;
    bool presentKeptBackBuffer() const override { return _backBufferKept; }
    // Frames presented as a part of the window, and the boxes copied, for tests.
    unsigned int partialPresents() const { return _partialPresents; }
    unsigned int boxesCopied() const { return _boxesCopied; }
    bool partialPresentOffered() const { return _present.partialOffered(); }
    void setFrameSize(float width, float height) override;
    void updateInputs() override;

    void show();
    // Routes one SDL event as the window procedure does: mouse as touch 0,
    // each finger of a touch screen as a touch of its own (its finger id;
    // SDL's normalised point scaled to the window), keys to the keypad
    // dispatcher, close to the director's end. The mouse events SDL makes
    // from fingers, and the fingers it makes from the mouse, are dropped:
    // each contact reaches the engine once. A finger goes down only inside
    // the viewport; its moves and its lift always follow. After a change of
    // the window's size the next frame is drawn at the new size and shown
    // whole, also after frames shown in part.
    void handleEvent(const SDL_Event& event);
    SDL_Window* getWindow() const { return _window; }
    // New client size: the design size follows it and the running scene is
    // resized. Without a design box the design is the client size in points
    // (no border); with one, see setDesignBox.
    void onWindowResized(int width, int height);
    // The smallest design every screen is laid out for: from now on the window
    // shows at least box.width x box.height points, scaled alike on both axes
    // to fill it, the axis with room to spare getting more points (no bands).
    // Applied at once to the current client size.
    void setDesignBox(const GXSize& box);
    // The window shows the whole design area edge to edge, so all of it is
    // safe, whichever axis the design box fixes.
    GXRect getSafeAreaRect() const override;
    const GXSize& getDesignBox() const { return _designBox; }
    // The window cannot be made smaller than this (pixels).
    void setMinimumWindowSize(int width, int height);
    unsigned int getWindowID() const;

    // The window shows the frame magnified by zoom: it is resized to the
    // frame size times zoom and centred, the viewport and scissor map points
    // to its pixels through the zoom, and window points are divided by it
    // before they reach the engine. The frame size itself stays. 1 at start.
    void setFrameZoomFactor(float zoom);
    float getFrameZoomFactor() const { return _frameZoomFactor; }
    void setViewPortInPoints(float x, float y, float w, float h) override;
    void setScissorInPoints(float x, float y, float w, float h) override;
    // Window pixels per frame pixel: the frame zoom.
    float frameBufferScale() const override { return _frameZoomFactor; }

    // Borderless full screen on the window's monitor; F11 and Alt+Return toggle it.
    void toggleFullscreen() override;
    void forceFullScreen() override;
    bool isFullscreen() const override { return _fullscreen; }
    void enterFullScreen();
    void exitFullScreen();
    // Told the new state after every switch ("Fullscreen" for the rest of the program).
    static void addFullscreenListener(std::function<void(bool fullscreen)> listener);
    static void removeFullscreenListeners();

    // Typed text goes to the text-input dispatcher: UTF-8 text (a line feed for
    // Return) and deletions of the character before the caret (Backspace).
    // By default they reach GXIMEDispatcher; null handlers restore that.
    // The text of a key whose press installed new handlers (the key that
    // opened a text field) is not typed into the field it opened.
    static void setTextInputHandlers(std::function<void(const std::string& text)> insertText,
                                     std::function<void()> deleteBackward);

    // The key map: SDL key code to the engine's key code (0 when unmapped).
    static int keyMapCode(int sdlKey);
    // The code a key press sends (the clicked requests first); -1 sends nothing.
    static int keyCodeFor(int sdlKey, bool shiftDown);

private:
    GXEGLView() = default;
    bool init(const std::string& title, int width, int height);
    SDL_Window* _window = nullptr;
    void* _glContext = nullptr;
    bool _captured = false;
    float _frameZoomFactor = 1.0f;
    bool _dropKeyText = false; // the text of the key just pressed opened a field
    bool _fullscreen = false;
    bool _forced = false;
    bool _wasMaximised = false;
    int _savedX = 0, _savedY = 0, _savedW = 0, _savedH = 0;
    GXSize _designBox;
    GXPresentChoice _present;
    bool _backBufferKept = false;
    bool _drawnSinceSwap = false;
    unsigned int _partialPresents = 0;
    unsigned int _boxesCopied = 0;
    void swapWhole();
    void takeWindowSize();
    void notifyFullscreen();
    void applyDesign(int width, int height);
    void centerWindow();
    void handleMouse(const SDL_Event& event);
    void handleFinger(const SDL_Event& event);
    bool insideViewport(float x, float y) const;
};

} // namespace gx
