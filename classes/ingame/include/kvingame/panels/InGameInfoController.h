#pragma once
// The information panel of an online game over its game screen: the game's
// details (mode, clock, one banner per seat) in an embedded details view,
// with a close button, shown over the running scene while the game's
// animations wait.
//
// Contract:
// - create(host, presence manager) loads the layout "InGameInfoController".
//   The embedded view is the class registered under kGameDetailsClassName
//   (the online lobby's details view, a later library), which must be a
//   NodeController and a GameDetailsView; it gets the presence manager and
//   is loaded into the member "gameDetailsControllerRoot". Without one the
//   panel logs it once and shows "InGameInfo_NoDetails" in its place.
// - Once loaded, the panel asks the host for the game's details and hands a
//   non-empty answer to the view; an empty answer changes nothing. The panel
//   keeps itself alive until the answer has come.
// - show pauses the host's animation queue, adds the panel to the running
//   scene and fades it in over 0.2 s; "_close" fades out over 0.2 s,
//   removes the panel, resumes the queue and calls onClose once. A panel
//   destroyed while open still resumes the queue, once.
// - Its root is named "inGameInfoPanel" for the automation.
#include "kvingame/panels/InGamePanelHost.h"

#include "groundfloor/NodeController.h"

#include "groundfloor/PanelFocus.h"

#include <functional>
#include <memory>

namespace kvapp {

// What the information panel needs of its embedded details view.
class GameDetailsView {
public:
    virtual ~GameDetailsView() = default;
    // The online game's presence manager (retained by the view), or none.
    virtual void setPresenceManager(gx::GXObject* presenceManager) = 0;
    virtual void setGameDetails(const std::shared_ptr<const async::GameDetails>& details) = 0;
};

class InGameInfoController : public gx::extension::NodeController {
public:
    using CloseCallback = std::function<void(InGameInfoController*)>;

    static gx::GXObjectPtr<InGameInfoController> create(const InGamePanelHost& host, gx::GXObject* presenceManager);
    ~InGameInfoController() override;

    void show(CloseCallback onClose);
    void _close(gx::GXObject* sender = nullptr, unsigned int event = 0);
    bool isPresented() const { return _shown; }
    gx::extension::NodeController* getGameDetails() const { return _gameDetails.get(); }
    gx::GXObject* getPresenceManager() const { return _presenceManager.get(); }
    // True once the host has answered the details request.
    bool hasDetailsAnswer() const { return _answered; }

    static const char* const kGameDetailsClassName;

protected:
    InGameInfoController(const InGamePanelHost& host, gx::GXObject* presenceManager)
        : _host(host), _presenceManager(presenceManager)
    {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _makeDetailsView(gx::extension::GXBBindings& bindings);
    void _requestDetails();

    InGamePanelHost _host;
    CloseCallback _onClose;
    gx::GXObjectPtr<gx::GXObject> _presenceManager;
    gx::GXNode* _gameDetailsControllerRoot = nullptr;
    gx::GXNode* _closePanelButton = nullptr;
    gx::GXNode* _noDetailsLabel = nullptr;
    gx::GXObjectPtr<gx::extension::NodeController> _gameDetails;
    QueuePause _pause;
    gx::extension::PanelFocus _keys; // Escape closes it; the keyboard focus stays inside while shown
    bool _shown = false;
    bool _closing = false;
    bool _answered = false;
};

} // namespace kvapp
