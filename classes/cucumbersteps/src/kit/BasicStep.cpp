/*
 * Runs one step body and turns whatever it does into an InvokeResult, so no exception leaves
 * invoke. invoke resets the per-call state, calls the virtual invokeStepBody and then looks at the
 * pending flag. GTestStep overrides that middle part to prepare googletest before the body.
 */
#include "cucumbersteps/kit/BasicStep.h"

#include <gtest/gtest.h>

#include <mutex>

namespace cucumber {
namespace internal {

namespace {

// The flags are set at every invocation: a test program may have changed them between two.
void initGoogleTest()
{
    static std::once_flag once;
    std::call_once(once, [] {
        int argc = 1;
        char name[] = "cucumber-cpp";
        char* argv[] = {name, nullptr};
        ::testing::InitGoogleTest(&argc, argv);
    });
    // Makes a failed check throw an exception derived from std::runtime_error, which ends the body
    // and is caught in GTestStep::invokeStepBody.
    GTEST_FLAG_SET(throw_on_failure, true);
    GTEST_FLAG_SET(break_on_failure, false);
    GTEST_FLAG_SET(catch_exceptions, true);
}

} // namespace

InvokeResult BasicStep::invoke(const InvokeArgs& args)
{
    // Points at the caller's arguments, so they must outlive the call; the index restarts because
    // the same step object may be invoked again.
    _args = &args;
    _argIndex = 0;
    _pending = false;
    try {
        InvokeResult result = invokeStepBody();
        if (_pending)
            return InvokeResult::pending(_pendingDescription);
        return result;
    } catch (const std::exception& e) {
        return InvokeResult::failure(e.what());
    } catch (const std::string& text) {
        return InvokeResult::failure(text);
    } catch (const char* text) {
        return InvokeResult::failure(text ? text : "");
    } catch (...) {
        return InvokeResult::failure("Unknown exception");
    }
}

InvokeResult BasicStep::invokeStepBody()
{
    body();
    return InvokeResult::success();
}

void BasicStep::pending(const std::string& description)
{
    // Does not leave the body; invoke reads the flag after the body has returned.
    _pending = true;
    _pendingDescription = description;
}

const Table& BasicStep::getArgTable() const
{
    // Static because a reference to it is returned.
    static const Table empty;
    return _args ? _args->table : empty;
}

std::string BasicStep::nextArgText()
{
    const unsigned int index = _argIndex++;
    // std::invalid_argument is no runtime_error, so it passes GTestStep's handler and becomes a
    // failure in invoke.
    if (!_args || index >= _args->args.size())
        throw std::invalid_argument("Parameter not found");
    return _args->args[index];
}

InvokeResult GTestStep::invokeStepBody()
{
    initGoogleTest();
    try {
        body();
    } catch (const std::runtime_error& e) {
        return InvokeResult::failure(e.what());
    }
    return InvokeResult::success();
}

} // namespace internal
} // namespace cucumber
