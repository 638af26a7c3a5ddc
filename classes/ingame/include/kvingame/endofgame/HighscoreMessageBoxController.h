#pragma once
// The question the end-of-game screen asks a local winner who reaches the
// leaderboard: record the score, and under which name. A two-button message
// box (layout "HighscoreMessageBoxController") with a name field.
//
// Contract:
// - setup loads the layout, fills the field and getPlayerName with the
//   player's name, and prepares the box: title "SubmitHighscoreMessageBox_Title",
//   message "SubmitHighscoreMessageBox_MessageFormat" with the score, "Yes"
//   on the right (choice 0) and "No" on the left.
// - A name takes effect when editing ends: an emptied field gets the
//   previous name back; any other text becomes the name. Text typed but not
//   confirmed is not taken.
// - Main thread only.
#include "groundfloor/EditBoxController.h"
#include "groundfloor/MessageBoxController.h"

#include "gxext/controls/GXEditBox.h"

#include <string>

namespace kvdm {
struct PlayerOutcome;
}

namespace kvapp {

class HighscoreMessageBoxController : public gx::extension::MessageBoxController,
                                      public gx::extension::GXEditBoxDelegate {
public:
    static gx::GXObjectPtr<HighscoreMessageBoxController> create();
    ~HighscoreMessageBoxController() override;

    void setup(const kvdm::PlayerOutcome& result);
    const std::string& getPlayerName() const { return _playerName; }
    // Null until the layout is loaded.
    gx::extension::GXEditBox* getEditBox() const;

    void editBoxDidEndEditing(gx::extension::GXEditBox* editBox) override;

protected:
    HighscoreMessageBoxController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    gx::GXNode* _playerNameEditBox = nullptr;
    gx::GXNode* _playerNameEditBackground = nullptr;
    gx::GXNode* _playerNameEditLabel = nullptr;
    gx::GXObjectPtr<gx::extension::EditBoxController> _editBoxController;
    std::string _playerName;
};

} // namespace kvapp
