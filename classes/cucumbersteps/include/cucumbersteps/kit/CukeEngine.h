#pragma once
// The step engine behind the wire protocol: matches step texts, runs the
// scenario's begin and end, invokes definitions and writes snippets for
// undefined steps.
//
// Contract:
// - invokeStep never throws: arguments that cannot be decoded (a table row
//   whose size differs from the number of columns) fail with "Unable to
//   decode arguments", an unknown id with "Undefined step <id>", anything
//   escaping the invocation with "Uncatched exception".
// - endScenario drops every scenario context (ContextManager).
// - The snippet of a step: its keyword in capitals, its text escaped as an
//   anchored pattern, and a body that declares the step pending.
#include "cucumbersteps/kit/StepRegistry.h"
#include "cucumbersteps/kit/StepTypes.h"

#include <string>
#include <vector>

namespace cucumber {
namespace internal {

class CukeEngine {
public:
    explicit CukeEngine(StepManager& steps = StepManager::instance()) : _steps(steps) {}
    std::vector<StepMatch> stepMatches(const std::string& name) const;
    void beginScenario(const std::vector<std::string>& tags);
    InvokeResult invokeStep(const std::string& id, const std::vector<std::string>& args,
                            const std::vector<std::vector<std::string>>& table);
    void endScenario(const std::vector<std::string>& tags);
    std::string snippetText(const std::string& keyword, const std::string& name,
                            const std::string& multilineArgClass) const;

    // The step text as an anchored ECMAScript pattern matching exactly it.
    static std::string escapeRegex(const std::string& text);

private:
    StepManager& _steps;
};

} // namespace internal
} // namespace cucumber
