// JSON from outside with a bound on its nesting: the count ignores brackets
// inside strings, a text at the bound reads, one level more is refused before
// either reader recurses into it.
#include "VRN/BoundedJson.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sstream>
#include <string>

using namespace VRN;

namespace {

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// An array nested `levels` deep holding a one-member object at the bottom.
std::string nested(std::size_t levels)
{
    return repeated("[", levels - 1) + "{\"a\":\"b\"}" + repeated("]", levels - 1);
}

TEST(BoundedJson, CountsOnlyTheLevelsOutsideStrings)
{
    struct Case {
        std::string text;
        std::size_t maxDepth;
        bool deeper;
    } cases[] = {
        {"", 0, false},
        {"7", 0, false},
        {"[]", 0, true},
        {"[]", 1, false},
        {"[[],{},[]]", 1, true},
        {"[[],{},[]]", 2, false},
        {"[\"[[[[\"]", 1, false},
        {"[\"\\\"[[[[\"]", 1, false}, // an escaped quote does not end the string
        {"[\"\\\\\",[[]]]", 2, true}, // an escaped backslash does not escape the quote
        {"]]]][[", 2, false},         // closing more than was opened counts from nothing
        {"{\"a\":{\"b\":[1]}}", 3, false},
        {"{\"a\":{\"b\":[1]}}", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonNestsDeeperThan(c.text.data(), c.text.size(), c.maxDepth), c.deeper)
            << c.text << " / " << c.maxDepth;
}

TEST(BoundedJson, TheTreeReaderTakesTheBoundAndRefusesOneLevelMore)
{
    boost::property_tree::ptree tree;
    readJsonTree(nested(kMaxJsonDepth), tree);
    EXPECT_EQ(tree.size(), 1u);
    const std::string tooDeep[] = {nested(kMaxJsonDepth + 1), repeated("[", 1000000), repeated("{\"a\":", 200000)};
    for (const std::string& text : tooDeep) {
        boost::property_tree::ptree kept;
        kept.put("kept", "1");
        try {
            readJsonTree(text, kept);
            ADD_FAILURE() << "read " << text.size() << " bytes";
        } catch (const boost::property_tree::json_parser_error& e) {
            EXPECT_NE(std::string(e.what()).find("nested deeper than 100 levels"), std::string::npos) << e.what();
        }
        EXPECT_EQ(kept.get<std::string>("kept"), "1");
    }
    std::istringstream stream("{\"lifetime\":{\"games\":\"12\"}}");
    readJsonTree(stream, tree);
    EXPECT_EQ(tree.get<std::string>("lifetime.games"), "12");
}

TEST(BoundedJson, TheDocumentReaderTakesTheBoundAndSaysWhyItRefuses)
{
    struct Case {
        std::string text;
        bool parses;
        std::string error;
    } cases[] = {
        {nested(kMaxJsonDepth), true, ""},
        {nested(kMaxJsonDepth + 1), false, "nested deeper than 100 levels"},
        {repeated("[", 1000000), false, "nested deeper than 100 levels"},
        {repeated("{\"a\":", 200000), false, "nested deeper than 100 levels"},
        {"[1,", false, "Invalid value. (offset 3)"},
    };
    for (const Case& c : cases) {
        rapidjson::Document document;
        std::string error;
        EXPECT_EQ(parseJsonDocument(document, c.text.data(), c.text.size(), &error), c.parses) << c.text.size();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(document.IsArray(), c.parses);
    }
}

} // namespace
