#pragma once
// Shared by the transition and grid drawing tests: a GL window, scenes filled
// with a generated picture, frames stepped with fixed times, the drawn frame
// read back, and a touch counter on the director's dispatcher.

#include "GXTextureTestSupport.h"

#include "gx/GXScene.h"
#include "gx/GXScheduler.h"
#include "gx/GXSprite.h"
#include "gx/GXTexture2D.h"
#include "gx/GXGrid.h"
#include "gx/GXTouchDispatcher.h"
#include "gx/kazmath.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gxtest {

struct RGBA {
    unsigned char r, g, b, a;
};

struct TouchCounter : gx::GXTouchDelegate {
    int began = 0;
    bool gxTouchBegan(gx::GXTouch*, gx::GXEvent*) override
    {
        ++began;
        return true;
    }
};

class TransitionGLTest : public GLTest {
protected:
    static constexpr int kWidth = 320, kHeight = 240;

    void TearDown() override
    {
        m_kept.clear();
        if (gx::GXDirector::hasSharedInstance() && m_touches)
            gx::GXDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(m_touches.get());
        GLTest::TearDown();
    }

    gx::GXDirector* director() { return gx::GXDirector::sharedDirector(); }

    // A scene covered by one opaque sprite whose window pixel (x, y), y upwards, is paint(x, y).
    gx::GXScene* pictureScene(const std::string& name, const std::function<RGBA(int, int)>& paint)
    {
        std::vector<RGBA> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x] = paint(x, y); // rows run downwards
        auto* texture = new gx::GXTexture2D();
        texture->initWithData(pixels.data(), gx::kGXTexture2DPixelFormat_RGBA8888, kWidth, kHeight,
                              gx::GXSize(kWidth, kHeight));
        texture->setAliasTexParameters();
        gx::GXSprite* sprite = gx::GXSprite::createWithTexture(texture);
        texture->release();
        sprite->setAnchorPoint(gx::GXPoint(0, 0));
        auto* scene = new gx::GXScene(name);
        scene->init();
        scene->addChild(sprite);
        // Kept by the test: each frame drains the autorelease pool.
        m_kept.push_back(gx::GXObjectPtr<gx::GXScene>::adopt(scene));
        return scene;
    }
    gx::GXScene* solidScene(const std::string& name, RGBA color)
    {
        return pictureScene(name, [color](int, int) { return color; });
    }

    // One director frame with no time passing (scene switches happen here).
    void frame()
    {
        director()->setNextDeltaTimeZero(true);
        director()->mainLoop();
    }
    // Advances actions and timers by exactly dt seconds.
    void tick(float dt) { director()->getScheduler()->update(dt); }

    // Draws the running scene as a frame does and reads the window back (bottom row first).
    std::vector<RGBA> render()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gx::kmGLPushMatrix();
        if (gx::GXScene* scene = director()->getRunningScene())
            scene->visit();
        gx::kmGLPopMatrix();
        glFinish();
        glReadBuffer(GL_BACK);
        std::vector<RGBA> px(static_cast<std::size_t>(kWidth) * kHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    static void average(const std::vector<RGBA>& px, double* r, double* g, double* b)
    {
        double sr = 0, sg = 0, sb = 0;
        for (const RGBA& p : px)
            sr += p.r, sg += p.g, sb += p.b;
        *r = sr / px.size(), *g = sg / px.size(), *b = sb / px.size();
    }

    // Counts touches that reach the scenes through the director's dispatcher.
    TouchCounter& touches()
    {
        if (!m_touches) {
            m_touches = std::make_unique<TouchCounter>();
            director()->getTouchDispatcher()->addTargetedDelegate(m_touches.get(), 0, true);
        }
        return *m_touches;
    }
    void tap()
    {
        int id = 1;
        float x = kWidth / 2.0f, y = kHeight / 2.0f;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    std::unique_ptr<TouchCounter> m_touches;
    std::vector<gx::GXObjectPtr<gx::GXScene>> m_kept;
};

} // namespace gxtest
