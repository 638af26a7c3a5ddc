// The step that switches the language of the texts.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvapp/ApplicationBase.h"

#include "gx/GXStringPool.h"

#include <gtest/gtest.h>

namespace CucumberSteps {

void linkLocalizationSteps() {}

KV_CUKE_STEP(LocalizationSteps26, "^I set the language to (en|fr|de|es|nl|ja|it)$")
{
    const std::string language = getInvokeArg<std::string>();
    MainThread::run([&] {
        VRN::ApplicationBase* app = VRN::ApplicationBase::sharedApplication();
        const std::string lprojFolder = app && app->isLanguageSupported(language) ? language + ".lproj" : "en.lproj";
        if (language != "en") {
            EXPECT_TRUE(lprojFolder != "en.lproj");
        }
        // On the main thread, so that no lookup runs while the pool goes; the next one loads the new language.
        app->setResourceLanguage(lprojFolder.substr(0, lprojFolder.size() - 6));
        gx::GXStringPool::flushSharedInstance();
    });
}

} // namespace CucumberSteps
