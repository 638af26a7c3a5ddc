#include "kvdm/DataModelLib.h"

#include "kvdm/PackRegistry.h"

#include <VRN/Library.h>
#include <VRN/VRNObject.h>

#include <cctype>

namespace kvdm {

void NameTable::set(int id, const std::string& name)
{
    if (id < 0)
        return;
    if (static_cast<size_t>(id) >= _names.size())
        _names.resize(static_cast<size_t>(id) + 1);
    _names[static_cast<size_t>(id)] = name;
    _ids[name] = id;
}

int NameTable::idOf(const std::string& name) const
{
    auto it = _ids.find(name);
    return it == _ids.end() ? 0 : it->second;
}

const std::string& NameTable::nameOf(int id) const
{
    static const std::string empty;
    if (id < 0 || static_cast<size_t>(id) >= _names.size())
        return empty;
    return _names[static_cast<size_t>(id)];
}

KVDataModelLib::KVDataModelLib() : VRN::Library<KVDataModelLib>("KVDataModel") {}

void KVDataModelLib::loadDependencies() { VRN::VRNFoundationLib::getInstance(); }

void KVDataModelLib::registerClasses()
{
    auto race = [this](int raceId, const char* className, int tokenId, const char* tokenType) {
        _races.set(raceId, className);
        _tokenTypes.set(tokenId, tokenType);
    };
    auto powers = [this](int first, std::initializer_list<const char*> names) {
        for (const char* n : names)
            _powers.set(first++, n);
    };
    auto tokens = [this](int first, std::initializer_list<const char*> names) {
        for (const char* n : names)
            _tokenTypes.set(first++, n);
    };

    // The packs' classes, by name; the numbering below is the tables' own.
    PackRegistry::registerAll();

    tokens(1, {"LostTribeToken", "MountainToken"});

    // Base game.
    _packs.set(1, "kvdm::KestrevaleClassicComponentPack");
    race(1, "kvdm::RatmenRace", 3, "RatmenToken");
    race(2, "kvdm::GiantRace", 4, "GiantToken");
    race(3, "kvdm::TritonRace", 5, "TritonToken");
    race(4, "kvdm::HalflingRace", 6, "HalflingToken");
    race(5, "kvdm::TrollRace", 7, "TrollToken");
    race(6, "kvdm::HumanRace", 8, "HumanToken");
    race(7, "kvdm::DwarfRace", 9, "DwarfToken");
    race(8, "kvdm::WizardRace", 10, "WizardToken");
    race(9, "kvdm::ElfRace", 11, "ElfToken");
    race(10, "kvdm::OrcRace", 12, "OrcToken");
    race(11, "kvdm::AmazonRace", 13, "AmazonToken");
    race(12, "kvdm::GhoulRace", 14, "GhoulToken");
    race(13, "kvdm::SkeletonRace", 15, "SkeletonToken");
    race(14, "kvdm::SorcererRace", 16, "SorcererToken");
    powers(1, {"kvdm::AlchemistPower", "kvdm::DragonMasterPower", "kvdm::UnderworldPower", "kvdm::FlyingPower",
               "kvdm::SeafaringPower", "kvdm::CommandoPower",     "kvdm::MountedPower",    "kvdm::ForestPower",
               "kvdm::HillPower",      "kvdm::SwampPower",        "kvdm::MerchantPower",   "kvdm::FortifiedPower",
               "kvdm::WealthyPower",   "kvdm::PillagingPower",    "kvdm::BerserkPower",    "kvdm::BivouackingPower",
               "kvdm::DiplomatPower",  "kvdm::HeroicPower",       "kvdm::SpiritPower",     "kvdm::StoutPower"});
    tokens(17, {"DragonToken", "TrollLairToken", "FortressToken", "EncampmentToken", "HeroeToken", "MagicWandToken",
                "DiplomatToken", "HolesInTheGroundToken"});

    // Ashgrove
    _packs.set(2, "kvdm::AshgroveComponentPack");
    race(15, "kvdm::GoblinRace", 25, "GoblinToken");
    race(16, "kvdm::KoboldRace", 26, "KoboldToken");
    powers(21, {"kvdm::AshgrovePower", "kvdm::RansackingPower", "kvdm::HordesOfPower", "kvdm::MaraudingPower",
                "kvdm::WerePower"});
    tokens(27, {"HordesOfToken"});
    // Tamsvel
    _packs.set(3, "kvdm::TamsvelComponentPack");
    race(17, "kvdm::GypsyRace", 28, "GypsyToken");
    race(18, "kvdm::PriestessRace", 29, "PriestessToken");
    race(19, "kvdm::WhiteLadyRace", 30, "WhiteLadyToken");
    powers(26, {"kvdm::HistorianPower", "kvdm::PeaceLovingPower"});
    tokens(31, {"IvoryTowerToken", "GypsyCoinToken"});
    // Dunmarrow
    _packs.set(4, "kvdm::DunmarrowComponentPack");
    race(20, "kvdm::BarbarianRace", 33, "BarbarianToken");
    race(21, "kvdm::HomunculiRace", 34, "HomunculiToken");
    race(22, "kvdm::LeprechaunRace", 35, "LeprechaunToken");
    race(23, "kvdm::PixyRace", 36, "PixyToken");
    race(24, "kvdm::PygmyRace", 37, "PygmyToken");
    powers(28, {"kvdm::BarricadePower", "kvdm::CatapultPower", "kvdm::CorruptPower", "kvdm::ImperialPower",
                "kvdm::MercenaryPower"});
    tokens(38, {"PotOfGoldToken", "CatapultToken", "SwordToken"});
    // Quillspire
    _packs.set(5, "kvdm::QuillspireComponentPack");
    race(25, "kvdm::FaunRace", 41, "FaunToken");
    race(26, "kvdm::ShrubmenRace", 42, "ShrubmenToken");
    race(27, "kvdm::IgorRace", 43, "IgorToken");
    powers(33, {"kvdm::FireballPower", "kvdm::BehemothPower", "kvdm::AquaticPower"});
    tokens(44, {"FireballToken", "MaleBehemothToken", "FemaleBehemothToken"});
    // Fenwhisk
    _packs.set(6, "kvdm::FenwhiskComponentPack");
    race(28, "kvdm::IceWitchesRace", 47, "IceWitchesToken");
    race(29, "kvdm::SkagsRace", 48, "SkagsToken");
    race(30, "kvdm::SlingmenRace", 49, "SlingmenToken");
    powers(36, {"kvdm::LavaPower", "kvdm::CopycatPower", "kvdm::SoulTouchPower"});
    tokens(50, {"WinterToken", "LootToken", "Loot0Token", "Loot1Token", "Loot2Token", "Loot3Token", "LootAttackToken",
                "LavaToken", "CopycatToken"});
}

std::string gameFamilyId() { return "kv"; }

int tokenTypeIdOf(const std::string& typeName) { return KVDataModelLib::getInstance().tokenTypeIdOf(typeName); }

std::string raceClassNameOf(int raceId) { return KVDataModelLib::getInstance().raceTable().nameOf(raceId); }

std::string powerClassNameOf(int powerId) { return KVDataModelLib::getInstance().powerTable().nameOf(powerId); }

namespace {

const int kBasePackId = 1;
const std::string kClassPrefix = "kvdm::";
const std::string kPackSuffix = "ComponentPack";

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "kvdm::AshgroveComponentPack" -> "Ashgrove".
std::string shortPackName(std::string className, const std::string& prefix = kClassPrefix,
                          const std::string& suffix = kPackSuffix)
{
    if (startsWith(className, prefix))
        className.erase(0, prefix.size());
    if (endsWith(className, suffix))
        className.resize(className.size() - suffix.size());
    return className;
}

} // namespace

std::vector<std::string> optionalPackNames()
{
    const NameTable& packs = KVDataModelLib::getInstance().packTable();
    std::vector<std::string> out;
    for (size_t id = kBasePackId + 1; id < packs.size(); ++id)
        if (!packs.nameOf(static_cast<int>(id)).empty())
            out.push_back(shortPackName(packs.nameOf(static_cast<int>(id))));
    return out;
}

std::string optionalPackClassName(const std::string& name)
{
    // Compared in lower case, so "ASHGROVE" and "kvdm::ashgrovecomponentpack" name the pack too.
    const std::string wanted = lowered(shortPackName(lowered(name), lowered(kClassPrefix), lowered(kPackSuffix)));
    if (wanted.empty())
        return {};
    const NameTable& packs = KVDataModelLib::getInstance().packTable();
    for (size_t id = kBasePackId + 1; id < packs.size(); ++id) {
        const std::string& className = packs.nameOf(static_cast<int>(id));
        if (!className.empty() && lowered(shortPackName(className)) == wanted)
            return className;
    }
    return {};
}

} // namespace kvdm
