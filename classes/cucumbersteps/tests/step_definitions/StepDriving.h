#pragma once
// What the scene tests share to drive steps: a window whose main thread
// runs the steps' work (the operation pool, a step limit of 60 s, every step
// definition linked; the scenario contexts dropped at the end), a step text
// invoked as the runner would (matched to exactly one definition, its
// captures as the arguments), and a button that counts its presses.
#include "GroundfloorTestSupport.h"

#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/CukeEngine.h"
#include "cucumbersteps/kit/ScenarioScope.h"
#include "cucumbersteps/kit/StepClock.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "gxext/controls/GXControlButton.h"

#include "gx/GXOperationPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cucumbertest {

class StepWindowTest : public gftest::WindowFrameworkTest {
protected:
    void SetUp() override
    {
        WindowFrameworkTest::SetUp();
        gx::GXOperationPool::createInstance();
        gx::GXOperationPool::attachToDirector();
        CucumberSteps::MainThread::setStepLimit(std::chrono::seconds(60));
        CucumberSteps::linkStepDefinitions();
    }
    void TearDown() override
    {
        cucumber::ContextManager::purgeContexts();
        cucumber::internal::StepClock::resume();
        CucumberSteps::MainThread::setStepLimit(
            std::chrono::seconds(CucumberSteps::MainThread::kDefaultStepLimitSeconds));
        gx::GXOperationPool::destroyInstance();
        WindowFrameworkTest::TearDown();
    }
};

// Runs on the calling thread; a text matching no definition or several fails without running.
inline cucumber::internal::InvokeResult invokeText(cucumber::internal::CukeEngine& engine, const std::string& text)
{
    const auto matches = engine.stepMatches(text);
    if (matches.size() != 1)
        return cucumber::internal::InvokeResult::failure(std::to_string(matches.size()) +
                                                         " definitions match: " + text);
    std::vector<std::string> args;
    for (const auto& arg : matches[0].args)
        args.push_back(arg.value.value_or(""));
    cucumber::internal::InvokeResult result = engine.invokeStep(matches[0].id, args, {});
    // A step turns googletest's throw-on-failure on for the process; the test's own checks must not throw.
    GTEST_FLAG_SET(throw_on_failure, false);
    return result;
}

// A button that counts its presses (touch up inside).
class CountingButton : public gx::extension::GXControlButton {
public:
    static CountingButton* create()
    {
        auto* button = new CountingButton();
        return gx::gxKeepIfInitialised(button, button->init());
    }
    void sendActions(gx::extension::GXControlEvent events) override
    {
        if (events == gx::extension::GXControlEvent::TouchUpInside)
            ++presses;
        GXControlButton::sendActions(events);
    }
    int presses = 0;
};

} // namespace cucumbertest
