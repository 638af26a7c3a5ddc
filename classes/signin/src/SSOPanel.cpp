/*
 * Shared helpers for the sign-in panels: access to nodes, labels and edit boxes that tolerates
 * null, posting work to the main thread, and turning a finished web service call into a result
 * with a readable message. makeEditBox builds the host that editBoxText and setEditBoxText take
 * later.
 */
#include "kvsignin/SSOPanel.h"

#include "gxext/controls/GXControl.h"

#include "webservices/Authentication.h"
#include "webservices/Endpoint.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXStringPool.h"

namespace gx {
namespace extension {
namespace sso {

std::string localized(const std::string& key)
{
    GXStringPool* pool = GXStringPool::sharedInstance();
    return pool ? pool->stdStringForKey(key, "") : std::string();
}

void setVisible(GXNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

void setEnabled(GXNode* node, bool enabled)
{
    // The cast gives null for a null node and for one that is not a GXControl, so both are
    // ignored.
    if (auto* control = dynamic_cast<GXControl*>(node))
        control->setEnabled(enabled);
}

void setText(GXNode* label, const std::string& text)
{
    if (auto* rgba = dynamic_cast<GXLabelProtocol*>(label))
        rgba->setString(text.c_str());
}

std::unique_ptr<StdEditBoxControllerHost> makeEditBox(GXNode* hostNode, GXEditBoxDelegate* delegate,
                                                      const std::string& placeholder, int inputFlag)
{
    const int autocorrectionOff = 1;
    auto host = std::make_unique<StdEditBoxControllerHost>(hostNode);
    host->createEditBox(delegate, "", placeholder);
    // The options are set only if a box came into being; the host is returned either way, which is
    // why the text helpers below check each step again.
    if (GXEditBox* box = host->getEditBoxController()->getEditBox()) {
        box->setAutocorrectionType(autocorrectionOff);
        box->setInputFlag(inputFlag);
    }
    return host;
}

std::string editBoxText(const std::unique_ptr<StdEditBoxControllerHost>& host)
{
    EditBoxController* controller = host ? host->getEditBoxController() : nullptr;
    GXEditBox* box = controller ? controller->getEditBox() : nullptr;
    return box ? box->getText() : std::string();
}

void setEditBoxText(const std::unique_ptr<StdEditBoxControllerHost>& host, const std::string& text)
{
    EditBoxController* controller = host ? host->getEditBoxController() : nullptr;
    if (GXEditBox* box = controller ? controller->getEditBox() : nullptr)
        box->setText(text.c_str());
}

// Null entries are skipped, so a destructor can pass members that were never bound. The caller's
// pointers are not cleared.
void releaseNodes(std::initializer_list<GXNode*> nodes)
{
    for (GXNode* node : nodes)
        if (node)
            node->release();
}

std::shared_ptr<VRN::OAuthGate> gate() { return authentication::AuthenticationManager::getOAuthGate(); }

void postRetained(GXObject* object, std::function<void()> task)
{
    // The captured reference keeps the object alive until the queued task has run. Without a pool
    // the task runs right here, before the caller continues.
    GXObjectPtr<GXObject> kept(object);
    auto pool = GXOperationPool::instance();
    if (!pool) {
        task();
        return;
    }
    pool->executeInMainThread([kept, task = std::move(task)] { task(); });
}

std::string describeFailure(const std::string& message, const std::string& detail)
{
    return message + " [" + detail + "]";
}

std::pair<bool, std::string> outcome(VRN::WebService* service, const boost::system::error_code& error)
{
    const bool failed = error || !service || !service->isSuccessful();
    // An error passed in wins over the service's own. With the message "timed out" and a service
    // that is not an Endpoint, the text becomes "timed out [FAILED]".
    const boost::system::error_code code = error ? error : (service ? service->getError() : error);
    auto* endpoint = dynamic_cast<VRN::Endpoint*>(service);
    return {failed, describeFailure(code.message(), endpoint ? endpoint->logResult() : std::string("FAILED"))};
}

int errorValue(VRN::WebService* service, const boost::system::error_code& error)
{
    if (error)
        return error.value();
    return service && !service->isSuccessful() ? service->getError().value() : 0;
}

} // namespace sso
} // namespace extension
} // namespace gx
