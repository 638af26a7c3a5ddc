/*
 * Finds the sign-in panel's host node by name and waits for it to show or go, using the timed
 * waits of StepContext, and gives access to the running sign-in flow's panel.
 */
#include "cucumbersteps/step_definitions/SignInPanels.h"

#include "cucumbersteps/bridge/MainThread.h"

#include "kvsignin/SSOController.h"
#include "kvsignin/SignInFlow.h"

#include "webservices/Authentication.h"

namespace CucumberSteps {
namespace SignInPanels {

namespace {

constexpr long long kShowMs = 2000;

} // namespace

bool PanelHost::isVisibleOnScreen() const
{
    return MainThread::call([&] {
        gx::GXNode* node = StepContext::resolve(_host);
        return node != nullptr && node->isVisibleOnScreen();
    });
}

NodeRef waitForPanelHost()
{
    const NodeRef host = StepContext::waitForNodeByName("panelHost", StepContext::kNamedTimeoutMs);
    StepContext::waitUntilVisible(host, kShowMs);
    return host;
}

NodeRef findPanelHost()
{
    return MainThread::call([] { return StepContext::refOf(StepContext::findNodeByName("panelHost")); });
}

NodeRef waitForPanelHostToGo()
{
    const NodeRef host = findPanelHost();
    // With no host found, the ref is empty and this returns at once.
    StepContext::waitUntilNotVisible(host, StepContext::kNamedTimeoutMs);
    return host;
}

gx::extension::SSOPanel* runningFlowPanel()
{
    // Unlike the functions above, this does not move to the main thread itself. It returns null
    // when the flow has no controller.
    const std::shared_ptr<authentication::SignInFlow> flow =
        authentication::AuthenticationManager::getSignInController();
    gx::extension::SSOController* controller = kvapp::signInController(flow.get());
    return controller ? controller->getPanel().get() : nullptr;
}

} // namespace SignInPanels
} // namespace CucumberSteps
