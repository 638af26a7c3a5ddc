#pragma once
// The main window with its OpenGL compatibility context (SDL2 + GLEW on GLX).

#include "gx/GXEGLViewProtocol.h"

#include <string>

typedef union SDL_Event SDL_Event;
struct SDL_Window;

namespace gx {

class GXEGLView : public GXEGLViewProtocol {
public:
    // Opens a hidden resizable window of width x height pixels; null when
    // SDL, the window, the context or GLEW cannot be set up.
    static GXEGLView* create(const std::string& title, int width, int height);
    static GXEGLView* sharedOpenGLView();
    ~GXEGLView() override;

    void end() override;
    bool isOpenGLReady() override { return m_glContext != nullptr; }
    void swapBuffers() override;
    void setFrameSize(float width, float height) override;
    void setViewPortInPoints(float x, float y, float w, float h) override;
    void updateInputs() override;

    void show();
    // Routes one SDL event as the window procedure does: mouse as touch 0,
    // keys to the keypad dispatcher, close to the director's end.
    void handleEvent(const SDL_Event& event);
    SDL_Window* getWindow() const { return m_pWindow; }
    unsigned int getWindowID() const;

    // Key map: SDL key code to the engine's key code (0 when unmapped).
    static int keyCodeFor(int sdlKey, bool shiftDown);

private:
    GXEGLView() = default;
    bool init(const std::string& title, int width, int height);
    SDL_Window* m_pWindow = nullptr;
    void* m_glContext = nullptr;
    bool m_bCaptured = false;
};

} // namespace gx
