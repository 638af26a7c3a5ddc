#pragma once
// Small board readings that the first-generation bot's model and evaluations share.
#include "kvdm/GameState.h"
#include "kvdm/Token.h"

namespace kv1bot {

// The first token, among the first tokens of each type on the region, that occupies it; null when none.
inline const kvdm::Token* firstOccupyingToken(kvdm::GameState& state, const kvdm::Region* region)
{
    const kvdm::Token* found = nullptr;
    state.regionTokens(region).anyOfEachType([&found](const kvdm::Token* t) {
        if (!t->isOccupying())
            return false;
        found = t;
        return true;
    });
    return found;
}

inline bool isOccupied(kvdm::GameState& state, const kvdm::Region* region)
{
    return firstOccupyingToken(state, region) != nullptr;
}

} // namespace kv1bot
