/*
 * Fills one row of the list of games that can be resumed, from the status report the row holds.
 * Creating a cell and giving it another report both end in _refresh, which rewrites the
 * indicators, the player and the combo name, so a cell can be reused for another game. Turn
 * numbers and the combo come from a serialized summary inside the report, which may be empty or
 * unreadable. The portrait is delivered through a callback that first checks that the cell still
 * exists.
 */
#include "kvonline/lobby/ResumeOnlineGamesScreen.h"
#include "kvonline/mode/OnlineGamePreparation.h"

#include "mode/Pictures.h"

#include "kvingame/core/InGameController.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "gxmanagers/AvatarManager.h"

#include "kvdm/GameOptions.h"
#include "kvdm/RacePowerCombo.h"

#include "VRN/PlayerColor.h"

#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"

#include "gameEvent.pb.h"

#include <algorithm>

namespace kvapp {

using namespace online;

namespace {
// Default length by number of players: up to 3 give 10 turns, 4 give 9, and 5 or more give 8.
int turnsOfGame(int players) { return players <= 3 ? 10 : (players == 4 ? 9 : 8); }
} // namespace

std::string turnCounterText(const async::StatusReport& report)
{
    pb::AsyncSummaryData summary;
    // An empty summary is accepted and leaves the message at its defaults; bytes that do not parse
    // give an empty text instead of a wrong count.
    if (!report.summary.empty() && !summary.ParseFromString(report.summary))
        return std::string();
    auto options = optionsOfListedGame(report);
    if (!options)
        return std::string();
    const int players = options->nbrPlayers, maxTurns = options->maxNbrTurns;
    // As the game counts them: its own number of turns when it sets one, and turn 1 before the first summary.
    const int turns = maxTurns > 0 ? maxTurns : turnsOfGame(players);
    // An unset turn reads as 0 and is raised to 1. Four players with no set length and no summary
    // give "1/9"; a set length of 6 at turn 3 gives "3/6".
    const int turn = std::max(1, static_cast<int>(summary.current_turn()));
    return std::to_string(turn) + "/" + std::to_string(turns);
}

// The cell comes back autoreleased, so a caller that wants to keep it must retain it or hand it to
// an owner. A null row is allowed: the list screen creates such a cell to measure its size.
ResumableGameViewCell* ResumableGameViewCell::create(std::shared_ptr<const async::StatusReport> row)
{
    auto* cell = new ResumableGameViewCell();
    cell->autorelease();
    // Set before loading, because onLayoutLoaded refreshes the cell from it.
    cell->_row = std::move(row);
    cell->load("ResumableGameViewCell", false);
    return cell;
}

ResumableGameViewCell::~ResumableGameViewCell()
{
    // The same nodes as in _fillBindings; the two lists must stay in step.
    releaseAll({idlePanel, selectedPanel, myTurnIndicator, pendingIndicator, avatarPortrait, banner, playerNameLabel,
                activeComboNameLabel, gameInProgressIndicator, turnLabel, gameOverIndicator});
}

void ResumableGameViewCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    const std::pair<const char*, gx::GXNode**> nodes[] = {{"idlePanel", &idlePanel},
                                                          {"selectedPanel", &selectedPanel},
                                                          {"myTurnIndicator", &myTurnIndicator},
                                                          {"pendingIndicator", &pendingIndicator},
                                                          {"avatarPortrait", &avatarPortrait},
                                                          {"banner", &banner},
                                                          {"playerNameLabel", &playerNameLabel},
                                                          {"activeComboNameLabel", &activeComboNameLabel},
                                                          {"gameInProgressIndicator", &gameInProgressIndicator},
                                                          {"turnLabel", &turnLabel},
                                                          {"gameOverIndicator", &gameOverIndicator}};
    for (const auto& [name, member] : nodes)
        members->addMember(name, member);
}

// Looks a node up by its layout name, or gives null. The comparison is by text, since one side is
// a std::string.
gx::GXNode* ResumableGameViewCell::getNode(const std::string& member) const
{
    const std::pair<const char*, gx::GXNode*> nodes[] = {{"idlePanel", idlePanel},
                                                         {"selectedPanel", selectedPanel},
                                                         {"myTurnIndicator", myTurnIndicator},
                                                         {"pendingIndicator", pendingIndicator},
                                                         {"avatarPortrait", avatarPortrait},
                                                         {"banner", banner},
                                                         {"playerNameLabel", playerNameLabel},
                                                         {"activeComboNameLabel", activeComboNameLabel},
                                                         {"gameInProgressIndicator", gameInProgressIndicator},
                                                         {"turnLabel", turnLabel},
                                                         {"gameOverIndicator", gameOverIndicator}};
    for (const auto& [name, node] : nodes)
        if (member == name)
            return node;
    return nullptr;
}

