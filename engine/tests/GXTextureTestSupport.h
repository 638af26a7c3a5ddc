/*
 * Gives drawing tests a fixture on top of EngineTest, with one X server object shared by the tests
 * of a process. SetUp opens a window, checks that it is on that server's display and hands it to
 * the director; TearDown ends the director before the base fixture purges its singletons. Pixel
 * read-back relies on the GL context of that window.
 */
#pragma once
// A GL window for texture, sprite and label tests: a private Xvfb when the
// test has no display, the engine's GL view, and pixel read-back helpers.

#include "testsupport/GLTestWindow.h"
#include "testsupport/PrivateXServer.h"
#include "TestSupport.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXGLProgram.h"

#include <GL/gl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gxtest {

inline testsupport::PrivateXServer& textureXServer()
{
    // Built on the first call and kept until the process exits.
    static testsupport::PrivateXServer server;
    return server;
}

class GLTest : public EngineTest {
protected:
    void SetUp() override
    {
        // Called for its effect: the server object has to exist before a window is opened.
        textureXServer();
        EngineTest::SetUp();
        view = testsupport::openGLTestWindow("gx texture test", 320, 240);
        ASSERT_NE(view, nullptr) << "no GL window on display \"" << textureXServer().display()
                                 << "\" (the log says why): " << textureXServer().error();
        ASSERT_TRUE(textureXServer().isOwnDisplay(testsupport::windowDisplay(view)))
            << "window on " << testsupport::windowDisplay(view) << ", test display " << textureXServer().display()
            << " " << textureXServer().error();
        gx::GXDirector* director = gx::GXDirector::sharedDirector();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(320, 240, gx::kResolutionShowAll);
        director->setProjection(gx::kGXDirectorProjection2D);
        gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        fileUtils()->setSearchPaths({m_resources});
    }
    void TearDown() override
    {
        // SetUp can stop at an ASSERT before it reaches the director, so there may be none to end.
        if (gx::GXDirector::hasSharedInstance()) {
            gx::GXDirector::sharedDirector()->end();
            gx::GXDirector::sharedDirector()->mainLoop();
        }
        EngineTest::TearDown();
    }

    // The RGBA bytes of level 0 of a texture.
    static std::string texturePixels(unsigned int name, unsigned int w, unsigned int h, GLenum format = GL_RGBA)
    {
        // A format other than GL_RGBA counts as 3 bytes a pixel. The sizes must be those of level
        // 0, because glGetTexImage writes the whole level and is not told the buffer's length.
        std::string out(static_cast<std::size_t>(w) * h * (format == GL_RGBA ? 4 : 3), '\0');
        gx::gxGLBindTexture2D(name);
        // The default alignment of 4 would pad rows: an RGB row 3 pixels wide would take 12 bytes
        // instead of 9 and overrun the string.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, &out[0]);
        return out;
    }

    gx::GXEGLViewProtocol* view = nullptr;
};

} // namespace gxtest
