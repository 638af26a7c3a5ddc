/*
 * Holds the scenario contexts in one process-wide map, keyed by C++ type, until purgeContexts
 * drops its references.
 */
#include "cucumbersteps/kit/ScenarioScope.h"

namespace cucumber {

std::map<std::type_index, std::shared_ptr<void>>& ContextManager::contexts()
{
    static std::map<std::type_index, std::shared_ptr<void>> all;
    return all;
}

void ContextManager::purgeContexts() { contexts().clear(); }

std::size_t ContextManager::size() { return contexts().size(); }

} // namespace cucumber
