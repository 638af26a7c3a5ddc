/*
 * Answers the wire commands from the step registry: it finds the steps that match a text, invokes
 * one by its id and writes a snippet for an undefined one. A client first gets ids from
 * stepMatches and then hands one to invokeStep. Scenario contexts last until endScenario purges
 * them; beginScenario clears nothing.
 */
#include "cucumbersteps/kit/CukeEngine.h"

#include "cucumbersteps/kit/ScenarioScope.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace cucumber {
namespace internal {

namespace {

// The id as the registry knows it; 0 (no entry) for anything but digits.
int parseId(const std::string& id)
{
    // Nine digits, at most 999999999, fit an int, whereas atoi is undefined on overflow. "12a" and
    // "-1" give 0 as well.
    if (id.empty() || id.size() > 9 ||
        !std::all_of(id.begin(), id.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return 0;
    return std::atoi(id.c_str());
}

std::string upperCase(std::string text)
{
    // The unsigned char parameter matters: toupper is undefined for negative char values, which
    // UTF-8 bytes can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Text as the inside of a C++ string literal.
std::string cppLiteral(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

std::vector<StepMatch> CukeEngine::stepMatches(const std::string& name) const { return _steps.stepMatches(name); }

void CukeEngine::beginScenario(const std::vector<std::string>&) {}

void CukeEngine::endScenario(const std::vector<std::string>&) { ContextManager::purgeContexts(); }

InvokeResult CukeEngine::invokeStep(const std::string& id, const std::vector<std::string>& args,
                                    const std::vector<std::vector<std::string>>& table)
{
    InvokeArgs invokeArgs;
    invokeArgs.args = args;
    try {
        // Rows that differ in length from the header throw here, so the step is not run with a
        // damaged table.
        invokeArgs.table = Table::fromRows(table);
    } catch (const std::exception&) {
        return InvokeResult::failure("Unable to decode arguments");
    }
    const StepInfo* step = _steps.find(parseId(id));
    if (!step)
        return InvokeResult::failure("Undefined step " + id);
    try {
        return step->invoke(invokeArgs);
    } catch (...) {
        return InvokeResult::failure("Uncatched exception");
    }
}

std::string CukeEngine::escapeRegex(const std::string& text)
{
    static const std::string special = "\\^$.|?*+()[]{}";
    std::string out = "^";
    for (char c : text) {
        if (special.find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    // The anchors make the pattern cover the whole text: "a (b)" becomes "^a \(b\)$".
    return out + "$";
}

std::string CukeEngine::snippetText(const std::string& keyword, const std::string& name,
                                    const std::string& multilineArgClass) const
{
    std::string keywordText = upperCase(keyword);
    // Whitespace would break the macro name, so "Given " becomes GIVEN.
    keywordText.erase(
        std::remove_if(keywordText.begin(), keywordText.end(), [](unsigned char c) { return std::isspace(c); }),
        keywordText.end());
    std::string snippet = keywordText + "(\"" + cppLiteral(escapeRegex(name)) + "\") {\n";
    if (!multilineArgClass.empty())
        snippet += "    // the step carries a " + multilineArgClass + "\n";
    return snippet + "    pending();\n}\n";
}

} // namespace internal
} // namespace cucumber
