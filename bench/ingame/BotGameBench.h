#pragma once
// What the in-game benchmarks share: the director on one GL window of the
// given size (made once per process, with the program's resources and
// layout loaders), and a started five-player game between computer players.
//
// Contract:
// - benchDirector makes the window only on its first call; later calls
//   return the same director whatever size they ask.
// - fiveBotGame seeds the options and the engine alike; a positive turn
//   limit ends the game after that many turns. Main thread only.
// - benchDirector keeps the log to warnings and errors: the computer
//   players log every event at info level, which would time the console.
// - benchDirector reads the program's English texts, and works in the
//   generated resources, where the sounds are
//   looked up (beside the working directory), and plays them to SDL's
//   dummy audio driver unless SDL_AUDIODRIVER names another.
#include "testsupport/NewGame.h"

#include "groundfloor/GXFrameworkLoaders.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gx/GXConfiguration.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXStringPool.h"
#include "gxplatform/GXEGLView.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace ingamebench {

inline gx::GXDirector* benchDirector(const char* title, int width, int height)
{
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    if (!director->getOpenGLView()) {
        boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);
        if (::chdir(KV_GENERATED_RESOURCES_DIR) != 0)
            std::perror(KV_GENERATED_RESOURCES_DIR);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (gx::GXEGLView* view = gx::GXEGLView::create(title, width, height)) {
            director->setOpenGLView(view);
            view->setDesignResolutionSize(width, height, gx::kResolutionShowAll);
            director->setProjection(gx::kGXDirectorProjection2D);
            gx::GXConfiguration::sharedConfiguration()->gatherGPUInfo();
        }
        // As the program's: the texts of the language (English) beside the pictures.
        gx::GXFileUtils::sharedFileUtils()->setSearchPaths({std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/",
                                                            std::string(KV_GENERATED_RESOURCES_DIR) + "/",
                                                            std::string(KV_RESOURCES_DIR) + "/"});
        gx::GXStringPool::flushSharedInstance();
        gx::extension::registerFrameworkNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    }
    return director;
}

inline std::shared_ptr<kvdm::Game> fiveBotGame(int seed, int maxTurns = 0)
{
    return testsupport::newGame({1, 2, 1, 2, 1}, seed, "Bot", maxTurns);
}

} // namespace ingamebench
