#pragma once
// One seat of a game set-up screen: avatar, a button showing whether a
// person, a bot or nobody sits there, the player's name and an optional
// first-to-play button. The seat decides nothing: it reports to its
// delegate, which picks the next state and stores the choices.
//
// Contract:
// - create(profile) loads "SetupAvatarController"; setup attaches the root
//   to the host node the owner bound and shows the seat `Disabled`.
// - Clicking the avatar button or the disabled banner asks the delegate
//   for the next state and reports the state (even when unchanged).
// - An edit that ends empty in the `Human` state restores the stored name
//   and reports nothing; edits in other states change nothing.
// - getPlayerName is the name field's text: the human's name or the bot's.
// - selectFirstToPlay with animate flies the marker from where it rests
//   through the running scene, at the seat's on-screen scale, pulsing
//   once in 0.5 s, then rests it in this seat at scale 1.0; without
//   animate (or for a seat the running scene does not show) it rests there
//   at once.
#include "groundfloor/EditBoxController.h"
#include "groundfloor/NodeController.h"

#include "gxmanagers/AvatarManager.h"
#include "gxext/controls/GXEditBox.h"

#include <memory>
#include <string>

namespace gx {
class GXScene;
class GXSpriteFrame;
} // namespace gx

namespace kvapp {

class SetupAvatarController;

enum SeatState { Disabled = 0, Human = 1, Bot = 2 };

class SetupAvatarControllerDelegate {
public:
    virtual ~SetupAvatarControllerDelegate() = default;
    virtual void avatarControllerNameChanged(SetupAvatarController* controller, const std::string& name) = 0;
    virtual int avatarControllerNextState(SetupAvatarController* controller) = 0;
    virtual void avatarControllerStateChanged(SetupAvatarController* controller, int state) = 0;
    virtual void avatarControllerFirstToPlayClicked(SetupAvatarController* controller) = 0;
};

class SetupAvatarController : public gx::extension::NodeController, public gx::extension::GXEditBoxDelegate {
public:
    static gx::GXObjectPtr<SetupAvatarController> create(std::shared_ptr<gx::extension::AvatarProfile> profile);
    ~SetupAvatarController() override;

    // The owner's node that receives the seat (bound from the owner's layout).
    gx::GXNode** hostSlot() { return &_host; }
    void setup(SetupAvatarControllerDelegate* delegate, const std::string& playerName, bool withFirstToPlay);

    int getState() const { return _state; }
    void setState(int state);
    void setStateButtonEnabled(bool enabled);
    void setNameEditable(bool editable);
    std::string getPlayerName() const;
    void setDisplayedName(const std::string& name);
    const std::shared_ptr<gx::extension::AvatarProfile>& getAvatarProfile() const { return _profile; }
    void selectFirstToPlay(gx::GXNode* indicator, bool animate);
    void deselectFirstToPlay();
    bool playsFirst() const { return _playsFirst; }

    void editBoxDidEndEditing(gx::extension::GXEditBox* box) override;

protected:
    explicit SetupAvatarController(std::shared_ptr<gx::extension::AvatarProfile> profile);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _updateLook();
    void _updatePortrait();
    void _onAvatarClicked(gx::GXObject* sender, unsigned int event);
    void _onAvatarDown(gx::GXObject* sender, unsigned int event);
    void _onFirstToPlayClicked(gx::GXObject* sender, unsigned int event);
    void _flyIndicator(gx::GXNode* indicator, gx::GXScene* scene, const gx::GXPoint& target);
    std::string _colorName() const;
    gx::extension::GXEditBox* _editBox() const;

    gx::GXNode* _host = nullptr;
    std::shared_ptr<gx::extension::AvatarProfile> _profile;
    int _state = Disabled;
    bool _stateButtonEnabled = true;
    std::string _playerName;
    SetupAvatarControllerDelegate* _delegate = nullptr;
    gx::GXNode* avatarPortrait = nullptr;
    gx::GXNode* avatarButton = nullptr;
    gx::GXObjectPtr<gx::GXSpriteFrame> _disabledImage, _humanImage, _botImage;
    std::string _botName;
    gx::GXNode* disabledBanner = nullptr;
    gx::GXObjectPtr<gx::extension::EditBoxController> _nameField;
    bool _nameEditable = true;
    gx::GXObjectPtr<gx::GXSpriteFrame> _firstOffImage, _firstOnImage;
    gx::GXNode* firstToPlayButton = nullptr;
    gx::GXNode* firstToPlayIndicatorContainer = nullptr;
    bool _playsFirst = false;
    gx::extension::AvatarRequestHandle _portraitRequest;
};

} // namespace kvapp
