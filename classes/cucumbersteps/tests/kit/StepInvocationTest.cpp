// Registration, argument rules and failure texts of step invocations.
#include "cucumbersteps/kit/BasicStep.h"
#include "cucumbersteps/kit/StepRegistry.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace cucumber::internal;

// A step whose body the test gives; it records what it read.
struct Probe {
    // Static because the invoker creates the step object itself, which leaves no way to hand it a
    // body or to ask it afterwards what it read.
    static std::function<void(class ProbeStep&)> body;
    static std::string seen;
};
std::function<void(ProbeStep&)> Probe::body;
std::string Probe::seen;

// Opens the protected parts of a step to the tests: arg and declarePending forward to the base
// class, and body runs whatever function Probe holds at the time.
class ProbeStep : public GTestStep {
public:
    template <class T>
    T arg()
    {
        return getInvokeArg<T>();
    }
    void declarePending(const std::string& text) { pending(text); }
    int field = 0;

protected:
    void body() override { Probe::body(*this); }
};

// Invokes the probe; this program's own checks go back to not throwing afterwards.
InvokeResult invokeWith(std::vector<std::string> args, std::function<void(ProbeStep&)> body)
{
    // Has to be set before invoke, which creates the step and runs this function. The pattern and
    // source given to the invoker are mere fillers, as invoke is called directly with the
    // arguments.
    Probe::body = std::move(body);
    StepInvoker<ProbeStep> invoker("^x$", "x:1");
    InvokeResult result = invoker.invoke(InvokeArgs{std::move(args), {}});
    GTEST_FLAG_SET(throw_on_failure, false);
    return result;
}

std::string twoArgs(ProbeStep& s)
{
    // Read in its own statement because the operands of + may be evaluated in either order, which
    // could turn "ab" into "ba".
    const std::string first = s.arg<std::string>();
    return first + s.arg<std::string>();
}

TEST(StepRegistration, IdsFollowRegistrationOrderFromOne)
{
    // A manager of the test's own, so the ids start at 1 whatever other steps are registered.
    StepManager steps;
    EXPECT_EQ(steps.add(std::make_shared<StepInvoker<ProbeStep>>("^a$", "a.cpp:1")), 1);
    EXPECT_EQ(steps.add(std::make_shared<StepInvoker<ProbeStep>>("^b$", "a.cpp:2")), 2);
    // ASSERT rather than EXPECT, so the test stops before the next line uses a null step.
    ASSERT_NE(steps.find(2), nullptr);
    EXPECT_EQ(steps.find(2)->pattern, "^b$");
    EXPECT_EQ(steps.find(3), nullptr);
}

TEST(StepRegistration, SourceIsTheFileNameAndLine)
{
    EXPECT_EQ(toSourceString("/work/classes/cucumbersteps/src/settingssteps.cpp", 12), "settingssteps.cpp:12");
    // Backslashes separate folders too, and a bare file name is kept whole.
    EXPECT_EQ(toSourceString("C:\\src\\step_definitions\\screensteps.cpp", 7), "screensteps.cpp:7");
    EXPECT_EQ(toSourceString("ingamesteps.cpp", 3), "ingamesteps.cpp:3");
}

TEST(StepArguments, AreReadInGroupOrderWithTheKitsRules)
{
    // Conversion takes the leading number, so "42abc" reads as 42, and leading blanks are skipped.
    // A number too large for int fails with the same text as one that is no number. Reading more
    // arguments than there are fails, while leaving some unread does not.
    struct Case {
        std::vector<std::string> args;
        std::function<std::string(ProbeStep&)> read;
        std::string outcome; // what the body saw, or the failure text
    } cases[] = {
        {{"42abc"}, [](ProbeStep& s) { return std::to_string(s.arg<int>()); }, "42"},
        {{"  7"}, [](ProbeStep& s) { return std::to_string(s.arg<int>()); }, "7"},
        {{"-3"}, [](ProbeStep& s) { return std::to_string(s.arg<short>()); }, "-3"},
        {{"abc"}, [](ProbeStep& s) { return std::to_string(s.arg<int>()); }, "Cannot convert parameter"},
        {{"99999999999"}, [](ProbeStep& s) { return std::to_string(s.arg<int>()); }, "Cannot convert parameter"},
        {{"a", "b"}, twoArgs, "ab"},
        {{"a"}, twoArgs, "Parameter not found"},
        {{"a", "b", "c"}, [](ProbeStep& s) { return s.arg<std::string>(); }, "a"},
    };
    for (const Case& c : cases) {
        // The body stores its result in Probe::seen, which is consulted only on success; after a
        // failure it may still hold the text of an earlier case.
        const InvokeResult result = invokeWith(c.args, [&](ProbeStep& s) { Probe::seen = c.read(s); });
        const std::string outcome = result.isSuccess() ? Probe::seen : result.description();
        EXPECT_EQ(outcome, c.outcome) << c.args.front();
    }
}

TEST(StepInvocation, FailuresCarryTheTextOfWhatWasThrown)
{
    // Each case ends the body in a different way. Exceptions, std::string and C strings pass their
    // text on, whereas a thrown int has none and is reported as "Unknown exception". Pending is a
    // result type of its own, apart from failure.
    struct Case {
        std::function<void(ProbeStep&)> body;
        InvokeResultType type;
        std::string text;
    } cases[] = {
        {[](ProbeStep&) {}, InvokeResultType::Success, ""},
        {[](ProbeStep& s) { s.declarePending("later"); }, InvokeResultType::Pending, "later"},
        {[](ProbeStep&) { throw std::logic_error("logic"); }, InvokeResultType::Failure, "logic"},
        {[](ProbeStep&) { throw std::string("a string"); }, InvokeResultType::Failure, "a string"},
        {[](ProbeStep&) { throw "a C string"; }, InvokeResultType::Failure, "a C string"},
        {[](ProbeStep&) { throw 42; }, InvokeResultType::Failure, "Unknown exception"},
    };
    for (const Case& c : cases) {
        const InvokeResult result = invokeWith({}, c.body);
        EXPECT_EQ(result.type(), c.type) << c.text;
        EXPECT_EQ(result.description(), c.text);
    }
}

TEST(StepInvocation, EveryInvocationHasAFreshStepObject)
{
    // Starts at -1 so that 0 can come only from the second body having run. Had the object been
    // reused, the 5 left by the first would show up.
    int seen = -1;
    invokeWith({}, [](ProbeStep& s) { s.field = 5; });
    invokeWith({}, [&](ProbeStep& s) { seen = s.field; });
    EXPECT_EQ(seen, 0);
}

TEST(StepInvocation, AFailedCheckEndsTheBodyWithGoogletestsReport)
{
    bool after = false;
    // Begins as success, so the Failure expected below can come only from the invocation.
    InvokeResult result = InvokeResult::success();
    // Catches the report of the deliberately failed check, which would otherwise fail this test,
    // and requires it to contain "myScore".
    EXPECT_NONFATAL_FAILURE(result = invokeWith({},
                                                [&](ProbeStep&) {
                                                    const int myScore = 7;
                                                    EXPECT_EQ(myScore, 5);
                                                    after = true;
                                                }),
                            "myScore");
    EXPECT_EQ(result.type(), InvokeResultType::Failure);
    EXPECT_NE(result.description().find("myScore"), std::string::npos) << result.description();
    EXPECT_NE(result.description().find("StepInvocationTest.cpp"), std::string::npos) << result.description();
    // The failed EXPECT_EQ throws during an invocation, so the assignment after it is never
    // reached.
    EXPECT_FALSE(after);
}

} // namespace
