#pragma once
// The online arena's game panels and their link to the arena:
// OnlineArenaPanelDelegate is what the arena offers its panels (switch to
// the other panel, the local player, the lobby game created, the open game
// created, preparing and updating the game to be played, a join answered);
// OnlineArenaPanel is the panels' base: the delegate, the "otherPanelTab"
// that asks for the other panel, and the shared password prompt.
//
// Contract:
// - The delegate is not owned; detach clears it, after which no panel
//   callback reaches the arena. The pointer is read under the panel's mutex
//   and the arena is called after the lock is let go.
// - The password prompt calls back with the typed password on OK only.
// - _installGameCreatedListener: the game-created listener of the panel
//   (each panel has its own), for a game the arena shows pending.
// - Main thread only (the mutex guards the pointer against completions).
#include "groundfloor/NodeController.h"

#include <webservices/GUIPlayers.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

namespace async {
class GameDetails;
}
namespace gx {
class GXSmartLayer;
}

namespace kvapp {

class OnlineArenaPanel;

class OnlineArenaPanelDelegate {
public:
    using Details = std::shared_ptr<const async::GameDetails>;

    virtual void switchPanel(OnlineArenaPanel*) {}
    virtual std::shared_ptr<VRN::GUIPlayer> getLocalPlayer() = 0;
    virtual void lobbyGameCreated(OnlineArenaPanel*, std::error_code, Details) {}
    virtual void openGameCreated(OnlineArenaPanel*, std::error_code, Details) {}
    virtual void prepareGame(Details) {}
    virtual void updatePreparedGame(Details) {}
    // The panel's join has its answer, whatever it was, and no join is under way any more.
    virtual void joinAnswered(OnlineArenaPanel*) {}

protected:
    ~OnlineArenaPanelDelegate() = default;
};

class OnlineArenaPanel : public gx::extension::NodeController {
public:
    using PasswordCallback = std::function<void(const std::string&)>;

    void setDelegate(OnlineArenaPanelDelegate* delegate);
    virtual void detach();
    OnlineArenaPanelDelegate* getDelegate();
    // Makes the online games manager tell this panel's arena when the lobby game starts (until detach).
    virtual void _installGameCreatedListener() {}

protected:
    OnlineArenaPanel() = default;
    ~OnlineArenaPanel() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    virtual void _onDelegateChanged() {}
    void _showPasswordMessageBox(const std::string& title, const std::string& message, const std::string& okTitle,
                                 const std::string& cancelTitle, PasswordCallback callback,
                                 const std::string& initialPassword);

    std::mutex _delegateMutex;
    OnlineArenaPanelDelegate* _delegate = nullptr;
    gx::GXNode* otherPanelTab = nullptr;
};

} // namespace kvapp
