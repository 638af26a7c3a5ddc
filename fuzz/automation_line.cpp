// One line on the automation port as the wire protocol takes it: decoded,
// run against steps of the program's shapes (a body that does nothing) and
// answered. The steps are this target's own, so nothing of the program runs.
#include "FuzzTarget.h"

#include "cucumbersteps/kit/BasicStep.h"
#include "cucumbersteps/kit/CukeEngine.h"
#include "cucumbersteps/kit/WireProtocol.h"

#include <boost/log/core.hpp>

#include <memory>
#include <string>

namespace {

using namespace cucumber::internal;

class IdleStep : public BasicStep {
protected:
    void body() override { (void)getInvokeArg<std::string>(); }
};

StepManager& steps()
{
    static StepManager manager;
    if (manager.size() == 0) {
        for (const char* pattern :
             {"^I add to the UserDefault the (.*) key (.*) and set it to (.*)$",
              "^I type \"(.+)\" in player ([1-5]) name$", "^(?:I|[A-E]Player) press(?:es)? (?:the )*([0-9a-zA-Z_]*)$"})
            manager.add(std::make_shared<StepInvoker<IdleStep>>(pattern, "fuzz:1"));
    }
    return manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool quiet = (boost::log::core::get()->set_logging_enabled(false), true);
    (void)quiet;
    static CukeEngine engine(steps());
    static const RapidJsonWireMessageCodec codec;
    static const WireProtocolHandler handler(codec, engine);
    (void)handler.handle(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
