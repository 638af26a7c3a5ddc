// The step that switches the language of the texts for the rest of the run:
// the language's folder goes first in the resource search paths and the
// shared string pool is released, so that the next localised text comes from
// the new folder. The language is not stored in the settings.
//
// A code of the step's list that the program has no texts for fails before
// anything changes; "en" always works.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Checks.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvapp/ApplicationBase.h"

#include "gx/GXStringPool.h"

#include <gmock/gmock.h>

namespace CucumberSteps {

void linkLocalizationSteps() {}

// The pool is released on the main thread, so that no lookup runs while it
// goes and the next one sees the new search paths.
KV_CUKE_STEP(LocalizationSteps26, "^I set the language to (en|fr|de|es|nl|ja|it)$")
{
    const std::string language = getInvokeArg<std::string>();
    MainThread::run([&] {
        VRN::ApplicationBase* app = VRN::ApplicationBase::sharedApplication();
        ASSERT_THAT(app, ::testing::NotNull());
        std::string lprojFolder = "en.lproj";
        if (app->isLanguageSupported(language))
            lprojFolder = language + ".lproj";
        if (language != "en") {
            KV_EXPECT_TRUE(lprojFolder != "en.lproj");
        }
        app->setResourceLanguage(lprojFolder.substr(0, lprojFolder.size() - std::string(".lproj").size()));
        gx::GXStringPool::flushSharedInstance();
    });
}

} // namespace CucumberSteps
