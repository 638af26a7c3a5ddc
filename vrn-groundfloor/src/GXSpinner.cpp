/*
 * Shows a spinner layer whose layout is loaded only for the time it animates. startAnimating loads
 * the content, attaches its root and runs the named timeline; stopAnimating detaches the root and
 * releases the content. _content doubles as the running flag, so either call can be repeated
 * without harm. When _autoAnimatesWhenVisible is set, setVisible and onNodeLoaded make these
 * calls.
 */
#include "groundfloor/GXSpinner.h"

#include "gxext/layout/GXBAnimationManager.h"

#include "gx/GXLog.h"

#include <VRN/Exception.h>

namespace gx {
namespace extension {

const char* const GXSpinner::kLayoutName = "BigSpinner";
const char* const GXSpinner::kTimelineName = "SpinningAnimation";

GXSpinner::~GXSpinner() { stopAnimating(); }

GXSpinner* GXSpinner::create()
{
    auto* spinner = new GXSpinner();
    if (!spinner->init()) {
        spinner->release();
        return nullptr;
    }
    spinner->autorelease();
    return spinner;
}

void GXSpinner::setVisible(bool visible)
{
    bool was = isVisible();
    GXSmartLayer::setVisible(visible);
    // Acts on a change only, so showing an already visible spinner does not restart one stopped by
    // hand.
    if (was == visible || !_autoAnimatesWhenVisible)
        return;
    if (visible)
        startAnimating();
    else
        stopAnimating();
}

void GXSpinner::onNodeLoaded(GXNode*, GXNodeLoader*)
{
    if (_autoAnimatesWhenVisible && isVisible())
        startAnimating();
}

void GXSpinner::startAnimating()
{
    if (_content)
        return;
    auto* content = new Content();
    try {
        content->load(kLayoutName);
    } catch (const VRN::Exception& e) {
        log(LogSeverity::error, "", std::string("GXSpinner: ") + e.message());
        content->release();
        return;
    }
    GXNode* root = content->getRootNode();
    if (!root) {
        content->release();
        return;
    }
    // Set after both load and root lookup succeeded, so a failed start leaves the spinner stopped
    // and free to try again.
    _content = content;
    root->ignoreAnchorPointForPosition(true);
    root->setPosition(GXPoint(0, 0));
    addChild(root);
    setContentSize(root->getContentSize());
    if (auto* manager = dynamic_cast<GXBAnimationManager*>(root->getUserObject()))
        manager->runAnimationsForSequenceNamed(kTimelineName);
}

void GXSpinner::stopAnimating()
{
    if (!_content)
        return;
    if (GXNode* root = _content->getRootNode())
        root->removeFromParentAndCleanup(true);
    Content* content = _content;
    _content = nullptr;
    content->release();
}

} // namespace extension
} // namespace gx
