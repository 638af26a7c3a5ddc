/*
 * Shows the details of the running game in a panel that fades in over the scene and holds the
 * animation queue while it is open. The details view is created by class name while the bindings
 * are filled, then joined to its node once the layout has loaded, and the request for the details
 * goes out last. Without that view the panel still opens and shows a label instead. Closing fades
 * the panel out, and only then resumes the queue and tells the opener.
 */
#include "kvingame/panels/InGameInfoController.h"

#include "gxext/layout/GXBInterfaces.h"

#include "gx/GXDirector.h"
#include "gx/GXLog.h"
#include "gx/GXScene.h"

namespace kvapp {

// Must match the name under which the class is registered, or findByName yields nothing and the
// label is shown.
const char* const InGameInfoController::kGameDetailsClassName = "kvapp::GameDetailsController";

gx::GXObjectPtr<InGameInfoController> InGameInfoController::create(const InGamePanelHost& host,
                                                                   gx::GXObject* presenceManager)
{
    auto panel = gx::GXObjectPtr<InGameInfoController>::adopt(new InGameInfoController(host, presenceManager));
    panel->load("InGameInfoController");
    return panel;
}

InGameInfoController::~InGameInfoController()
{
    _gameDetails = nullptr;
    for (gx::GXNode* node : {_gameDetailsControllerRoot, _closePanelButton, _noDetailsLabel})
        if (node)
            node->release();
}

void InGameInfoController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("gameDetailsControllerRoot", &_gameDetailsControllerRoot);
    members->addMember("closePanelButton", &_closePanelButton);
    members->addMember("noDetailsLabel", &_noDetailsLabel);
    bindings.getSelectorResolver()->addSelector("_close", gxcontrol_selector(InGameInfoController::_close));
    // The embedded view needs these same bindings, so it has to be made here and not in _didLoad.
    _makeDetailsView(bindings);
}

void InGameInfoController::_makeDetailsView(gx::extension::GXBBindings& bindings)
{
    // The details view belongs to the online lobby, a later library: it is
    // found by its registered class name.
    const VRN::DynObjectClass* viewClass = VRN::DynObjectClass::findByName(kGameDetailsClassName);
    VRN::DynObject* made = viewClass ? viewClass->createInstance() : nullptr;
    auto* controller = dynamic_cast<gx::extension::NodeController*>(made);
    auto* view = dynamic_cast<GameDetailsView*>(made);
    // The object must be both a node controller, to be embedded, and a GameDetailsView, to receive
    // data. One that is not both is deleted here, as nothing owns it yet.
    if (!controller || !view) {
        delete made;
        // Static, so the message is logged once per run and not each time a panel is made.
        static bool logged = false;
        if (!logged)
            gx::GXLog("InGameInfoController - no %s: the game's details cannot be shown", kGameDetailsClassName);
        logged = true;
        return;
    }
    // From here the smart pointer owns the object, and it must no longer be deleted by hand.
    _gameDetails = gx::GXObjectPtr<gx::extension::NodeController>::adopt(controller);
    view->setPresenceManager(_presenceManager.get());
    _gameDetails->prepareEmbeddedLoading(bindings);
}

void InGameInfoController::_didLoad()
{
    NodeController::_didLoad();
    nameRoot("inGameInfoPanel");
    if (_gameDetails)
        _gameDetails->completeEmbeddedLoadingWithNode(_gameDetailsControllerRoot);
    if (_noDetailsLabel)
        _noDetailsLabel->setVisible(!_gameDetails);
    localizeButtonTitle(_closePanelButton, "InGamePanel_Close");
    _requestDetails();
}

void InGameInfoController::_requestDetails()
{
    // A host made without a screen has no request function; this counts as answered, with nothing
    // to show.
    if (!_host.requestGameDetails) {
        _answered = true;
        return;
    }
    // The handler holds a strong reference, so an answer that arrives after the panel was closed
    // still finds a living object.
    gx::GXObjectPtr<InGameInfoController> self(this);
    _host.requestGameDetails([self](std::shared_ptr<const async::GameDetails> details) {
        self->_answered = true;
        auto* view = dynamic_cast<GameDetailsView*>(self->_gameDetails.get());
        // An empty answer is valid and leaves the view as it was.
        if (details && view)
            view->setGameDetails(details);
    });
}

void InGameInfoController::show(CloseCallback onClose)
{
    gx::GXScene* scene = gx::GXDirector::sharedDirector()->getRunningScene();
    // _shown stays set until the fade-out has ended, so a call during the fade is ignored too, and
    // its callback is not stored.
    if (_shown || !getRootNode() || !scene)
        return;
    _shown = true;
    _pause.hold(_host.queue);
    _onClose = std::move(onClose);
    fadeInPanel(getRootNode(), scene, nullptr);
    _keys.open(getRootNode(), [this] { _close(); });
}

void InGameInfoController::_close(gx::GXObject*, unsigned int)
{
    // The button and the keys both end up here; _closing stops a second call from starting another
    // fade and reporting twice.
    if (_closing || !_shown)
        return;
    _closing = true;
    _keys.closed();
    // The opener may drop its reference inside onClose, so self keeps the panel alive until the
    // lambda is done.
    gx::GXObjectPtr<InGameInfoController> self(this);
    fadeOutPanel(getRootNode(), [self] {
        self->_pause.release();
        self->_shown = false;
        self->_closing = false;
        // The flags are reset and the callback is moved out before it is called, so onClose may
        // show the panel again without its new callback being overwritten.
        auto onClose = std::move(self->_onClose);
        self->_onClose = nullptr;
        if (onClose)
            onClose(self.get());
    });
}

} // namespace kvapp
