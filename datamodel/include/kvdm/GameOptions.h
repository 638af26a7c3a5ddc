#pragma once
// The set-up of one game and, for games on one device, its seated players.
#include "kvdm/RulesVersion.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pb {
class GameOptions;
class SingleDeviceGameOptions;
} // namespace pb

namespace VRN {
class DynObjectClass;
class PlayerColor;
class RandomGenerator;
} // namespace VRN

namespace kvdm {

class SingleDeviceGameOptions {
public:
    struct PlayerAttributes {
        std::unique_ptr<int32_t> botType; // null for a human
        std::string name;
        const VRN::PlayerColor* color = nullptr;

        void setBotType(int32_t type) { botType = std::make_unique<int32_t>(type); }
        void setName(const std::string& n) { name = n; }
    };
    using PlayerList = std::vector<std::shared_ptr<PlayerAttributes>>;
    using RandomGeneratorFactory = std::function<std::unique_ptr<VRN::RandomGenerator>()>;

    explicit SingleDeviceGameOptions(const PlayerList& players);
    explicit SingleDeviceGameOptions(const pb::SingleDeviceGameOptions& message);

    void toMessage(pb::SingleDeviceGameOptions& message) const;
    std::unique_ptr<VRN::RandomGenerator> makeRandomGenerator() const;

    PlayerList playerAttributes;
    int32_t firstPlayerIndex = 0;
    std::vector<std::string> racePreset;
    std::vector<std::string> powerPreset;
    bool exactRacePile = false;
    bool exactPowerPile = false;
    RandomGeneratorFactory randomGeneratorFactory;
    bool useStandardBoard = true;
};

class GameOptions {
public:
    GameOptions(const std::string& gameFamilyId, const RulesVersion* rulesVersion);
    GameOptions(const GameOptions&) = delete;
    GameOptions& operator=(const GameOptions&) = delete;
    ~GameOptions();

    static std::shared_ptr<GameOptions> create(const std::string& gameFamilyId);
    // Bytes that do not parse as options are refused with std::system_error
    // carrying the "Game data is corrupted" code; options naming an expansion
    // this program does not have, with VRN::Exception "Could find expansion %s
    // when resuming game" (not a std::exception: readers of options from
    // outside catch it themselves).
    static std::shared_ptr<GameOptions> createFromSerialized(const std::vector<uint8_t>& bytes);
    static std::shared_ptr<GameOptions> createFromMessage(const pb::GameOptions& message);

    void load(const pb::GameOptions& message);
    void toMessage(pb::GameOptions& message) const;
    std::vector<uint8_t> serialize() const;

    void setMatchId(const std::string& id) { matchId = id; }
    void setMaxNbrTurns(int32_t n) { maxNbrTurns = n; }
    void setSingleDeviceOptions(std::unique_ptr<SingleDeviceGameOptions> options);
    void addOptionalComponentPack(const VRN::DynObjectClass* pack) { optionalComponentPacks.push_back(pack); }

    std::string parsePlayerName(int playerIndex, const std::string& name);
    std::optional<int32_t> getPickIndex() const;
    void forEachComponentPosition(const std::function<void(const VRN::DynObjectClass*, unsigned)>& f) const;

    const RulesVersion& rules() const { return *rulesVersion; }
    SingleDeviceGameOptions* singleDevice() const { return singleDeviceOptions.get(); }

    static std::string freshMatchId();

    std::string gameFamilyId;
    std::vector<const VRN::DynObjectClass*> optionalComponentPacks;
    bool automaticDefeatedRedeploy = true;
    std::unique_ptr<SingleDeviceGameOptions> singleDeviceOptions;
    std::unique_ptr<RulesVersion> rulesVersion;
    int32_t nbrPlayers = 0;
    int32_t seed = 0;
    int32_t firstPlayer = 0;
    int32_t playMode = 0;
    std::string matchId;
    int32_t maxNbrTurns = 0;
    std::map<const VRN::DynObjectClass*, unsigned> componentPositions;
    int32_t pickIndex = -1;
};

} // namespace kvdm
