#pragma once
// Small game-state fixtures for the rules tests: a game state on a standard
// board with the base game (the box named by class, so the packs must be
// linked: kvpacks), seats with five coins each, and helpers that hand out
// combos and move tokens directly, bypassing the turn rules. Reports
// failures through GoogleTest; for test programs only.
#include "kvdm/DataModelLib.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Token.h"

#include <VRN/RandomGenerator.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataModel.pb.h"
#include "gameObjects.pb.h"

namespace kvtest {

using namespace kvdm;

inline pb::GameBox classicDefinition()
{
    pb::GameBox definition;
    definition.add_requiredcomponentpackname("kvdm::KestrevaleClassicComponentPack");
    return definition;
}

inline std::shared_ptr<GameBox> makeBox(int players)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = players;
    return GameBox::createFromDefinition(options, classicDefinition());
}

struct Fixture {
    std::shared_ptr<GameBox> box;
    std::unique_ptr<GameState> state;

    explicit Fixture(int players = 3, bool clear = true) : Fixture(makeBox(players), players, clear) {}

    // A state on the given box, the seats filled, the board optionally emptied.
    Fixture(std::shared_ptr<GameBox> gameBox, int players, bool clear) : box(std::move(gameBox))
    {
        state = GameState::create(box);
        std::vector<PlayerInfo> infos;
        for (int i = 0; i < players; ++i)
            infos.push_back(PlayerInfo{i, "P" + std::to_string(i)});
        state->addPlayers(infos);
        for (int i = 0; i < players; ++i)
            state->player(i)->setCoins(5);
        if (clear)
            clearBoard();
    }

    void clearBoard()
    {
        for (const Region* r : state->board().regions())
            clear(r);
    }

    void clear(const Region* r)
    {
        Tokens tokens = state->regionTokens(r);
        for (const Token* t : tokens)
            state->moveToken(t, Location::makeNone());
    }

    const Region* region(const std::string& name) const
    {
        const Region* r = state->board().regionByName(name);
        EXPECT_NE(r, nullptr) << name;
        return r;
    }

    const Race* race(const std::string& shortName) const
    {
        return box->raceById(KVDataModelLib::getInstance().raceIdOf("kvdm::" + shortName + "Race"));
    }

    const Power* power(const std::string& shortName) const
    {
        return box->powerById(KVDataModelLib::getInstance().powerIdOf("kvdm::" + shortName + "Power"));
    }

    // The seat picks race + power (starting tokens into the hand).
    RacePowerCombo* give(int seat, const std::string& raceName, const std::string& powerName)
    {
        const Race* r = race(raceName);
        const Power* p = power(powerName);
        EXPECT_TRUE(r && p) << raceName << " " << powerName;
        state->addComboToPile(RacePowerComboID(r, p));
        RacePowerCombo* combo = state->pile().back().get();
        state->giveComboToPlayer(combo, *state->player(seat));
        return state->player(seat)->liveComboById(RacePowerComboID(r, p));
    }

    void activate(int seat, RacePowerCombo* combo, EPlayerState ps = EPlayerState::Conquer)
    {
        state->setActivePlayer(*state->player(seat));
        if (combo)
            state->setActiveCombo(*state->player(seat), *combo);
        state->setPlayerState(ps);
    }

    // Moves n race tokens of the combo from the box (or, when the box is
    // empty, from the owner's hand) onto the region.
    void place(RacePowerCombo* combo, const Region* r, int n)
    {
        Tokens from = state->tokensInBox(combo->raceTokenType(), n);
        for (const Token* t : from)
            state->moveToken(t, Location::makeRegion(r));
        int missing = n - static_cast<int>(from.size());
        for (int i = 0; i < missing; ++i) {
            const Token* t = combo->player()->handTokens().firstOfType(combo->raceTokenType());
            ASSERT_NE(t, nullptr);
            state->moveToken(t, Location::makeRegion(r));
        }
    }

    const Token* fromBox(const std::string& type)
    {
        Tokens t = state->tokensInBox(type, 1);
        EXPECT_EQ(t.size(), 1u) << type;
        return t.empty() ? nullptr : t[0];
    }

    // A token of that type from the box, else from a hand, onto the region.
    void put(const std::string& type, const Region* r)
    {
        const Token* token = nullptr;
        for (const Token* t : box->tokensOfType(type)) {
            Location::Kind k = state->tokenLocation(t).kind();
            if (k == Location::None) {
                token = t;
                break;
            }
            if (!token && k != Location::RegionKind)
                token = t;
        }
        ASSERT_NE(token, nullptr) << type;
        state->moveToken(token, Location::makeRegion(r));
    }

    // Keeps n race tokens in the owner's hand, the rest to the box.
    void handSize(RacePowerCombo* combo, int n)
    {
        Player* p = combo->player();
        Tokens hand = p->handTokens().ofType(combo->raceTokenType());
        while (static_cast<int>(hand.size()) > n) {
            state->moveToken(hand.list().back(), Location::makeNone());
            hand = p->handTokens().ofType(combo->raceTokenType());
        }
        for (const Token* t : state->tokensInBox(combo->raceTokenType(), n - static_cast<int>(hand.size())))
            state->moveToken(t, Location::makePlayerHand(p));
    }

    const Token* handToken(RacePowerCombo* combo) { return combo->player()->handTokenOfCombo(*combo); }

    // Tokens the attack would take, or -1 when it is impossible.
    int cost(RacePowerCombo* combo, const Region* target, int* missing = nullptr)
    {
        AttackPlan plan = state->attackPlan(handToken(combo), target);
        if (!plan)
            return -1;
        if (missing)
            *missing = plan->missing;
        return static_cast<int>(plan->tokens.size());
    }

    int awardsTotal(RacePowerCombo* combo)
    {
        int total = 0;
        for (const auto& b : combo->turnAwards(*state))
            total += b->value;
        return total;
    }

    void markConquered(const Region* r, const Tokens& before)
    {
        state->setDefeatedTokens(r, std::make_unique<Tokens>(before));
    }
};

// Race tokens of the combo in its player's hand, and on the named region.
inline int raceInHand(Fixture& f, RacePowerCombo* c)
{
    return c->player()->handTokens().countTokensOfRace(*f.state, c->race());
}

inline int raceOn(Fixture& f, RacePowerCombo* c, const char* region)
{
    return f.state->regionTokens(f.region(region)).countTokensOfRace(*f.state, c->race());
}

} // namespace kvtest
