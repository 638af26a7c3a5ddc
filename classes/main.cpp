// Entry point. With a display the window opens on the main screen; with
// "--terminal", or where no video device can be opened, a whole game between
// computer players is played and printed turn by turn with its outcome.
// "--window" insists on the window (tests use it).
#include "cucumbersteps/step_definitions/StepDefinitions.h"
#include "kvapp/KV2Application.h"
#include "kvapp/TerminalGame.h"
#include "kvingame/endofgame/EndOfGameScreen.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/controllers/SavedGamesManager.h"
#include "kvoffline/LeaderboardScreen.h"
#include "kvoffline/MainScreen.h"
#include "kvoffline/PlayScreen.h"
#include "kvoffline/SoundVolumeController.h"
#include "kvoffline/AccountSettingsEntry.h"
#include "kvonline/lobby/OnlineScreens.h"
#include "kvsignin/AccountSettings.h"
#include "kvsignin/SignInFlow.h"

#include <iostream>
#include <string>

namespace {

gx::GXScene* makeMainScreen()
{
    // Made by name by the in-game settings panel.
    kvapp::SoundVolumeController::dynClass().registerClass();
    gx::GXObjectPtr<kvapp::MainScreen> screen = kvapp::MainScreen::create();
    if (!screen)
        return nullptr;
    // The director retains what it runs; the pool drops this reference.
    screen->retain();
    screen->autorelease();
    return screen.get();
}

// Leaving a game returns to the play-mode chooser.
gx::GXObjectPtr<gx::GXScene> makePlayScreen()
{
    return gx::GXObjectPtr<gx::GXScene>(kvapp::PlayScreen::create().get());
}

// The end-of-game screen also leads back to the main screen.
gx::GXObjectPtr<gx::GXScene> makeMainScreenPointer() { return gx::GXObjectPtr<gx::GXScene>(makeMainScreen()); }

// The end-of-game screen opens the leaderboard it recorded the game in.
gx::GXObjectPtr<gx::GXScene> makeLeaderboardScreen(int mode, int players, bool worldwide)
{
    return gx::GXObjectPtr<gx::GXScene>(kvapp::LeaderboardScreen::create(mode, players, worldwide).get());
}

// The banner and the settings screen open the sign-in panels' account settings.
kvapp::AccountSettingsEntry::Cancel openAccountSettings(kvapp::AccountSettingsEntry::Done done)
{
    auto handle = kvapp::openAccountSettings(std::move(done));
    return [handle] { handle->cancel(); };
}

} // namespace

int main(int argc, char** argv)
{
    kvapp::AccountSettingsEntry::registerOpener(openAccountSettings);
    kvapp::GameScreen::setLeaveSceneFactory(makePlayScreen);
    kvapp::EndOfGameScreen::setPlaySceneFactory(makePlayScreen);
    kvapp::EndOfGameScreen::setMainSceneFactory(makeMainScreenPointer);
    kvapp::EndOfGameScreen::setLeaderboardSceneFactory(makeLeaderboardScreen);
    kvapp::installOnlineScreens();
    kvapp::SavedGamesManager::registerWrittenFiles();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string first = arguments.empty() ? std::string() : arguments.front();
    if (first == "--terminal")
        return kvapp::runTerminalGame({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
    if (first == "--window")
        return kvapp::runApplication({arguments.begin() + 1, arguments.end()}, makeMainScreen,
                                     CucumberSteps::automation(), kvapp::makeSignInFlow, kvapp::makeOnlineGamesManager,
                                     kvapp::MainScreen::picturesShownFirst);
    if (first == "--help" || !kvapp::canOpenVideoDevice()) {
        if (first != "--help")
            std::cerr << "kestrevale: no display here, so the game is played on the terminal\n";
        return kvapp::runTerminalGame(arguments, std::cout, std::cerr);
    }
    return kvapp::runApplication(arguments, makeMainScreen, CucumberSteps::automation(), kvapp::makeSignInFlow,
                                 kvapp::makeOnlineGamesManager, kvapp::MainScreen::picturesShownFirst);
}
