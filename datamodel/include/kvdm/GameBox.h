#pragma once
// The material of one game: races and powers of the packs in play, every
// token, and the board.
#include "kvdm/Board.h"
#include "kvdm/ComboComponent.h"
#include "kvdm/Tokens.h"

#include <VRN/VRNObject.h>

#include <memory>
#include <string>
#include <vector>

namespace pb {
class GameBox;
class Board;
}

namespace kvdm {

class GameOptions;

class IGameBox {
public:
    virtual ~IGameBox() = default;
    virtual std::shared_ptr<GameOptions> getOptions() const = 0;
    virtual void addRace(std::unique_ptr<Race> race) = 0;
    virtual void addPower(std::unique_ptr<Power> power) = 0;
};

// Packs fill a box with one new, indexed instance of each of their classes.
template <class C>
void addRace(IGameBox& box)
{
    auto race = std::make_unique<C>();
    race->assignIndex();
    box.addRace(std::move(race));
}

template <class C>
void addPower(IGameBox& box)
{
    auto power = std::make_unique<C>();
    power->assignIndex();
    box.addPower(std::move(power));
}

class ComponentPack : public VRN::DynObject {
public:
    explicit ComponentPack(std::string packId) : _packId(std::move(packId)) {}
    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;
    const std::string& packId() const { return _packId; }
    virtual std::string getPackType() const { return "ComponentPack"; }
    virtual void fillGameBox(IGameBox& box) = 0;

private:
    std::string _packId;
};

class GameBox : public IGameBox {
public:
    // Reads the "GameBox-<family>" definition; every failure is reported as
    // std::runtime_error "Cannot create Gamebox with options ..." with the
    // cause nested.
    static std::shared_ptr<GameBox> create(std::shared_ptr<GameOptions> options);
    // The same from a definition already in hand.
    static std::shared_ptr<GameBox> createFromDefinition(std::shared_ptr<GameOptions> options,
                                                         const pb::GameBox& definition);

    explicit GameBox(std::shared_ptr<GameOptions> options);
    ~GameBox() override;

    std::shared_ptr<GameOptions> getOptions() const override { return _options; }
    const GameOptions& options() const { return *_options; }
    void addRace(std::unique_ptr<Race> race) override;
    void addPower(std::unique_ptr<Power> power) override;
    const Token* addToken(std::unique_ptr<Token> token);

    std::vector<const Race*> races() const;
    std::vector<const Power*> powers() const;
    // Null when the box has no component / token of that identifier.
    const Race* raceById(int id) const;
    const Power* powerById(int id) const;
    const Token* tokenById(int id) const;
    const Tokens& tokensOfType(const std::string& typeName) const;
    const Tokens& tokens() const { return _tokens; }
    const Board& board() const { return *_board; }
    bool hasBoard() const { return _board != nullptr; }
    bool loaded() const { return _loaded; }

private:
    void load(const pb::GameBox& definition);
    void instantiatePack(const std::string& className, bool required);

    std::shared_ptr<GameOptions> _options;
    std::unique_ptr<Board> _board;
    std::vector<std::unique_ptr<Race>> _races;
    std::vector<std::unique_ptr<Power>> _powers;
    Tokens _tokens;
    std::vector<std::unique_ptr<Token>> _ownedTokens;
    struct TypeGroup {
        Tokens tokens;
        std::string typeName;
    };
    std::vector<TypeGroup> _typeGroups;
    bool _loaded = false;
};

} // namespace kvdm
