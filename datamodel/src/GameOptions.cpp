/*
 * Holds the settings of one match and carries them between objects in memory, protobuf messages
 * and raw bytes. Loading builds a default object first and lets load overwrite its fields, while
 * serialize goes the other way through toMessage. Both directions hand the per-player data to
 * SingleDeviceGameOptions, so a field added to one side needs its counterpart on the other. A
 * typed player name can also carry component positions and a pick index, which parsePlayerName
 * stores here for GameState to read when it arranges the piles.
 */
#include "kvdm/GameOptions.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/ErrorCodes.h"

#include "Util.h"

#include <VRN/PlayerColor.h>
#include <VRN/RandomGenerator.h>
#include <VRN/StringUtils.h>
#include <VRN/VRNObject.h>

#include <chrono>
#include <random>
#include <system_error>

#include "gameObjects.pb.h"

namespace kvdm {

// ---------------------------------------------------------------- SingleDeviceGameOptions

SingleDeviceGameOptions::SingleDeviceGameOptions(const PlayerList& players) : playerAttributes(players) {}

// Rebuilds one PlayerAttributes per entry, in message order. An entry without a bot descriptor
// leaves botType untouched, which keeps a human player distinct from a bot of type 0.
SingleDeviceGameOptions::SingleDeviceGameOptions(const pb::SingleDeviceGameOptions& message)
{
    for (const auto& entry : message.player_attributes()) {
        auto attributes = std::make_shared<PlayerAttributes>();
        attributes->name = entry.name();
        if (entry.has_bot_descriptor()) {
            switch (entry.bot_descriptor().personality()) {
            case pb::BotDescriptor::SIMPLE_BOT:
                attributes->setBotType(1);
                break;
            case pb::BotDescriptor::KV1_BOT:
                attributes->setBotType(2);
                break;
            default:
                attributes->setBotType(0);
                break;
            }
        }
        // An index that is negative or that getColorAt answers with null falls back to the default
        // color. The sign test comes before the cast, since -1 would otherwise turn into a huge
        // unsigned index.
        if (VRN::PlayerColors* colors = VRN::PlayerColors::getInstance()) {
            const VRN::PlayerColor* color =
                entry.player_color() >= 0 ? colors->getColorAt(static_cast<unsigned>(entry.player_color())) : nullptr;
            attributes->color = color ? color : colors->getDefaultColor();
        }
        playerAttributes.push_back(std::move(attributes));
    }
}

// Entries are appended to whatever the message already holds, so pass a fresh message, as
// serialize does, or the players appear twice. Empty names, null colors and unset bot types stay
// absent instead of being written as defaults.
void SingleDeviceGameOptions::toMessage(pb::SingleDeviceGameOptions& message) const
{
    for (const auto& player : playerAttributes) {
        auto* entry = message.add_player_attributes();
        if (!player->name.empty())
            entry->set_name(player->name);
        if (player->color)
            entry->set_player_color(player->color->getIndex());
        if (player->botType) {
            auto* bot = entry->mutable_bot_descriptor();
            // These numbers mirror the constructor's mapping: 0 is DEFAULT_BOT, 1 is SIMPLE_BOT
            // and 2 is KV1_BOT. Change both switches together, or a saved bot comes back with
            // another personality.
            switch (*player->botType) {
            case 0:
                bot->set_personality(pb::BotDescriptor::DEFAULT_BOT);
                break;
            case 1:
                bot->set_personality(pb::BotDescriptor::SIMPLE_BOT);
                break;
            case 2:
                bot->set_personality(pb::BotDescriptor::KV1_BOT);
                break;
            default:
                break;
            }
        }
    }
}

// Gives null when no factory is set, so the caller has to be ready to supply its own generator.
std::unique_ptr<VRN::RandomGenerator> SingleDeviceGameOptions::makeRandomGenerator() const
{
    return randomGeneratorFactory ? randomGeneratorFactory() : nullptr;
}

// ---------------------------------------------------------------- GameOptions

GameOptions::GameOptions(const std::string& family, const RulesVersion* rules)
    : gameFamilyId(family), rulesVersion(std::make_unique<RulesVersion>(rules ? *rules : RulesVersion::current())),
      matchId(freshMatchId())
{}

GameOptions::~GameOptions() = default;

// Packs a random 32-bit number into the upper half and the clock's seconds into the lower half,
// then prints the result in decimal. With random 2 and seconds 5 the id is 2 * 4294967296 + 5, or
// 8589934597.
std::string GameOptions::freshMatchId()
{
    auto ticks =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    uint64_t seconds = static_cast<uint64_t>(ticks);
    std::random_device device;
    uint64_t random = static_cast<uint32_t>(device());
    uint64_t id = (random << 32) | (seconds & 0xFFFFFFFFull) | (seconds & 0xFFFFFFFF00000000ull);
    return std::to_string(id);
}

std::shared_ptr<GameOptions> GameOptions::create(const std::string& family)
{
    return std::make_shared<GameOptions>(family, nullptr);
}

std::shared_ptr<GameOptions> GameOptions::createFromSerialized(const std::vector<uint8_t>& bytes)
{
    pb::GameOptions message;
    // Bytes that do not parse end in an exception here, before any options object exists, so a
    // caller never sees a half-loaded one.
    if (!message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        throw std::system_error(make_error_code(kGameDataCorrupted), "game options do not parse");
    auto options = std::make_shared<GameOptions>(kvdm::gameFamilyId(), nullptr);
    options->load(message);
    return options;
}

std::shared_ptr<GameOptions> GameOptions::createFromMessage(const pb::GameOptions& message)
{
    auto options = std::make_shared<GameOptions>(kvdm::gameFamilyId(), nullptr);
    options->load(message);
    return options;
}

// Expects a newly built object: packs are appended to optionalComponentPacks, and several fields
// are assigned only if the message has them, so the constructor's values serve as defaults for the
// rest.
void GameOptions::load(const pb::GameOptions& message)
{
    KVDataModelLib::getInstance();
    gameFamilyId = message.game_family_id();
    if (message.has_single_device_game_options())
        singleDeviceOptions = std::make_unique<SingleDeviceGameOptions>(message.single_device_game_options());
    automaticDefeatedRedeploy = message.automatic_defeated_redeploy();
    maxNbrTurns = message.max_nbr_turns();
    if (message.has_rules_version())
        rulesVersion = RulesVersion::fromPb(message.rules_version());
    nbrPlayers = message.nbr_players();
    if (message.has_seed())
        seed = message.seed();
    firstPlayer = message.first_player();
    if (message.has_play_mode())
        playMode = message.play_mode();
    // A message without an id gets a new one on each load, so loading the same bytes twice then
    // yields two different match ids.
    matchId = message.has_match_id() ? message.match_id() : freshMatchId();

    for (const std::string& name : message.optional_component_pack_ids()) {
        const VRN::DynObjectClass* pack = VRN::DynObjectClass::findByName(name);
        // A pack saved under the Thistlebay name still loads when only the Quillspire class is
        // registered; the given name is tried first.
        if (!pack && name == "kvdm::ThistlebayComponentPack")
            pack = VRN::DynObjectClass::findByName("kvdm::QuillspireComponentPack");
        if (!pack)
            // The name came from outside: the message may reach the screen.
            detail::raise(detail::format("Could find expansion %s when resuming game",
                                         VRN::StringUtils::validUtf8(name).c_str()));
        optionalComponentPacks.push_back(pack);
    }
}

void GameOptions::toMessage(pb::GameOptions& message) const
{
    message.set_game_family_id(gameFamilyId);
    // Cleared because the loop appends; filling the same message twice would otherwise list each
    // pack twice.
    message.clear_optional_component_pack_ids();
    for (const VRN::DynObjectClass* pack : optionalComponentPacks)
        message.add_optional_component_pack_ids(pack->name());
    if (singleDeviceOptions)
        singleDeviceOptions->toMessage(*message.mutable_single_device_game_options());
    message.set_automatic_defeated_redeploy(automaticDefeatedRedeploy);
    // Zero or less means no explicit limit. It is left unset here, and GameState::maxNbrTurns
    // replaces such a value with one based on the player count.
    if (maxNbrTurns > 0)
        message.set_max_nbr_turns(maxNbrTurns);
    rulesVersion->toPb(*message.mutable_rules_version());
    message.set_nbr_players(nbrPlayers);
    message.set_seed(seed);
    message.set_first_player(firstPlayer);
    message.set_play_mode(playMode);
    message.set_match_id(matchId);
}

std::vector<uint8_t> GameOptions::serialize() const
{
    pb::GameOptions message;
    toMessage(message);
    std::string bytes = message.SerializeAsString();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void GameOptions::setSingleDeviceOptions(std::unique_ptr<SingleDeviceGameOptions> options)
{
    singleDeviceOptions = std::move(options);
}

// Splits the text at semicolons and each piece at a dash. For index 0, "Amazon-3;Pick-2" stores
// position 3 for Amazon, sets pickIndex to 2 and returns "Player 1". Text with no two-part piece
// is returned trimmed, and blank text returns an empty string.
std::string GameOptions::parsePlayerName(int playerIndex, const std::string& name)
{
    std::string trimmed = VRN::StringUtils::trim(name);
    if (trimmed.empty())
        return std::string();
    std::vector<std::pair<std::string, int>> presets;
    bool found = false;
    for (const std::string& piece : VRN::StringUtils::split(trimmed, ";")) {
        auto parts = VRN::StringUtils::split(piece, "-");
        if (parts.size() != 2)
            continue;
        found = true;
        int value = VRN::StringUtils::toInt(parts[1]);
        if (parts[0] == "Pick")
            pickIndex = value;
        else
            presets.emplace_back(parts[0], value);
    }
    if (!found)
        return trimmed;
    KVDataModelLib::getInstance();
    for (const auto& preset : presets) {
        // Positions are unsigned; a negative one names no place in a pile.
        if (preset.second < 0)
            continue;
        // The short name is tried as written, then with "Race" and then with "Power" appended, so
        // Amazon can find kvdm::AmazonRace. A name that matches no class is dropped, and a
        // repeated one keeps its last position.
        const VRN::DynObjectClass* cls = VRN::DynObjectClass::findByName("kvdm::" + preset.first);
        if (!cls)
            cls = VRN::DynObjectClass::findByName("kvdm::" + preset.first + "Race");
        if (!cls)
            cls = VRN::DynObjectClass::findByName("kvdm::" + preset.first + "Power");
        if (cls)
            componentPositions[cls] = static_cast<unsigned>(preset.second);
    }
    return detail::format("Player %d", playerIndex + 1);
}

// Any negative pickIndex reads as no choice, including one typed by the player.
std::optional<int32_t> GameOptions::getPickIndex() const
{
    if (pickIndex >= 0)
        return pickIndex;
    return std::nullopt;
}

void GameOptions::forEachComponentPosition(const std::function<void(const VRN::DynObjectClass*, unsigned)>& f) const
{
    for (const auto& entry : componentPositions)
        f(entry.first, entry.second);
}

} // namespace kvdm
