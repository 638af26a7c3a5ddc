/*
 * Builds the table row for a player in an online lobby. create() loads the layout, whose nodes
 * land in the members bound by _fillBindings, and onLayoutLoaded hides the selection frame and
 * buddy mark until they are needed. Each selection change moves the name between two labels, of
 * which one is shown at a time.
 */
#include "kvonline/arena/OnlineArenaScreen.h"

#include "mode/Pictures.h"

namespace kvapp {

using namespace online;

PlayerInLobbyCell* PlayerInLobbyCell::create()
{
    auto* cell = new PlayerInLobbyCell();
    cell->autorelease();
    cell->load("PlayerInLobbyCell", false);
    return cell;
}

PlayerInLobbyCell::~PlayerInLobbyCell()
{
    releaseAll({playerNameLabel, selectedPlayerNameLabel, selectionFrame, buddyStateIndicator});
}

void PlayerInLobbyCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("playerNameLabel", &playerNameLabel);
    members->addMember("selectedPlayerNameLabel", &selectedPlayerNameLabel);
    members->addMember("selectionFrame", &selectionFrame);
    members->addMember("buddyStateIndicator", &buddyStateIndicator);
}

void PlayerInLobbyCell::onLayoutLoaded(gx::GXNode*)
{
    showNode(selectionFrame, false);
    showNode(buddyStateIndicator, false);
}

gx::GXNode* PlayerInLobbyCell::getNode(const std::string& member) const
{
    // The names are those used for binding. A known name whose node was not bound gives nullptr,
    // just like an unknown one.
    const std::pair<const char*, gx::GXNode*> nodes[] = {{"playerNameLabel", playerNameLabel},
                                                         {"selectedPlayerNameLabel", selectedPlayerNameLabel},
                                                         {"selectionFrame", selectionFrame},
                                                         {"buddyStateIndicator", buddyStateIndicator}};
    for (const auto& [name, node] : nodes)
        if (member == name)
            return node;
    return nullptr;
}

void PlayerInLobbyCell::setPlayer(std::shared_ptr<VRN::GUIPlayer> player, gx::extension::GXTableView* table)
{
    _player = std::move(player);
    _table = table;
}

void PlayerInLobbyCell::setBuddy(bool buddy) { showNode(buddyStateIndicator, buddy); }

// The selected row shows its name in the frame's own label.
void PlayerInLobbyCell::onSelectionChanged(bool)
{
    // The state is read from the cell itself, so the argument has no influence on what is shown.
    const bool selected = isSelected();
    showNode(selectionFrame, selected);
    // The label that goes out of use is emptied as well as hidden, so _name stands in one label
    // only.
    setText(playerNameLabel, selected ? std::string() : _name);
    showNode(playerNameLabel, !selected);
    setText(selectedPlayerNameLabel, selected ? _name : std::string());
    showNode(selectedPlayerNameLabel, selected);
}

} // namespace kvapp
