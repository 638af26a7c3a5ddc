#pragma once
// Scope guard for tests that register engines: on leaving the scope, the
// engine factory holds for the play mode exactly what it held on entry.
#include "kvdm/GameEngineFactory.h"

#include <optional>

namespace testsupport {

struct KeepEngineProvider {
    explicit KeepEngineProvider(kvdm::PlayMode m) : mode(m), previous(kvdm::GameEngineFactory::provider(m)) {}
    ~KeepEngineProvider()
    {
        if (previous)
            kvdm::GameEngineFactory::registerProvider(mode, *previous);
        else
            kvdm::GameEngineFactory::unregisterProvider(mode);
    }
    KeepEngineProvider(const KeepEngineProvider&) = delete;
    KeepEngineProvider& operator=(const KeepEngineProvider&) = delete;

    kvdm::PlayMode mode;
    std::optional<kvdm::GameEngineProvider> previous;
};

} // namespace testsupport
