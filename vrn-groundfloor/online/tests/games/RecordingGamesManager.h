#pragma once
// The game-side manager as the tests see it: single-session games are the
// synchronous ones; resumes and resume-screen requests are recorded
// instead of opening screens.
#include "onlineui/games/OnlineGamesManager.h"
#include "onlineui/session/UISession.h"

#include <vector>

namespace onlinetest {

class RecordingGamesManager : public gx::extension::OnlineGamesManager {
public:
    struct ScreenRequest {
        std::int64_t gameId;
        bool ask;
        bool yourTurn;
    };

    static gx::GXObjectPtr<RecordingGamesManager> make()
    {
        return gx::GXObjectPtr<RecordingGamesManager>::adopt(new RecordingGamesManager());
    }

    bool isSingleSessionGame(const async::StatusReport& report) override
    {
        return report.configuration && report.configuration->gameMode == async::AsyncGameConfig::RealTime;
    }
    // The game side's resume: recorded (the base's is run when asked).
    void resumeGame(std::int64_t gameId, std::shared_ptr<gx::extension::UISession> session, bool showOver,
                    ErrorCallback onCompletion, std::function<void()> onDone) override
    {
        resumes.push_back(gameId);
        if (runBaseResume)
            OnlineGamesManager::resumeGame(gameId, std::move(session), showOver, std::move(onCompletion),
                                           std::move(onDone));
    }
    void _resumeGame(std::int64_t gameId, std::shared_ptr<gx::extension::UISession>, bool, ErrorCallback onCompletion,
                     std::function<void()>) override
    {
        gameSideResumes.push_back(gameId);
        if (onCompletion)
            onCompletion(std::error_code());
    }
    void _showResumeOnlineGamesScreen(std::int64_t gameId, bool ask, bool, bool yourTurn) override
    {
        screens.push_back({gameId, ask, yourTurn});
    }

    // Invitations the server told of, recorded before the panel is asked for.
    void _showOnlineGameInvitationController(int inviterSeatIndex,
                                             std::shared_ptr<const async::GameDetails> game) override
    {
        invitations.push_back(game ? game->gameId : 0);
        OnlineGamesManager::_showOnlineGameInvitationController(inviterSeatIndex, std::move(game));
    }

    using OnlineGamesManager::_showCannotResumeMessage;
    using OnlineGamesManager::_showYourTurnPrompt;

    bool runBaseResume = false;
    std::vector<std::int64_t> resumes;
    std::vector<std::int64_t> gameSideResumes;
    std::vector<ScreenRequest> screens;
    std::vector<std::int64_t> invitations;

private:
    RecordingGamesManager() = default;
};

} // namespace onlinetest
