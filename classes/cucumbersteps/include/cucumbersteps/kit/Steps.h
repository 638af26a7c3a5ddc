#pragma once
// Defines one step: a googletest step class of the given name registered
// with its pattern and its source text (file name and line) while the
// program's static data are set up.
//
// Contract: KV_CUKE_STEP(Name, "pattern") { body } defines class Name with
// the body; its registration id is Name::cukeRegId.
#include "cucumbersteps/kit/BasicStep.h"
#include "cucumbersteps/kit/ScenarioScope.h"
#include "cucumbersteps/kit/StepRegistry.h"

#include <memory>

#define KV_CUKE_STEP(Name, pattern)                                                                                    \
    class Name : public ::cucumber::internal::GTestStep {                                                              \
    public:                                                                                                            \
        static const int cukeRegId;                                                                                    \
                                                                                                                       \
    protected:                                                                                                         \
        void body() override;                                                                                          \
    };                                                                                                                 \
    const int Name::cukeRegId =                                                                                        \
        ::cucumber::internal::registerStep(std::make_shared<::cucumber::internal::StepInvoker<Name>>(                  \
            pattern, ::cucumber::internal::toSourceString(__FILE__, __LINE__)));                                       \
    void Name::body()
