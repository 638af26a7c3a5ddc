/*
 * Builds the player entries shown in lists and keeps them in an ordered list that can be searched,
 * sorted, filtered and split between lists. Entries are shared pointers, so a filtered list refers
 * to the same players as its source, and a change to a player shows in both. addPlayer refuses
 * null, and the lookups, sort and filter rely on that when they dereference entries without a
 * test. Sorting and sorted insertion use the same comparison of display names without regard to
 * case, so a list that was sorted stays sorted when movePlayerTo inserts into it.
 */
#include "webservices/GUIPlayers.h"

#include "webservices/SSOPartner.h"

#include "VRN/StringUtils.h"

#include <algorithm>

namespace VRN {

namespace {

void copyOnlinePlayer(GUIPlayer& entry, const OnlinePlayerInfo& player)
{
    entry.id = player.id;
    entry.name = player.name;
    entry.karma = player.karma;
    entry.rankScore = player.rankScore;
    entry.rank = player.rank;
    entry.games = player.games;
    entry.language = player.language;
    // The partner fields are copied together or not at all: for a partner that SSOPartner does not
    // know, the entry keeps its defaults.
    if (!player.partnerId.empty() && SSOPartner::hasPartnerWithCode(player.partnerId)) {
        entry.partnerUserId = player.partnerUserId;
        entry.partnerDisplayName = player.partnerDisplayName;
        entry.partnerId = player.partnerId;
    }
}

// Tells whether the lists have at least one name in common, compared exactly and with case. An
// empty list on either side gives false.
bool sharesAName(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (const auto& name : a)
        if (std::find(b.begin(), b.end(), name) != b.end())
            return true;
    return false;
}

} // namespace

std::shared_ptr<GUIPlayer> GUIPlayer::fromIdAndName(int32_t id, const std::string& name)
{
    auto entry = std::make_shared<GUIPlayer>();
    entry->id = id;
    entry->name = name;
    // A player known only by id and name is taken as a computer player, which is always counted as
    // having the game.
    entry->computerPlayer = true;
    entry->hasTheGame = true;
    return entry;
}

std::shared_ptr<GUIPlayer> GUIPlayer::fromOnlinePlayer(const OnlinePlayerInfo& player)
{
    auto entry = std::make_shared<GUIPlayer>();
    copyOnlinePlayer(*entry, player);
    return entry;
}

std::shared_ptr<GUIPlayer> GUIPlayer::fromOnlinePlayerAndVariants(const OnlinePlayerInfo& player,
                                                                  const std::vector<std::string>& variants)
{
    // The plain conversion leaves computerPlayer and hasTheGame at their defaults; they are filled
    // in here, where the wanted variants are known.
    auto entry = fromOnlinePlayer(player);
    entry->computerPlayer = player.bot;
    entry->hasTheGame = sharesAName(player.rankingVariants, variants);
    return entry;
}

std::shared_ptr<GUIPlayer> GUIPlayer::fromAccount(int32_t id, const std::string& name,
                                                  const std::vector<std::string>& accountVariants,
                                                  const std::vector<std::string>& variants)
{
    auto entry = std::make_shared<GUIPlayer>();
    entry->id = id;
    entry->name = name;
    entry->hasTheGame = sharesAName(accountVariants, variants);
    return entry;
}

std::shared_ptr<GUIPlayers> GUIPlayers::create() { return std::make_shared<GUIPlayers>(); }

std::shared_ptr<GUIPlayers> GUIPlayers::create(const std::vector<OnlinePlayerInfo>& players)
{
    auto list = create();
    for (const auto& player : players)
        list->addPlayer(GUIPlayer::fromOnlinePlayer(player));
    return list;
}

std::shared_ptr<GUIPlayers> GUIPlayers::create(const std::vector<std::shared_ptr<OnlinePlayerInfo>>& players)
{
    auto list = create();
    for (const auto& player : players) {
        // Null elements are skipped, so the list can be shorter than the input. The others bring
        // over id and name alone, unlike the overload above, which copies the full player
        // information.
        if (!player)
            continue;
        auto entry = std::make_shared<GUIPlayer>();
        entry->id = player->id;
        entry->name = player->name;
        list->addPlayer(entry);
    }
    return list;
}

void GUIPlayers::addPlayer(Entry player)
{
    if (player)
        _players.push_back(std::move(player));
}

GUIPlayers::Entry GUIPlayers::findByPlayer(int32_t id) const
{
    int index = indexOfPlayer(id);
    // The index is tested before the cast, since -1 as a size_t would be a huge position.
    return index < 0 ? nullptr : _players[static_cast<std::size_t>(index)];
}

int GUIPlayers::indexOfPlayer(int32_t id) const
{
    for (std::size_t i = 0; i < _players.size(); ++i)
        if (_players[i]->id == id)
            return static_cast<int>(i);
    return -1;
}

void GUIPlayers::removePlayer(const Entry& player)
{
    // Compares pointers, not ids: another entry object for the same player stays in the list.
    _players.erase(std::remove(_players.begin(), _players.end(), player), _players.end());
}

void GUIPlayers::sort()
{
    std::sort(_players.begin(), _players.end(), [](const Entry& a, const Entry& b) {
        return StringUtils::compareIgnoreCase(a->getDisplayName(), b->getDisplayName()) < 0;
    });
}

std::shared_ptr<GUIPlayers> GUIPlayers::filter(const std::string& searchText, const std::set<int32_t>* buddyIds,
                                               const Entry& localPlayer)
{
    // With no criterion the list itself is returned, not a copy, so a change to the result changes
    // this list too. An empty but non-null buddy set does not count as no criterion.
    if (searchText.empty() && !buddyIds && !localPlayer)
        return shared_from_this();
    auto leading = create();
    auto rest = create();
    for (const auto& entry : _players) {
        if (!searchText.empty() && !StringUtils::containsIgnoreCase(entry->getDisplayName(), searchText))
            continue;
        // The local player is left out here because he is put at the front below, whether or not
        // he matches the search text; otherwise he would appear twice.
        if (localPlayer && entry->id == localPlayer->id)
            continue;
        // Both halves keep the source order. With players 1, 2, 3, buddy 3 and local player 2, the
        // result is 2, 3, 1.
        if (buddyIds && buddyIds->count(entry->id))
            leading->_players.push_back(entry);
        else
            rest->_players.push_back(entry);
    }
    if (localPlayer)
        leading->_players.insert(leading->_players.begin(), localPlayer);
    if (leading->_players.empty())
        return rest;
    leading->_players.insert(leading->_players.end(), rest->_players.begin(), rest->_players.end());
    return leading;
}

bool GUIPlayers::movePlayerTo(int32_t id, GUIPlayers& destination, bool keepSorted)
{
    int index = indexOfPlayer(id);
    if (index < 0)
        return false;
    // Holds the entry before the erase, which may drop the list's own reference to it. As the
    // erase comes before the search for a place, the destination may also be this same list.
    Entry entry = _players[static_cast<std::size_t>(index)];
    _players.erase(_players.begin() + index);
    auto& target = destination._players;
    if (!keepSorted) {
        target.push_back(entry);
        return true;
    }
    // Finds the first name that sorts after the moved one, so equal names keep the newcomer behind
    // them. Cid moved into Ann, bob, Dan lands before Dan; with no later name he goes to the end.
    // The destination must already be sorted.
    auto at = std::find_if(target.begin(), target.end(), [&](const Entry& other) {
        return StringUtils::compareIgnoreCase(other->getDisplayName(), entry->getDisplayName()) > 0;
    });
    target.insert(at, entry);
    return true;
}

} // namespace VRN
