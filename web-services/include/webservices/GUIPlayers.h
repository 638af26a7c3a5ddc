#pragma once
// Players as the online lobby screens list them: GUIPlayer, the display
// record of one player (from an online player or an account found by
// search), and GUIPlayers, a shared ordered list with lookup by id,
// filtering by search text (local player and buddies first), moving
// between lists and sorting by name.
//
// Contract:
// - Entries are shared: one GUIPlayer may sit in several lists; removal is
//   by object identity, lookups by id return the first match.
// - The online client's players reach this layer as OnlinePlayerInfo (the
//   online layer copies what the screens need into it).
// - Partner texts are copied only for a partner whose code is that of a
//   registered single sign-on partner.
// - Main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VRN {

// What the lists take from an online player.
struct OnlinePlayerInfo {
    int32_t id = 0;
    std::string name;
    int32_t karma = 0;
    double rankScore = 0;
    int32_t rank = 0;
    int32_t games = 0;
    int32_t language = 0;
    bool bot = false;
    // Variant names under which the player has a ranking.
    std::vector<std::string> rankingVariants;
    std::string partnerId;
    std::string partnerUserId;
    std::string partnerDisplayName;
};

class GUIPlayer {
public:
    static std::shared_ptr<GUIPlayer> fromIdAndName(int32_t id, const std::string& name);
    static std::shared_ptr<GUIPlayer> fromOnlinePlayer(const OnlinePlayerInfo& player);
    static std::shared_ptr<GUIPlayer> fromOnlinePlayerAndVariants(const OnlinePlayerInfo& player,
                                                                  const std::vector<std::string>& variants);
    static std::shared_ptr<GUIPlayer> fromAccount(int32_t id, const std::string& name,
                                                  const std::vector<std::string>& accountVariants,
                                                  const std::vector<std::string>& variants);

    const std::string& getDisplayName() const { return name; }

    int32_t id = 0;
    std::string name;
    int32_t karma = 0;
    double rankScore = 0;
    int32_t rank = 0;
    int32_t games = 0;
    int32_t language = 0;
    bool computerPlayer = false;
    bool hasTheGame = false;
    std::string partnerUserId;
    std::string partnerDisplayName;
    std::string partnerId;
};

class GUIPlayers : public std::enable_shared_from_this<GUIPlayers> {
public:
    using Entry = std::shared_ptr<GUIPlayer>;

    static std::shared_ptr<GUIPlayers> create();
    static std::shared_ptr<GUIPlayers> create(const std::vector<OnlinePlayerInfo>& players);
    static std::shared_ptr<GUIPlayers> create(const std::vector<std::shared_ptr<OnlinePlayerInfo>>& players);

    void addPlayer(Entry player);
    Entry findByPlayer(int32_t id) const;
    int indexOfPlayer(int32_t id) const;
    void removePlayer(const Entry& player);
    void clear() { _players.clear(); }
    // By display name, ignoring ASCII case.
    void sort();
    // The local player first, then matching buddies, then the other
    // matching entries; this very list when there is nothing to filter.
    std::shared_ptr<GUIPlayers> filter(const std::string& searchText, const std::set<int32_t>* buddyIds,
                                       const Entry& localPlayer);
    bool movePlayerTo(int32_t id, GUIPlayers& destination, bool keepSorted);

    const std::vector<Entry>& getPlayers() const { return _players; }
    std::size_t size() const { return _players.size(); }

private:
    std::vector<Entry> _players;
};

} // namespace VRN