void ResumableGameViewCell::onLayoutLoaded(gx::GXNode*) { _refresh(); }

void ResumableGameViewCell::setRow(std::shared_ptr<const async::StatusReport> row)
{
    _row = std::move(row);
    _refresh();
}

void ResumableGameViewCell::_refresh()
{
    // Puts the cell in its unselected look whatever it showed before; a selection has to be
    // applied after the refresh.
    showNode(idlePanel, true);
    showNode(selectedPanel, false);
    if (!_row)
        return;
    const bool invitation = _row->status == async::StatusReport::WaitingForInvitations;
    showNode(myTurnIndicator, !invitation && _row->isLocalPlayerToPlay());
    showNode(pendingIndicator, invitation);
    // A report without invitation details names nobody.
    const int active = _row->activePlayerIndex >= 0 ? _row->activePlayerIndex : _row->turnIndex;
    // An invitation shows who sent it, a game shows whose move it is. With no active player the
    // turn index stands in, and a seat of -1 makes _showPlayer empty the name.
    _showPlayer(invitation ? (_row->invitation ? _row->invitation->inviterIndex : -1) : active);
    pb::AsyncSummaryData summary;
    const bool read = !_row->summary.empty() && summary.ParseFromString(_row->summary);
    // Written in both cases, so that a reused cell does not keep the combo name of its former
    // game.
    setText(activeComboNameLabel,
            read && summary.has_current_combo_id()
                ? RacePowerComboLayer::getComboIdName(kvdm::RacePowerComboID(summary.current_combo_id()))
                : std::string());
    const bool inProgress = _row->status == async::StatusReport::InProgress;
    // Two statuses count as finished. A game that has not started shows neither indicator.
    const bool over = _row->status == async::StatusReport::Over || _row->status == async::StatusReport::Outcome;
    showNode(gameInProgressIndicator, inProgress);
    showNode(gameOverIndicator, over);
    if (inProgress)
        setText(turnLabel, turnCounterText(*_row));
}

void ResumableGameViewCell::_showPlayer(int seat)
{
    // The negative test comes first, because -1 turned into an unsigned size would be a huge
    // number. An empty seat in the list is treated like a seat out of range.
    if (seat < 0 || static_cast<std::size_t>(seat) >= _row->players.size() || !_row->players[seat]) {
        setText(playerNameLabel, "");
        return;
    }
    const auto& player = _row->players[static_cast<std::size_t>(seat)];
    const VRN::PlayerColor* colour = playerColorForSeat(seat);
    auto profile = gx::extension::AvatarProfile::create(player->id, colour, true, std::string());
    auto self = sharedSentinel();
    // The answer may come after the cell has gone, so the callback holds the sentinel and not the
    // cell. Without a cell or a frame the portrait stays as it is.
    profile->requestAvatar(
        [self](std::shared_ptr<const gx::extension::AvatarProfile>, gx::GXSpriteFrame* frame, const std::string&) {
            auto* cell = self ? dynamic_cast<ResumableGameViewCell*>(self->object) : nullptr;
            if (auto* sprite = cell && frame ? dynamic_cast<gx::GXSprite*>(cell->avatarPortrait) : nullptr)
                sprite->setDisplayFrame(frame);
        },
        "avatars-round-mask.png", true);
    setText(playerNameLabel, player->getName());
    // The spelling of the suffix is part of the frame name. A seat without a colour uses the green
    // banner, "avatar-bannerGreen-iddle.png".
    showFrame(banner, "avatar-banner" + (colour ? colour->getName() : std::string("Green")) + "-iddle.png");
}

void ResumableGameViewCell::onSelectionChanged(bool animated)
{
    const bool selected = isSelected();
    showNode(idlePanel, !selected);
    showNode(selectedPanel, selected);
    gx::GXNode* content = getContent();
    // The panels have already been swapped; what follows is just the pulse, meant for an animated
    // selection.
    if (!selected || !animated || !content)
        return;
    // Stops a pulse still running, so that two do not pull at the scale together. Both steps aim
    // at fixed scales, 1.1 and then 1, so a pulse that was cut short does not leave the cell
    // enlarged.
    content->stopAllActions();
    content->runAction(
        gx::GXSequence::createWithTwoActions(gx::GXScaleTo::create(0.05f, 1.1f), gx::GXScaleTo::create(0.05f, 1.0f)));
}

} // namespace kvapp
