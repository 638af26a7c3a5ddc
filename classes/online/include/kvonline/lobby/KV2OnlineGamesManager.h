#pragma once
// The game's online games manager (installed at launch, see
// OnlineScreens.h): it resumes an online game by asking the server for the
// game's full state, building the rules-side game over the online engine
// and, when the resume was asked from a game or a prompt, opening the game
// screen once the game has an active player; it tells single-session games
// apart and leads from pushed events to the resume screen.
//
// Contract:
// - The state answer is handled wholly on the main thread (it arrives on
//   the online client's thread with copies, and does nothing once this
//   manager is no longer the installed one). The engine is made and loaded
//   on the client's thread, as the engine requires.
// - A failed answer, one without a report, state or options bytes that do
//   not parse, or seats that do not fit the game give the cannot-resume box
//   (its closing reports the error to onCompletion) and clear
//   resumingFromGame, so that a later resume opens exactly one screen.
// - resumeGame (this class's) and resumeSingleSessionGame open the game
//   screen themselves: over the running scene when showOverRunningScene,
//   else in its place without transition, after one queued event per frame
//   until the game has an active player. The parent's resumeGame (as the
//   resume screen calls it) only prepares getCurrentGame() and completes.
// - The resume-screen switch and its box act only while a resume, arena or
//   buddies screen runs. The box's OK opens the resume screen from whatever
//   scene runs when the choice arrives: in place of a resume screen, else
//   through a page turn. Every switch waits while another is under way (a
//   scene not shown yet, or a running transition).
// - Main thread only.
#include "onlineui/games/OnlineGamesManager.h"

#include "gx/GXScene.h"

#include <functional>
#include <memory>

namespace kvdm {
class Game;
class GameOptions;
} // namespace kvdm

namespace kvapp {

class KV2OnlineGamesManager : public gx::extension::OnlineGamesManager {
public:
    static gx::GXObjectPtr<KV2OnlineGamesManager> create();
    ~KV2OnlineGamesManager() override;

    bool isSingleSessionGame(const async::StatusReport& report) override;
    void resumeGame(std::int64_t gameId, std::shared_ptr<gx::extension::UISession> session, bool showOverRunningScene,
                    ErrorCallback onCompletion, std::function<void()> onDone) override;
    void resumeSingleSessionGame(std::int64_t gameId, std::shared_ptr<gx::extension::UISession> session) override;

    const std::shared_ptr<kvdm::Game>& getCurrentGame() const { return currentGame; }
    bool isResumingFromGame() const { return resumingFromGame; }
    // The readiness check of a resume that opens the game screen itself.
    void checkReadiness(float dt = 0);

    // The class names of the screens the resume-screen switch acts on.
    static bool isOnlineLobbyScreen(const gx::GXScene* scene);

protected:
    KV2OnlineGamesManager() = default;

    void _resumeGame(std::int64_t gameId, std::shared_ptr<gx::extension::UISession> session, bool showOverRunningScene,
                     ErrorCallback onCompletion, std::function<void()> onDone) override;
    void _showResumeOnlineGamesScreen(std::int64_t gameId, bool ask, bool unused, bool yourTurn) override;

private:
    struct Resume;
    void _onStateAnswer(const std::shared_ptr<Resume>& resume);
    void _failResume(const std::error_code& error, const ErrorCallback& onCompletion);
    void _onGamePrepared(const std::shared_ptr<Resume>& resume, const std::shared_ptr<kvdm::Game>& game,
                         const std::error_code& error);
    void _openGameScreen(const std::shared_ptr<Resume>& resume);
    void _openResumeScreen(std::int64_t gameId, bool asked);

    std::shared_ptr<kvdm::Game> currentGame;
    std::function<void()> pendingScreenSwitch;
    bool resumingFromGame = false;
};

// Fills the analytics match record of a resumed game (launch method resume,
// the names of the options' expansion packs).
void fillResumedMatchRecord(const async::StatusReport& report, const kvdm::GameOptions& options);

} // namespace kvapp
