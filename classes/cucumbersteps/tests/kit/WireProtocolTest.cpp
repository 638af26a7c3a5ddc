// The wire protocol as the runner speaks it: one request line in, one
// response line out, over a registry of small steps made here.
#include "cucumbersteps/kit/ScenarioScope.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/kit/WireProtocol.h"

#include "testsupport/Processes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace cucumber::internal;

// Hands literal request lines to a WireProtocolHandler and compares its answers byte for byte,
// with no socket between. The fixture builds a new registry, engine, codec and handler for each
// test. Its small steps pass, fail, stay pending, count or echo a table, so that invoke requests
// meet each of these outcomes. Step ids follow the order of registration in SetUp, and the
// expected answers spell those ids out. Counting steps share a Counter kept in the scenario
// contexts, which outlive a handler and are therefore purged before each test.
struct Counter {
    int steps = 0;
};

class PassingStep : public BasicStep {
protected:
    void body() override {}
};

class FailingStep : public BasicStep {
protected:
    // The quotes inside the message make the answer prove its escaping: they must come back as \"
    // for the line to stay valid JSON.
    void body() override { throw std::runtime_error("it broke: \"quoted\""); }
};

class PendingStep : public BasicStep {
protected:
    void body() override { pending("not yet"); }
};

class CountingStep : public BasicStep {
protected:
    void body() override { ++cucumber::ScenarioScope<Counter>()->steps; }
};

// Answers "rows=<n> first=<cell>" through a failure, so the test sees what the body read.
class TableStep : public BasicStep {
protected:
    void body() override
    {
        // The first row of the argument names the columns, so [["name","width"],["hd","1280"]]
        // gives one hash and the message "rows=1 first=hd".
        const auto& rows = getArgTable().hashes();
        throw std::runtime_error("rows=" + std::to_string(rows.size()) +
                                 " first=" + (rows.empty() ? "" : rows[0].at("name")));
    }
};

class WireProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        cucumber::ContextManager::purgeContexts();
        add<PassingStep>("^I pass$");
        add<FailingStep>("^I fail$");
        add<PendingStep>("^I am pending$");
        add<CountingStep>("^I count$");
        add<TableStep>("^a table$");
        add<PassingStep>("^I type \"(.+)\" in player ([1-5]) name$");
        add<PassingStep>("^I (?:maybe )?(also )?pass too$");
    }
    template <class T>
    void add(const char* pattern)
    {
        // The size is read before the step is added, so the source label carries the same number
        // as the id: the sixth pattern gets "file.cpp:6".
        steps.add(std::make_shared<StepInvoker<T>>(pattern, "file.cpp:" + std::to_string(steps.size() + 1)));
    }
    std::string handle(const std::string& line) { return handler.handle(line); }

    // Members are built in this order, and each one needs those above it. SetUp fills the registry
    // after the engine is built on it.
    StepManager steps;
    CukeEngine engine{steps};
    RapidJsonWireMessageCodec codec;
    WireProtocolHandler handler{codec, engine};
};

TEST_F(WireProtocol, AnswersEachRequestAsTheRunnerExpects)
{
    // Malformed or unknown requests get a bare "fail", while a failure while invoking carries a
    // message. In the last table case a row is shorter than its header, and the answer is a
    // decoding failure instead of the body's text.
    struct Case {
        const char* request;
        const char* response;
    } cases[] = {
        {"garbage", R"(["fail"])"},
        {"", R"(["fail"])"},
        {R"(["step_matches"])", R"(["fail"])"},
        {R"(["step_matches",{"name_to_match":7}])", R"(["fail"])"},
        {R"(["dance",{}])", R"(["fail"])"},
        {R"(["invoke",{"id":"1","args":[7]}])", R"(["fail"])"},
        {R"(["step_matches",{"name_to_match":"nothing like it"}])", R"(["success",[]])"},
        {R"(["step_matches",{"name_to_match":"I pass"}])",
         R"(["success",[{"id":"1","args":[],"source":"file.cpp:1","regexp":"^I pass$"}]])"},
        {R"(["begin_scenario"])", R"(["success"])"},
        {R"(["begin_scenario",{"tags":["wip"]}])", R"(["success"])"},
        {R"(["invoke",{"id":"1","args":[]}])", R"(["success"])"},
        {R"(["invoke",{"id":"2","args":[]}])", R"(["fail",{"message":"it broke: \"quoted\""}])"},
        {R"(["invoke",{"id":"3","args":[]}])", R"(["pending","not yet"])"},
        {R"(["invoke",{"id":"99","args":[]}])", R"(["fail",{"message":"Undefined step 99"}])"},
        {R"(["invoke",{"id":"5","args":[[["name","width"],["hd","1280"]]]}])",
         R"(["fail",{"message":"rows=1 first=hd"}])"},
        {R"(["invoke",{"id":"5","args":[[["name","width"],["hd"]]]}])",
         R"(["fail",{"message":"Unable to decode arguments"}])"},
        {R"(["end_scenario"])", R"(["success"])"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handle(c.request), c.response) << c.request;
}

