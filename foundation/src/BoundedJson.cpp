/*
 * Measures the nesting of JSON text before Boost's property tree reader or RapidJSON sees it,
 * since both recurse per level and deep input could exhaust the stack. Text over the limit reaches
 * neither: the tree readers throw, the document reader returns false.
 */
#include "VRN/BoundedJson.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <iterator>
#include <sstream>

namespace VRN {

namespace {

const std::string& tooDeepMessage()
{
    static const std::string message = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return message;
}

} // namespace

// Counts open brackets outside strings without matching their kinds: with maxDepth 2, "[[],[]]"
// peaks at 2 and passes, "[[[" returns true at the third.
bool jsonNestsDeeperThan(const char* data, std::size_t size, std::size_t maxDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

void readJsonTree(const std::string& text, boost::property_tree::ptree& tree)
{
    // Throws the type read_json throws for malformed text, so one handler covers both.
    if (jsonNestsDeeperThan(text.data(), text.size(), kMaxJsonDepth))
        throw boost::property_tree::json_parser_error(tooDeepMessage(), "", 0);
    std::istringstream in(text);
    boost::property_tree::read_json(in, tree);
}

void readJsonTree(std::istream& in, boost::property_tree::ptree& tree)
{
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    readJsonTree(text, tree);
}

bool parseJsonDocument(rapidjson::Document& document, const char* data, std::size_t size, std::string* error)
{
    if (jsonNestsDeeperThan(data, size, kMaxJsonDepth)) {
        // Clears earlier contents, since no parse will replace them.
        document.SetNull();
        if (error)
            *error = tooDeepMessage();
        return false;
    }
    document.Parse(data, size);
    if (!document.HasParseError())
        return true;
    if (error)
        *error = std::string(rapidjson::GetParseError_En(document.GetParseError())) + " (offset " +
                 std::to_string(document.GetErrorOffset()) + ")";
    return false;
}

} // namespace VRN
