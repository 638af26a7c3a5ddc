/*
 * Assembles the components of one game: races, powers, tokens and the board, chosen by the options
 * and a protobuf definition. Both factory functions end in load, which lets component packs fill
 * the box, creates the tokens, numbers and sorts them, and then builds the board. The lookups rely
 * on that work: races and powers sit at the slot of their index, while tokens and type groups are
 * found by binary search in lists that load leaves sorted. The box owns its components and hands
 * out plain pointers to them.
 */
#include "kvdm/GameBox.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"
#include "kvdm/Token.h"
#include "kvdmdata/StandardBoards.h"

#include "DefinitionReader.h"
#include "Util.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "dataModel.pb.h"
#include "gameObjects.pb.h"

namespace kvdm {

VRN_IMPLEMENT_ABSTRACT_DYNCLASS(ComponentPack, "kvdm::ComponentPack")

GameBox::GameBox(std::shared_ptr<GameOptions> options) : _options(std::move(options)) {}
GameBox::~GameBox() = default;

namespace {
// Must be called from inside a catch block: std::throw_with_nested attaches the exception being
// handled, so the original cause stays reachable beneath the message with the options.
[[noreturn]] void rethrowNested(const GameOptions& options)
{
    pb::GameOptions message;
    options.toMessage(message);
    std::throw_with_nested(std::runtime_error("Cannot create Gamebox with options " + message.DebugString()));
}
} // namespace

// Reads the definition from the resource named after the game family; family "abc" gives
// "GameBox-abc". Any failure, from a missing resource to a bad board, leaves as one exception with
// the cause nested in it.
std::shared_ptr<GameBox> GameBox::create(std::shared_ptr<GameOptions> options)
{
    auto box = std::make_shared<GameBox>(options);
    try {
        KVDataModelLib& lib = KVDataModelLib::getInstance();
        auto messages = detail::readDefinition(lib, "GameBox-" + options->gameFamilyId);
        if (messages.size() != 1)
            detail::raise("invalid GameBox definition file: it should only contain the gameBox as root element");
        auto* definition = dynamic_cast<const pb::GameBox*>(messages.front().get());
        if (!definition)
            detail::raise("invalid GameBox definition file: the root element should be a pb::GameBox");
        box->load(*definition);
    } catch (...) {
        rethrowNested(*options);
    }
    return box;
}

std::shared_ptr<GameBox> GameBox::createFromDefinition(std::shared_ptr<GameOptions> options,
                                                       const pb::GameBox& definition)
{
    auto box = std::make_shared<GameBox>(options);
    try {
        KVDataModelLib::getInstance();
        box->load(definition);
    } catch (...) {
        rethrowNested(*options);
    }
    return box;
}

// Creates a pack by class name and lets it add its components to the box. An unknown class and a
// class that is not a ComponentPack both end in a null pack and the same error. The pack is
// destroyed on return, so nothing it adds may refer back to it.
void GameBox::instantiatePack(const std::string& className, bool required)
{
    const VRN::DynObjectClass* cls = VRN::DynObjectClass::findByName(className);
    std::unique_ptr<VRN::DynObject> object(cls ? cls->createInstance() : nullptr);
    auto* pack = dynamic_cast<ComponentPack*>(object.get());
    if (!pack)
        detail::raise(detail::format(required ? "Could not instantiate required component pack of class %s"
                                              : "Could not instantiate optional component pack of class %s",
                                     className.c_str()));
    pack->fillGameBox(*this);
}

// The order of steps matters: packs bring the races and powers, those create their tokens, and
// just then can tokens be numbered, sorted and grouped. The board is built last.
void GameBox::load(const pb::GameBox& definition)
{
    for (const std::string& name : definition.requiredcomponentpackname())
        instantiatePack(name, true);

    // Every optional pack in the definition must name a known class, even one the options do not
    // ask for. The options may then pick from this set alone.
    std::unordered_set<const VRN::DynObjectClass*> allowed;
    for (const std::string& name : definition.optionalcomponentpackname()) {
        const VRN::DynObjectClass* cls = VRN::DynObjectClass::findByName(name);
        if (!cls)
            detail::raise(detail::format("Could not find class of optional component pack %s", name.c_str()));
        allowed.insert(cls);
    }
    for (const VRN::DynObjectClass* cls : _options->optionalComponentPacks) {
        if (!allowed.count(cls))
            detail::raise(detail::format("component pack of class %s is not supported", cls->name().c_str()));
        instantiatePack(cls->name(), false);
    }

    for (int i = 0; i < 18; ++i)
        addToken(std::make_unique<LostTribeToken>());
    for (int i = 0; i < 9; ++i)
        addToken(std::make_unique<MountainToken>());
    // The slots are indexed by race or power number and may have gaps, hence the null tests.
    for (auto& race : _races)
        if (race)
            race->createTokens(*this);
    for (auto& power : _powers)
        if (power)
            power->createTokens(*this);

    // Numbers the tokens within each type from 0, in the order they were added. If nothing else
    // adds tokens of these types, the lost tribes get 0 to 17 and the mountains 0 to 8.
    std::map<std::string, std::vector<Token*>> groups;
    for (auto& owned : _ownedTokens)
        groups[owned->typeName()].push_back(owned.get());
    for (auto& group : groups)
        for (size_t i = 0; i < group.second.size(); ++i)
            group.second[i]->setIndex(static_cast<int>(i));
    // tokenById needs this order. Sorting moves the owning pointers and not the tokens, so the raw
    // pointers held in groups and _tokens remain valid.
    std::sort(_ownedTokens.begin(), _ownedTokens.end(),
              [](const auto& a, const auto& b) { return a->id() < b->id(); });
    _typeGroups.clear();
    // A std::map iterates in key order, so _typeGroups comes out sorted by type name, as the
    // binary search in tokensOfType requires.
    for (auto& group : groups) {
        TypeGroup g;
        g.typeName = group.first;
        for (Token* t : group.second)
            g.tokens.add(t);
        _typeGroups.push_back(std::move(g));
    }
    _loaded = true;

    pb::BoardDescriptor descriptor;
    bool matched = false;
    // The first descriptor for this number of players wins. If none fits, the descriptor has no
    // file name and the standard board is used.
    for (const auto& d : definition.boarddescriptor())
        if (d.nbplayers() == _options->nbrPlayers) {
            descriptor.CopyFrom(d);
            matched = true;
            break;
        }
    if (!matched)
        descriptor.set_nbplayers(_options->nbrPlayers);
    // Dropping the file name sends the code below down the standard board path, even where the
    // definition names a board.
    if (_options->singleDeviceOptions && _options->singleDeviceOptions->useStandardBoard)
        descriptor.clear_filename();

    std::unique_ptr<pb::Board> boardMessage;
    if (descriptor.has_filename()) {
        auto messages = detail::readDefinition(KVDataModelLib::getInstance(), descriptor.filename());
        if (messages.size() != 1)
            detail::raise(detail::format("Board Description %s should only store one board message",
                                         descriptor.filename().c_str()));
        auto* board = dynamic_cast<const pb::Board*>(messages.front().get());
        if (!board)
            detail::raise(detail::format("Board Description %s does not store a board message",
                                         descriptor.filename().c_str()));
        // Copied because messages, which owns the parsed board, is gone at the end of this block.
        boardMessage = std::make_unique<pb::Board>(*board);
    } else {
        boardMessage = standardBoard(descriptor.nbplayers());
        if (!boardMessage)
            detail::raise(detail::format("No standard map available for %d players", descriptor.nbplayers()));
    }
    _board = Board::create(*boardMessage);
}

// Stores the race at the slot given by its index and grows the list as needed: index 5 in an empty
// list makes six slots, the first five null. A race with a negative index is discarded, and a
// repeated index replaces the earlier race.
void GameBox::addRace(std::unique_ptr<Race> race)
{
    int id = race->raceIndex();
    if (id < 0)
        return;
    if (static_cast<size_t>(id) >= _races.size())
        _races.resize(static_cast<size_t>(id) + 1);
    _races[static_cast<size_t>(id)] = std::move(race);
}

// Follows the slot rules of addRace, with powers.
void GameBox::addPower(std::unique_ptr<Power> power)
{
    int id = power->powerIndex();
    if (id < 0)
        return;
    if (static_cast<size_t>(id) >= _powers.size())
        _powers.resize(static_cast<size_t>(id) + 1);
    _powers[static_cast<size_t>(id)] = std::move(power);
}

// The returned pointer stays valid for as long as the box holds the token. Tokens have to be added
// before load sorts the list, since one appended later would break the order that tokenById
// searches.
const Token* GameBox::addToken(std::unique_ptr<Token> token)
{
    const Token* raw = token.get();
    _tokens.add(raw);
    _ownedTokens.push_back(std::move(token));
    return raw;
}

// Leaves out the empty slots, so a position in the result is not a race id; use raceById for that.
std::vector<const Race*> GameBox::races() const
{
    std::vector<const Race*> out;
    for (const auto& r : _races)
        if (r)
            out.push_back(r.get());
    return out;
}

std::vector<const Power*> GameBox::powers() const
{
    std::vector<const Power*> out;
    for (const auto& p : _powers)
        if (p)
            out.push_back(p.get());
    return out;
}

// Returns null for an id out of range as well as for an empty slot.
const Race* GameBox::raceById(int id) const
{
    if (id < 0 || static_cast<size_t>(id) >= _races.size())
        return nullptr;
    return _races[static_cast<size_t>(id)].get();
}

const Power* GameBox::powerById(int id) const
{
    if (id < 0 || static_cast<size_t>(id) >= _powers.size())
        return nullptr;
    return _powers[static_cast<size_t>(id)].get();
}

const Token* GameBox::tokenById(int id) const
{
    // lower_bound finds the first token whose id is not below the wanted one, so the id still has
    // to be compared: with ids 3 and 7, a search for 5 stops at 7 and must give null.
    auto it = std::lower_bound(_ownedTokens.begin(), _ownedTokens.end(), id,
                               [](const auto& t, int value) { return t->id() < value; });
    if (it == _ownedTokens.end() || (*it)->id() != id)
        return nullptr;
    return it->get();
}

// An unknown type name gives the shared empty list, so callers can iterate without a test.
const Tokens& GameBox::tokensOfType(const std::string& typeName) const
{
    auto it = std::lower_bound(_typeGroups.begin(), _typeGroups.end(), typeName,
                               [](const TypeGroup& g, const std::string& name) { return g.typeName < name; });
    if (it == _typeGroups.end() || it->typeName != typeName)
        return Tokens::emptyList();
    return it->tokens;
}

} // namespace kvdm
