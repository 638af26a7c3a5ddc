// The one table of what a game screen takes from above its base: the
// controller of each play mode, the reactions to the rules' events, the
// default in-game menu and the end-of-game screen.
#include "kvingame/core/GameScreenParts.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/screens/GameScreenFlow.h"
#include "kvingame/panels/InGameMenuController.h"
#include "kvingame/controllers/LocalInGameController.h"
#include "kvingame/animations/RuleEventReactions.h"
#include "kvingame/controllers/SingleDeviceInGameController.h"

#include "kvapp/KV2Application.h"
#include "kvdm/Game.h"
#include "kvdm/GameEngineFactory.h"
#include "kvdm/GameOptions.h"

#include <map>

namespace kvapp::gamescreenparts {

namespace {
// The map is built on first use, so a registration made during static initialisation in another
// file finds it ready whatever the initialisation order.
std::map<int, ControllerFactory>& registeredControllers()
{
    static std::map<int, ControllerFactory> factories;
    return factories;
}
} // namespace

// A second registration for the same mode replaces the first. SingleDevice and LocalNetwork are
// decided in createController before the map is consulted, so a factory registered for either has
// no effect there.
void registerController(int playMode, ControllerFactory factory)
{
    registeredControllers()[playMode] = std::move(factory);
}

// Picks the controller from the play mode in the game's options. The result is empty when the
// screen has no game, the game has no options, or no factory is known for the mode, so the caller
// has to test it.
gx::GXObjectPtr<InGameController> createController(GameScreen& screen)
{
    kvdm::Game* game = screen.getGame().get();
    kvdm::GameOptions* options = game ? game->getGameOptions() : nullptr;
    if (!options)
        return {};
    switch (static_cast<kvdm::PlayMode>(options->playMode)) {
    case kvdm::PlayMode::SingleDevice:
        return gx::GXObjectPtr<InGameController>::adopt(new SingleDeviceInGameController(&screen));
    case kvdm::PlayMode::LocalNetwork: {
        KV2Application* app = KV2Application::sharedApplication();
        // Without an application the controller gets a null service; it tests for that before
        // listening, saving or resetting.
        return gx::GXObjectPtr<InGameController>::adopt(
            new LocalInGameController(&screen, app ? app->getLocalService() : nullptr));
    }
    default: {
        // A factory that was registered empty counts as not registered: it is tested before the
        // call.
        auto found = registeredControllers().find(options->playMode);
        return found != registeredControllers().end() && found->second ? found->second(screen)
                                                                       : gx::GXObjectPtr<InGameController>();
    }
    }
}

std::unique_ptr<GameScreenAttachment> observeRules(GameScreen& screen)
{
    return std::make_unique<RuleEventReactions>(screen);
}

gx::GXObjectPtr<gx::extension::NodeController> createDefaultInGameMenu() { return InGameMenuController::create(); }

void showEndOfGame(const EndOfGameHandOver& handOver) { GameScreenFlow::showEndOfGame(handOver); }

} // namespace kvapp::gamescreenparts
