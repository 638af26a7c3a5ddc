/*
 * Cuts pieces out of a save decoded to indented text and collects the token type numbers found in
 * them. Blocks are found by their exact indentation and line feeds, so text laid out otherwise
 * yields empty results. The hand is read from the player's block, while the regions are read line
 * by line from the whole text.
 */
#include "testsupport/DecodedSave.h"

#include <regex>
#include <sstream>

namespace testsupport {

std::string playerBlock(const std::string& decoded, int localId)
{
    // The line feed after the id keeps player 1 from matching player 12.
    const size_t at = decoded.find("  players {\n    local_id: " + std::to_string(localId) + "\n");
    if (at == std::string::npos)
        return {};
    return decoded.substr(at, decoded.find("\n  }\n", at) - at);
}

std::multiset<int> tokenTypes(const std::string& text)
{
    std::multiset<int> out;
    const std::regex type("token_type_id: ([0-9]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), type), end; it != end; ++it)
        out.insert(std::stoi((*it)[1]));
    return out;
}

std::multiset<int> handTokenTypes(const std::string& decoded, int localId)
{
    const std::string block = playerBlock(decoded, localId);
    const size_t hand = block.find("    tokens_in_hand {\n");
    if (hand == std::string::npos)
        return {};
    // No line feed is asked for after the brace: when the hand comes last in the block,
    // playerBlock has cut the text right there.
    return tokenTypes(block.substr(hand, block.find("\n    }", hand) - hand));
}

std::map<int, std::multiset<int>> regionTokenTypes(const std::string& decoded)
{
    std::map<int, std::multiset<int>> out;
    std::istringstream lines(decoded);
    std::string line;
    const std::regex index("    region_index: ([0-9]+)"), type(" *token_type_id: ([0-9]+)");
    int region = -1; // -2: inside a region state whose index is not read yet
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line == "  region_states {")
            region = -2;
        else if (line == "  }")
            region = -1;
        else if (region == -2 && std::regex_match(line, m, index))
            out[region = std::stoi(m[1])];
        else if (region >= 0 && std::regex_match(line, m, type))
            out[region].insert(std::stoi(m[1]));
    }
    return out;
}

} // namespace testsupport
