/*
 * Shows one ranking row: rank, player name, score and an optional highlight. create loads the
 * layout that binds the nodes, after which setHighscore can fill the same cell repeatedly as a
 * table reuses it. Text goes through helpers that skip a node that is missing or is no label, and
 * the text getters then return empty strings.
 */
#include "kvoffline/LeaderboardCell.h"

#include "gx/GXLabelTTF.h"

#include <webservices/Leaderboard.h>

namespace kvapp {
namespace {

void setText(gx::GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

std::string textOfLabel(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label && label->getString() ? label->getString() : std::string();
}

} // namespace

LeaderboardCell* LeaderboardCell::create()
{
    auto* cell = new LeaderboardCell();
    cell->autorelease();
    cell->load("LeaderboardCell", false);
    return cell;
}

LeaderboardCell::~LeaderboardCell()
{
    // Gives back the reference held on each bound node; the null check covers nodes the layout did
    // not supply.
    for (gx::GXNode* node : {rankingLabel, avatarContainer, avatarPortrait, playerNameLabel, scoreLabel, highlight})
        if (node)
            node->release();
}

void LeaderboardCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("rankingLabel", &rankingLabel);
    members->addMember("avatarContainer", &avatarContainer);
    members->addMember("avatarPortrait", &avatarPortrait);
    members->addMember("playerNameLabel", &playerNameLabel);
    members->addMember("scoreLabel", &scoreLabel);
    members->addMember("highlight", &highlight);
}

void LeaderboardCell::setHighscore(int rank, const VRN::Highscore* entry, bool highlighted)
{
    // Only the pointer is kept and showScore reads through it, so the entry has to outlive its use
    // by this cell. A null entry still shows the rank but empties name and score.
    _entry = entry;
    setText(rankingLabel, std::to_string(rank));
    showScore();
    setText(playerNameLabel, entry ? entry->playerName : std::string());
    if (avatarContainer)
        avatarContainer->setVisible(false);
    if (highlight)
        highlight->setVisible(highlighted);
}

void LeaderboardCell::showScore() { setText(scoreLabel, _entry ? std::to_string(_entry->score) : std::string()); }

std::string LeaderboardCell::getRankText() const { return textOfLabel(rankingLabel); }
std::string LeaderboardCell::getPlayerNameText() const { return textOfLabel(playerNameLabel); }
std::string LeaderboardCell::getScoreText() const { return textOfLabel(scoreLabel); }
bool LeaderboardCell::isHighlighted() const { return highlight && highlight->isVisible(); }

} // namespace kvapp
