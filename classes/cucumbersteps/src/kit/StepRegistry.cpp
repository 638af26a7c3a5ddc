/*
 * Keeps the registered steps under running ids and matches step texts against their patterns.
 * Registration stores the pattern as text; the first match compiles it. A match carries the id,
 * which find later turns back into the step.
 */
#include "cucumbersteps/kit/StepRegistry.h"

#include <sstream>
#include <stdexcept>

namespace cucumber {
namespace internal {

StepInfo::StepInfo(const std::string& pattern_, const std::string& source_) : pattern(pattern_), source(source_) {}

const std::regex& StepInfo::_regex() const
{
    // A malformed pattern therefore throws at the first match, not at registration. call_once then
    // leaves the flag unset, so the next match tries again.
    std::call_once(_compiled, [this] { _compiledRegex.assign(pattern, std::regex::ECMAScript); });
    return _compiledRegex;
}

std::optional<StepMatch> StepInfo::matches(const std::string& text) const
{
    // The standard library's search recurses once per character: a long text overflows the stack.
    if (text.size() > kMaxTextBytes)
        throw std::length_error("The step text is longer than " + std::to_string(kMaxTextBytes) + " bytes");
    std::smatch found;
    // A search, not a full match: a pattern without ^ and $ also fits inside a longer text.
    if (!std::regex_search(text, found, _regex()))
        return std::nullopt;
    StepMatch match{std::to_string(id), {}, source, pattern};
    // Group 0 is the whole match and is skipped. A group that took no part still adds an empty
    // argument, so later ones keep their places: "(a)?(b)" on "b" gives two.
    for (std::size_t i = 1; i < found.size(); ++i) {
        MatchArg arg;
        if (found[i].matched) {
            arg.value = found[i].str();
            arg.position = characterOffset(text, static_cast<std::size_t>(found.position(i)));
        }
        match.args.push_back(arg);
    }
    return match;
}

StepManager& StepManager::instance()
{
    // Local static, so steps registered from static initialisers find it in whatever order they
    // run.
    static StepManager manager;
    return manager;
}

int StepManager::add(std::shared_ptr<StepInfo> step)
{
    step->id = _nextId++;
    _steps[step->id] = std::move(step);
    // The id is worked out from the counter because step has been moved from.
    return _nextId - 1;
}

std::vector<StepMatch> StepManager::stepMatches(const std::string& text) const
{
    std::vector<StepMatch> result;
    // Collects every matching step instead of stopping at the first, so ambiguity stays visible to
    // the client.
    for (const auto& [id, step] : _steps)
        if (auto match = step->matches(text))
            result.push_back(std::move(*match));
    return result;
}

const StepInfo* StepManager::find(int id) const
{
    const auto it = _steps.find(id);
    return it == _steps.end() ? nullptr : it->second.get();
}

std::string toSourceString(const char* filePath, int line)
{
    const std::string path(filePath ? filePath : "");
    const std::size_t slash = path.find_last_of("/\\");
    std::ostringstream out;
    // "src/Steps.cpp" and 12 give "Steps.cpp:12".
    out << (slash == std::string::npos ? path : path.substr(slash + 1)) << ":" << line;
    return out.str();
}

int registerStep(std::shared_ptr<StepInfo> step) { return StepManager::instance().add(std::move(step)); }

} // namespace internal
} // namespace cucumber
