#pragma once
// The step registry: every step definition (pattern, source text, invoker)
// with its id, matched against the runner's step texts.
//
// Contract:
// - Ids come from the registry's counter: the first entry gets 1, each
//   further one the next integer, in registration order. The process-wide
//   registry (instance) is filled by the definitions' static initialisers
//   and only read afterwards, so reading needs no lock.
// - Patterns are ECMAScript regular expressions searched in the step text;
//   every entry that matches is a match, in id order. A pattern is compiled
//   when first matched (any thread), not when its definition registers: the
//   program starts without paying for steps it never runs. Steps are short
//   sentences: a text over kMaxTextBytes matches nothing and throws
//   std::length_error, which the wire protocol answers as a failure.
// - An invoker makes a fresh step object for each invocation.
#include "cucumbersteps/kit/StepTypes.h"

#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace cucumber {
namespace internal {

class StepInfo {
public:
    static constexpr std::size_t kMaxTextBytes = 4096;

    StepInfo(const std::string& pattern, const std::string& source);
    virtual ~StepInfo() = default;
    // The match of this definition in the text, when its pattern is found there.
    std::optional<StepMatch> matches(const std::string& text) const;
    virtual InvokeResult invoke(const InvokeArgs& args) const = 0;

    int id = 0;
    const std::string pattern;
    const std::string source;

private:
    const std::regex& _regex() const;
    mutable std::once_flag _compiled;
    mutable std::regex _compiledRegex;
};

template <class T>
class StepInvoker : public StepInfo {
public:
    using StepInfo::StepInfo;
    InvokeResult invoke(const InvokeArgs& args) const override
    {
        T step;
        return step.invoke(args);
    }
};

class StepManager {
public:
    static StepManager& instance();
    // Gives the entry the next id and keeps it; returns the id.
    int add(std::shared_ptr<StepInfo> step);
    std::vector<StepMatch> stepMatches(const std::string& text) const;
    // Null when no entry has the id.
    const StepInfo* find(int id) const;
    std::size_t size() const { return _steps.size(); }

private:
    std::map<int, std::shared_ptr<StepInfo>> _steps;
    int _nextId = 1;
};

// "<file name after the last / or \>:<line>".
std::string toSourceString(const char* filePath, int line);
int registerStep(std::shared_ptr<StepInfo> step);

} // namespace internal
} // namespace cucumber