// Lines the runner never sends but anyone on the port can: each is refused
// with an answer, never a crash of the server's thread. Run in a child, so
// that a crash fails the case instead of the test program.
TEST_F(WireProtocol, LongStepTextsAndDeepNestingAreRefusedWithAnAnswer)
{
    // The name goes into the JSON as it is, so it must not need escaping.
    const auto matching = [](const std::string& name) {
        return R"(["step_matches",{"name_to_match":"I type \")" + name + R"(\" in player 2 name"}])";
    };
    // The fixed words take 26 bytes, which leaves 4070 for the name and makes a text of exactly
    // 4096 bytes, the longest one accepted. The second group then starts at 8 + 4070 + 12, the
    // size plus 20 expected below.
    const std::string longest(StepInfo::kMaxTextBytes - std::string("I type \"\" in player 2 name").size(), 'a');
    std::string deepObject;
    for (int i = 0; i < 200000; ++i)
        deepObject += R"({"a":)";
    struct Case {
        std::string request;
        std::string response;
    } cases[] = {
        {matching(longest), R"(["success",[{"id":"6","args":[{"val":")" + longest + R"(","pos":8},{"val":"2","pos":)" +
                                std::to_string(longest.size() + 20) +
                                R"(}],"source":"file.cpp:6","regexp":"^I type \"(.+)\" in player ([1-5]) name$"}]])"},
        {matching(longest + "a"), R"(["fail",{"message":"The step text is longer than 4096 bytes"}])"},
        {matching(std::string(40000, 'a')), R"(["fail",{"message":"The step text is longer than 4096 bytes"}])"},
        {std::string(1000000, '['), R"(["fail"])"},
        {deepObject, R"(["fail"])"},
        {"[\"step_matches\"," + std::string(400000, '[') + std::string(400000, ']') + "]", R"(["fail"])"},
    };
    for (const Case& c : cases) {
        // The child reports only a status, so the comparison is made inside it and 0 means equal.
        // The message is cut because some requests are a million bytes long.
        EXPECT_EQ(testsupport::runInChild([&] { return handle(c.request) == c.response ? 0 : 1; }), 0)
            << c.request.substr(0, 80);
    }
    // The refusal itself, seen from here.
    EXPECT_EQ(handle(cases[1].request), cases[1].response);
}

TEST_F(WireProtocol, ArgumentPositionsCountCharactersNotBytes)
{
    // É is two bytes in UTF-8 but one character: the digit stands at 8 + 6 + 12 = 26, where
    // counting bytes would give 27.
    EXPECT_EQ(handle(R"(["step_matches",{"name_to_match":"I type \"Élodie\" in player 2 name"}])"),
              R"(["success",[{"id":"6","args":[{"val":"Élodie","pos":8},{"val":"2","pos":26}],)"
              R"("source":"file.cpp:6","regexp":"^I type \"(.+)\" in player ([1-5]) name$"}]])");
}

TEST_F(WireProtocol, AGroupThatTookNoPartHasNoValueAndNoPosition)
{
    // The optional group still takes its place in the list, with nulls; the (?:maybe ) group
    // captures nothing and is not listed.
    EXPECT_EQ(handle(R"(["step_matches",{"name_to_match":"I maybe pass too"}])"),
              R"(["success",[{"id":"7","args":[{"val":null,"pos":null}],"source":"file.cpp:7",)"
              R"("regexp":"^I (?:maybe )?(also )?pass too$"}]])");
}

TEST_F(WireProtocol, ScenarioContextsLastUntilTheEndOfTheScenario)
{
    handle(R"(["begin_scenario"])");
    handle(R"(["invoke",{"id":"4","args":[]}])");
    handle(R"(["invoke",{"id":"4","args":[]}])");
    EXPECT_EQ(cucumber::ScenarioScope<Counter>()->steps, 2);
    handle(R"(["end_scenario"])");
    // This has to come before the next line, where merely reading the Counter creates a new one.
    EXPECT_EQ(cucumber::ContextManager::size(), 0u);
    EXPECT_EQ(cucumber::ScenarioScope<Counter>()->steps, 0);
}

TEST_F(WireProtocol, SnippetsAreAnchoredEscapedPatternsWithAPendingBody)
{
    // The x delimiter is needed because the step name ends in )", which would close a plain raw
    // string.
    const std::string answer = handle(
        R"x(["snippet_text",{"step_keyword":"Given ","step_name":"I pay $5 (cash)","multiline_arg_class":""}])x");
    // Each backslash is doubled twice: \$ in the pattern is \\$ in a C++ literal and \\\\$ once
    // that is in JSON.
    EXPECT_EQ(answer, R"x(["success","GIVEN(\"^I pay \\\\$5 \\\\(cash\\\\)$\") {\n    pending();\n}\n"])x");
}

TEST(StepTexts, PatternsAreSearchedAsTheyAreWritten)
{
    // A pattern without $ accepts trailing words. [^?!race|power] excludes single characters, not
    // words: "race" fails on its r, "Mountain" passes on its M.
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"^I move off sound$", "I move off sound now", false},
        {"^I put in decline", "I put in decline now", true},
        {"^there are ([0-9]+) ([^?!race|power].*) tokens in region (farm)([1-9]{1}?)$",
         "there are 2 race tokens in region farm1", false},
        {"^there are ([0-9]+) ([^?!race|power].*) tokens in region (farm)([1-9]{1}?)$",
         "there are 2 Mountain tokens in region farm1", true},
        {"^(?:I|[A-E]Player) press(?:es)? (?:the )*([0-9a-zA-Z_]*)$", "BPlayer presses the playButton", true},
    };
    for (const Case& c : cases) {
        // A registry of its own for each case keeps the other patterns from adding matches.
        StepManager steps;
        steps.add(std::make_shared<StepInvoker<PassingStep>>(c.pattern, "x:1"));
        EXPECT_EQ(steps.stepMatches(c.text).size(), c.matches ? 1u : 0u) << c.pattern << " / " << c.text;
    }
}

} // namespace
