#pragma once
// What the sign-in steps look at: the running sign-in flow's panel host and
// the panel it shows.
//
// Contract:
// - PanelHost refers to a node found on the main thread; isVisibleOnScreen
//   (step thread) asks the main thread, false when the node is gone or was
//   never found.
// - waitForPanelHost (step thread) looks for "panelHost" in the running
//   scene for 10 s, then waits up to 2 s for it to show; findPanelHost looks
//   once. Both give an empty reference when there is none.
// - waitForPanelHostToGo looks once and, when a host shows, waits up to 10 s
//   for it to go (a flow that has just signed in fades out after its last
//   answer); no host: at once.
// - shownPanel<Panel> (main thread) is the panel the authentication
//   manager's running sign-in flow shows, when it is a Panel; null when no
//   flow runs or it shows another panel.
#include "cucumbersteps/step_definitions/StepContext.h"

namespace gx {
namespace extension {
class SSOPanel;
}
} // namespace gx

namespace CucumberSteps {
namespace SignInPanels {

class PanelHost {
public:
    explicit PanelHost(NodeRef host) : _host(std::move(host)) {}
    bool isVisibleOnScreen() const;

private:
    NodeRef _host;
};

NodeRef waitForPanelHost();
NodeRef findPanelHost();
NodeRef waitForPanelHostToGo();

// Main thread.
gx::extension::SSOPanel* runningFlowPanel();

template <class Panel>
Panel* shownPanel()
{
    return dynamic_cast<Panel*>(runningFlowPanel());
}

} // namespace SignInPanels
} // namespace CucumberSteps
