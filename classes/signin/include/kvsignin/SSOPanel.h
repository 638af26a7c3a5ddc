#pragma once
// The base of every panel the sign-in controller shows in its panel host: a
// controller of its own layout (named after the class) with a title for the
// host's title label, whether the host offers its cancel button, and the
// hooks the host calls when the panel comes and goes. Each panel is a keypad
// delegate, so it may take the Back key before the host.
//
// Contract:
// - getTitle is empty unless the subclass set it; isCancellable is true
//   unless the subclass says otherwise; the two hooks do nothing.
// - The helpers below tolerate missing (optional) layout nodes.
// - postRetained runs a task on the main thread through the operation pool
//   (at once when there is no pool) with the panel kept alive until then:
//   web-service answers go through it before any node is touched.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include "onlineui/boxes/StdEditBoxController.h"

#include "gx/GXTouchDispatcher.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include <boost/system/error_code.hpp>

namespace VRN {
class OAuthGate;
class WebService;
} // namespace VRN

namespace gx {
namespace extension {

// Small helpers the panels and the controller share.
namespace sso {
std::string localized(const std::string& key);
void setVisible(GXNode* node, bool visible);
void setEnabled(GXNode* node, bool enabled);
void setText(GXNode* label, const std::string& text);
// The standard edit box of a host node, with the delegate, no
// autocorrection and the input flag (plain or masked).
std::unique_ptr<StdEditBoxControllerHost> makeEditBox(GXNode* hostNode, GXEditBoxDelegate* delegate,
                                                      const std::string& placeholder, int inputFlag);
// The text of a host's edit box (empty without one), and setting it.
std::string editBoxText(const std::unique_ptr<StdEditBoxControllerHost>& host);
void setEditBoxText(const std::unique_ptr<StdEditBoxControllerHost>& host, const std::string& text);
// Releases the layout nodes a controller's bindings retained.
void releaseNodes(std::initializer_list<GXNode*> nodes);
std::shared_ptr<VRN::OAuthGate> gate();
// Runs the task on the main thread with the object retained until it ran.
void postRetained(GXObject* object, std::function<void()> task);
// Error text of a failed request, as the log lines have it: message and detail.
std::string describeFailure(const std::string& message, const std::string& detail);
// Whether a finished request failed, and its error text (the error code's
// message and the endpoint's result text); read on the answering thread.
std::pair<bool, std::string> outcome(VRN::WebService* service, const boost::system::error_code& error);
// The account service's error number of a failed request (11, 12, ...), 0 when none.
int errorValue(VRN::WebService* service, const boost::system::error_code& error);
} // namespace sso

class SSOPanel : public NodeController, public GXKeypadDelegate {
public:
    explicit SSOPanel(std::string panelName) : fPanelName(std::move(panelName)) {}

    virtual const std::string& getTitle() const { return fTitle; }
    virtual bool isCancellable() const { return true; }
    virtual void panelDidShow() {}
    virtual void panelDidHide() {}
    const std::string& getPanelName() const { return fPanelName; }

protected:
    void postRetained(std::function<void()> task) { sso::postRetained(this, std::move(task)); }

    std::string fTitle;
    std::string fPanelName;
};

} // namespace extension
} // namespace gx
