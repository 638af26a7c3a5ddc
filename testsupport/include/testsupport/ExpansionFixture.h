#pragma once
// The rules fixtures with the base game and every expansion pack in the box
// (XFixture), notifications collected; and a rules core that takes over a
// fixture's state with a fixed die (Core). Pack classes are found by name,
// so the packs must be linked (kvpacks); tests include the pack headers they
// need. For test programs only.
#include "testsupport/RulesFixture.h"

#include "kvdm/Notifications.h"
#include "kvdm/RulesCore.h"

#include <VRN/Exception.h>
#include <VRN/VRNObject.h>

#include <algorithm>
#include <vector>

namespace kvtest {

inline const std::vector<std::string>& expansionPackNames()
{
    static const std::vector<std::string> names{"kvdm::AshgroveComponentPack", "kvdm::TamsvelComponentPack",
                                                "kvdm::DunmarrowComponentPack", "kvdm::QuillspireComponentPack",
                                                "kvdm::FenwhiskComponentPack"};
    return names;
}

inline pb::GameBox expansionDefinition()
{
    pb::GameBox definition = classicDefinition();
    for (const std::string& name : expansionPackNames())
        definition.add_optionalcomponentpackname(name);
    return definition;
}

inline std::shared_ptr<GameOptions> expansionOptions(int players, const std::vector<std::string>& packs)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = players;
    for (const std::string& name : packs)
        options->addOptionalComponentPack(VRN::DynObjectClass::findByName(name));
    return options;
}

inline std::shared_ptr<GameBox> makeExpansionBox(int players, std::shared_ptr<GameOptions> options = nullptr)
{
    if (!options)
        options = expansionOptions(players, expansionPackNames());
    return GameBox::createFromDefinition(options, expansionDefinition());
}

// The Fixture with every pack in the box. Notifications are collected.
struct XFixture : Fixture {
    std::vector<std::unique_ptr<VRN::Notification>> posted;

    explicit XFixture(int players = 3, std::shared_ptr<GameOptions> options = nullptr)
        : Fixture(makeExpansionBox(players, std::move(options)), players, true)
    {
        state->setNotificationSink([this](std::unique_ptr<VRN::Notification> n) { posted.push_back(std::move(n)); });
    }

    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& p : posted)
            if (p->getName() == name)
                ++n;
        return n;
    }

    template <class N>
    std::vector<const N*> all() const
    {
        std::vector<const N*> out;
        for (const auto& p : posted)
            if (auto* n = dynamic_cast<const N*>(p.get()))
                out.push_back(n);
        return out;
    }

    int coins(int seat) const { return state->player(seat)->getCoins(); }
    int inHand(int seat, const std::string& type) const
    {
        return static_cast<int>(state->player(seat)->handTokens().ofType(type).size());
    }
    int on(const char* region, const std::string& type) const
    {
        return static_cast<int>(state->regionTokensOfType(region_(region), type).size());
    }
    int inBox(const std::string& type) const { return static_cast<int>(state->tokensInBox(type, 1000).size()); }
    const Region* region_(const char* name) const { return state->board().regionByName(name); }

    // A token of the type taken from the box and put on the region / hand.
    const Token* drop(const std::string& type, const char* regionName)
    {
        const Token* t = fromBox(type);
        if (t)
            state->moveToken(t, Location::makeRegion(region(regionName)));
        return t;
    }
    const Token* toHand(const std::string& type, int seat)
    {
        const Token* t = fromBox(type);
        if (t)
            state->moveToken(t, Location::makePlayerHand(state->player(seat)));
        return t;
    }
};

// Race tokens of the combo in the seat's hand; every token on the region.
inline int raceTokensIn(XFixture& f, int seat, RacePowerCombo* c)
{
    return f.state->player(seat)->handTokens().countTokensOfRace(*f.state, c->race());
}

inline Tokens tokensOn(XFixture& f, const char* region) { return f.state->regionTokens(f.region(region)); }

// The fixture's state handed to a rules core, with a fixed die; the
// fixture's own state pointer is empty afterwards.
struct Core {
    RulesCore core;
    std::vector<std::string> names;

    Core(XFixture& f, int die) : core(f.box)
    {
        core.replaceState(std::move(f.state));
        core.dieProvider = [die] { return die; };
        core.shuffleProvider = [] { return 0u; };
        core.notificationSink = [this](std::unique_ptr<VRN::Notification> n) { names.push_back(n->getName()); };
    }
    GameState& g() { return core.state(); }
    int seen(const std::string& name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }
};

} // namespace kvtest
