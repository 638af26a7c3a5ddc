#pragma once
// The plain computer player: takes the first combo, never attacks, declines
// as soon as it may without a sure attack, and evens out its tokens.
#include "kvbots/Bot.h"

namespace kvdm {

class SimpleBot : public AbstractBot {
public:
    struct BestAttack {
        std::unique_ptr<AttackPlanData> plan; // null when no attack is possible
        const Region* region = nullptr;
    };
    struct RedeployChoice {
        const Token* token = nullptr;         // null when nothing to move
        Location location;
    };

    void pickCombo() override;
    void conquerOrDecline() override;
    void redeploy() override;

    BestAttack chooseAttack();
    RedeployChoice chooseRedeploy();
};

} // namespace kvdm
