/*
 * Asks whether to submit a highscore and lets the player correct the name that goes with it. setup
 * fills in the player's name and builds the question around the score. _didLoad hooks the edit box
 * up to report back here, and each non-empty edit then replaces _playerName.
 */
#include "kvingame/endofgame/HighscoreMessageBoxController.h"

#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Player.h"

#include "gx/GXStringPool.h"

#include <VRN/StringUtils.h>
#include "vrnlocal/LocalPeerName.h"

namespace kvapp {

namespace {
const char* const kLayout = "HighscoreMessageBoxController";

std::string highscoreText(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key); }
} // namespace

gx::GXObjectPtr<HighscoreMessageBoxController> HighscoreMessageBoxController::create()
{
    return gx::GXObjectPtr<HighscoreMessageBoxController>::adopt(new HighscoreMessageBoxController());
}

HighscoreMessageBoxController::~HighscoreMessageBoxController()
{
    // The box was given a raw pointer to this object as its delegate, so it is detached first; a
    // later event would otherwise reach a destroyed object.
    if (auto* box = getEditBox())
        box->setDelegate(nullptr);
}

gx::extension::GXEditBox* HighscoreMessageBoxController::getEditBox() const
{
    return _editBoxController ? _editBoxController->getEditBox() : nullptr;
}

void HighscoreMessageBoxController::setup(const kvdm::PlayerOutcome& result)
{
    load(kLayout, false);
    // An outcome without a player starts from an empty name, and a field that is cleared then goes
    // back to that.
    _playerName = result.player ? result.player->name() : std::string();
    if (auto* box = getEditBox())
        box->setText(_playerName.c_str());
    _prepare(highscoreText("SubmitHighscoreMessageBox_Title"),
             VRN::StringUtils::format(highscoreText("SubmitHighscoreMessageBox_MessageFormat").c_str(), result.score),
             highscoreText("MessageBox_Yes"), highscoreText("MessageBox_No"));
}

void HighscoreMessageBoxController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    MessageBoxController::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("playerNameEditBox", &_playerNameEditBox);
    members->addMember("playerNameEditBackground", &_playerNameEditBackground);
    members->addMember("playerNameEditLabel", &_playerNameEditLabel);
}

void HighscoreMessageBoxController::_didLoad()
{
    MessageBoxController::_didLoad();
    // On a repeated load the former box still points here, so it is detached before its controller
    // is replaced.
    if (auto* old = getEditBox())
        old->setDelegate(nullptr);
    _editBoxController =
        gx::GXObjectPtr<gx::extension::EditBoxController>::adopt(new gx::extension::EditBoxController());
    // The three nodes are the members named in _fillBindings, which must be filled by now.
    _editBoxController->setNodes(_playerNameEditBox, _playerNameEditBackground, _playerNameEditLabel);
    if (auto* box = getEditBox()) {
        box->setDelegate(this);
        // The bound every player's name keeps.
        box->setMaxLength(int(VRN::kMaxPeerNameCharacters));
    }
}

void HighscoreMessageBoxController::editBoxDidEndEditing(gx::extension::GXEditBox* editBox)
{
    const std::string typed = editBox->getText();
    // The name cannot be emptied: the field takes the previous one back.
    if (typed.empty())
        editBox->setText(_playerName.c_str());
    else
        _playerName = typed;
}

} // namespace kvapp
