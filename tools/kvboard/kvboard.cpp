// kvboard: prints the standard boards as the rules engine builds them
// (regions with terrain, feature marks and edge flag, and every neighbour
// pair) and the token types of every pack (name, number, whether a race's
// and which race class),
// as JSON on standard output. The art pipeline makes the display
// definitions from it.
//
// Usage: kvboard [N...]   (players 2 to 5; all four boards without N)
#include <kvdm/Board.h>
#include <kvdm/ComboComponent.h>
#include <kvdm/DataModelLib.h>
#include <kvdmdata/StandardBoards.h>

#include "dataModel.pb.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* terrainName(kvdm::Region::Terrain terrain)
{
    static const char* const names[] = {"farm", "forest", "hill", "swamp", "mountain",
                                        "sea",  "river",  "peak", "chasm", "lake"};
    const int index = static_cast<int>(terrain);
    return index >= 0 && index < 10 ? names[index] : "unknown";
}

const char* flag(const kvdm::Region* region, kvdm::Region::Flag f) { return region->hasFlag(f) ? "true" : "false"; }

void printRegion(const kvdm::Region* r, bool last)
{
    std::printf("      {\"id\": \"%s\", \"index\": %d, \"terrain\": \"%s\", \"mine\": %s, \"cavern\": %s, "
                "\"magic\": %s, \"lostTribe\": %s, \"edge\": %s}%s\n",
                r->name().c_str(), r->index(), terrainName(r->terrain()), flag(r, kvdm::Region::Mine),
                flag(r, kvdm::Region::Cavern), flag(r, kvdm::Region::MagicSource), flag(r, kvdm::Region::LostTribe),
                flag(r, kvdm::Region::OnEdge), last ? "" : ",");
}

void printBoard(int players, bool last)
{
    auto board = kvdm::Board::create(*kvdm::standardBoard(players));
    std::printf("  {\"players\": %d,\n    \"regions\": [\n", players);
    const auto& regions = board->regions();
    for (size_t i = 0; i < regions.size(); ++i)
        printRegion(regions[i], i + 1 == regions.size());
    // Pairs by region index, each once, lower index first.
    std::set<std::pair<int, int>> pairs;
    for (const kvdm::Region* r : regions)
        for (const kvdm::Region* n : board->adjacence(r)->neighbours())
            if (n != r)
                pairs.emplace(std::min(r->index(), n->index()), std::max(r->index(), n->index()));
    std::printf("    ],\n    \"neighbours\": [");
    size_t i = 0;
    for (const auto& [a, b] : pairs)
        std::printf("%s[\"%s\", \"%s\"]", i++ ? ", " : "", regions[static_cast<size_t>(a)]->name().c_str(),
                    regions[static_cast<size_t>(b)]->name().c_str());
    std::printf("]}%s\n", last ? "" : ",");
}

// Race token types and the race class of each: each race class names its own.
std::map<std::string, std::string> raceTokenTypes()
{
    std::map<std::string, std::string> names;
    const kvdm::NameTable& races = kvdm::KVDataModelLib::getInstance().raceTable();
    for (size_t id = 1; id < races.size(); ++id) {
        const VRN::DynObjectClass* record = VRN::DynObjectClass::findByName(races.nameOf(static_cast<int>(id)));
        std::unique_ptr<VRN::DynObject> object(record ? record->createInstance() : nullptr);
        if (auto* race = dynamic_cast<kvdm::Race*>(object.get()))
            names.emplace(race->getTokenTypeName(), races.nameOf(static_cast<int>(id)));
    }
    return names;
}

void printTokenTypes()
{
    const std::map<std::string, std::string> raceTokens = raceTokenTypes();
    const kvdm::NameTable& types = kvdm::KVDataModelLib::getInstance().tokenTypeTable();
    std::printf("\"tokenTypes\": [");
    bool first = true;
    for (size_t id = 1; id < types.size(); ++id) {
        const std::string& name = types.nameOf(static_cast<int>(id));
        if (name.empty())
            continue;
        const auto race = raceTokens.find(name);
        std::printf("%s\n  {\"name\": \"%s\", \"id\": %zu, \"race\": %s, \"raceClass\": \"%s\"}", first ? "" : ",",
                    name.c_str(), id, race != raceTokens.end() ? "true" : "false",
                    race != raceTokens.end() ? race->second.c_str() : "");
        first = false;
    }
    std::printf("]}\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (!end || *end != '\0' || n < 2 || n > 5) {
            std::cerr << "kvboard: no standard board for " << argv[i] << " players (2 to 5)\n";
            return 2;
        }
        counts.push_back(static_cast<int>(n));
    }
    if (counts.empty())
        counts = {2, 3, 4, 5};
    std::printf("{\"boards\": [\n");
    for (size_t i = 0; i < counts.size(); ++i)
        printBoard(counts[i], i + 1 == counts.size());
    std::printf("],\n");
    printTokenTypes();
    return 0;
}
