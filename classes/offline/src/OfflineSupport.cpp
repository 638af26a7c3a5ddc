/*
 * Gives the offline screens their common helpers for changing scenes, playing sounds, translating
 * texts, opening links and logging. They are free functions without state of their own;
 * presentScene() can post itself to the main thread and try again later.
 */
#include "kvoffline/OfflineSupport.h"

#include "gx/GXThread.h"
#include "gx/GXLog.h"

#include "gx/GXDirector.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXStringPool.h"
#include "gx/GXTransitionFade.h"
#include "gx/GXTransitionGrid.h"
#include "gx/GXTransitionMoveZoom.h"
#include "sound/SoundManager.h"

#include <VRN/StringUtils.h>
#include <VRN/SystemUtils.h>
#include <VRN/URL.h>

namespace kvapp {

void presentScene(gx::GXScene* scene, SceneTransition transition)
{
    if (!scene || !gx::GXDirector::hasSharedInstance())
        return;
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    // A transition that is still running puts its own scene in when it ends,
    // over whatever was presented meanwhile: the scene waits for its turn.
    if (director->isSwitchingScenes() || dynamic_cast<gx::GXTransitionScene*>(director->getRunningScene()))
        if (auto pool = gx::GXOperationPool::instance()) {
            // The caller may drop its pointer before the posted call runs, so the scene is held
            // until then. Without a pool it is presented at once.
            gx::GXObjectPtr<gx::GXScene> held(scene);
            pool->executeInMainThreadLater([held, transition] { presentScene(held.get(), transition); });
            return;
        }
    scene->setContentSize(director->getWinSize());
    // Stays null when no transition could be made; the scene is then put in directly.
    gx::GXScene* shown = nullptr;
    switch (transition) {
    case SceneTransition::CrossFade:
        shown = gx::GXTransitionCrossFade::create(0.25f, scene);
        break;
    case SceneTransition::FromRight:
        shown = gx::GXTransitionSlideInR::create(0.25f, scene);
        break;
    case SceneTransition::FromLeft:
        shown = gx::GXTransitionSlideInL::create(0.25f, scene);
        break;
    case SceneTransition::FromLeftSlow:
        shown = gx::GXTransitionSlideInL::create(0.5f, scene);
        break;
    case SceneTransition::PageTurn:
        shown = gx::GXTransitionPageTurn::create(0.5f, scene, false);
        break;
    }
    director->replaceScene(shown ? shown : scene, gx::GXDirector::kScreenDisplay);
}

void playUISound(const std::string& name, bool multipleOccurrences)
{
    VRN::SoundManager::getInstance()->play(name, "Default", false, multipleOccurrences);
}

// An unknown key comes back as its own text, so a missing translation shows up on the screen.
std::string localized(const std::string& key)
{
    gx::GXStringPool* pool = gx::GXStringPool::sharedInstance();
    return pool ? pool->stdStringForKey(key, key) : key;
}

// True means that the address was handed to the system, not that it opened. A later refusal runs
// failed on the main thread; an address turned down here returns false and does not call it.
bool openSecureLink(const std::string& address, std::function<void()> failed)
{
    VRN::URL url;
    if (!url.parse(address) || VRN::StringUtils::compareIgnoreCase(url.getScheme(), VRN::URL::SCHEME_HTTPS) != 0 ||
        url.getPath().empty())
        return false;
    VRN::openURL(url, [failed = std::move(failed)](bool opened) {
        if (!opened && failed)
            gx::runInMainThread(failed);
    });
    return true;
}

// The text goes in as an argument, so a percent sign in it is not read as a format.
void logInfo(const textOf& text) { gx::GXLog("%s", text.out.str().c_str()); }

void logWarning(const textOf& text) { gx::log(gx::LogSeverity::warning, "", text.out.str()); }

} // namespace kvapp
