/*
 * Shows the rules browser after an opening-book animation. The loaded layout supplies a host node
 * and the book's nodes; when the enter animation ends, the book is removed and the root node of a
 * RulesController is hung in the host, centred and scaled to fit. The controller is created by
 * whichever of the two enter callbacks runs first, and size changes refit the browser through a
 * scheduled call.
 */
#include "kvoffline/RulesScreen.h"

#include "kvoffline/MainScreen.h"
#include "kvoffline/OfflineSupport.h"

#include "groundfloor/GXSmartLayer.h"

#include "gx/GXArray.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXScheduler.h"

#include <algorithm>

namespace kvapp {
namespace {

// Depth-first search that tests the node itself before its children, so the first match in tree
// order wins. A null node gives null, as does a tree without the name.
gx::GXNode* findNamed(gx::GXNode* node, const std::string& name)
{
    if (!node || (node->hasAssignedName() && node->getAssignedName() == name))
        return node;
    if (gx::GXArray* children = node->getChildren())
        for (gx::GXObject* child : *children)
            if (gx::GXNode* found = findNamed(static_cast<gx::GXNode*>(child), name))
                return found;
    return nullptr;
}

} // namespace

gx::GXObjectPtr<RulesScreen> RulesScreen::create(const std::string& layoutName)
{
    auto screen = gx::GXObjectPtr<RulesScreen>::adopt(new RulesScreen());
    screen->load(layoutName);
    return screen;
}

RulesScreen::RulesScreen() : gx::extension::Screen("RulesScreen") {}

RulesScreen::~RulesScreen()
{
    // The bound host is a raw pointer on which the screen holds a reference, so it is given back
    // here.
    if (_rulesControllerHost)
        _rulesControllerHost->release();
}

void RulesScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    gx::extension::Screen::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("rulesControllerHost", &_rulesControllerHost);
    members->addArrayMember("animatedBook", &_animatedBook);
}

void RulesScreen::_onNodeLoaded(gx::GXNode* root)
{
    gx::extension::Screen::_onNodeLoaded(root);
    // Only the closed book shows before the opening animation.
    for (auto& node : _animatedBook)
        if (node->getTag() != 1)
            if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(node.get()))
                rgba->setOpacity(0);
}

void RulesScreen::onEnterTransitionDidFinish()
{
    gx::extension::Screen::onEnterTransitionDidFinish();
    if (!_rulesController)
        _rulesController = RulesController::create();
}

void RulesScreen::_onEnterAnimationFinished()
{
    gx::extension::Screen::_onEnterAnimationFinished();
    for (auto& node : _animatedBook)
        node->removeFromParentAndCleanup(true);
    // Dropping the references makes a second run of this callback find no book nodes to remove.
    _animatedBook.clear();
    if (!_rulesController)
        _rulesController = RulesController::create();
    gx::GXNode* root = _rulesController->getRootNode();
    // A root that already has a parent was hung by an earlier call, and adding it again would give
    // it two places in the tree.
    if (!root || !_rulesControllerHost || root->getParent())
        return;
    root->ignoreAnchorPointForPosition(false);
    root->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    _rulesControllerHost->addChild(root);
    // Called by hand once the root is in the host, because the fit returns early for a root with
    // any other parent.
    _fitBrowser(0);
    _makeTitleClickable(findNamed(root, "sectionTitle"));
    _rulesController->showSection(RulesController::kRules);
}

// Centred in its host and, sized for the whole window, shrunk to fit below
// the Back button.
void RulesScreen::_fitBrowser(float)
{
    gx::GXNode* root = _rulesController ? _rulesController->getRootNode() : nullptr;
    if (!root || !_rulesControllerHost || root->getParent() != _rulesControllerHost)
        return;
    const gx::GXSize host = _rulesControllerHost->getContentSize();
    root->setPosition(gx::GXPoint(host.width / 2, host.height / 2));
    const gx::GXSize size = root->getContentSize();
    // The smallest ratio wins and 1 caps it, so a small browser is not enlarged. A host of 800 x
    // 600 and a browser of 1000 x 800 give min(1, 0.8, 0.75) = 0.75. The size test avoids dividing
    // by zero.
    if (size.width > 0 && size.height > 0)
        root->setScale(std::min({1.0f, host.width / size.width, host.height / size.height}));
}

// The host takes the window's new size at its layout pass: the browser follows a frame later.
void RulesScreen::onSizeChanged(const gx::GXSize& oldSize)
{
    gx::extension::Screen::onSizeChanged(oldSize);
    scheduleOnce(gxschedule_selector(RulesScreen::_fitBrowser), 0);
}

// The section's picture looks like a button: a click on it opens the
// section's first page.
void RulesScreen::_makeTitleClickable(gx::GXNode* title)
{
    // A missing title yields no area, and the browser then works without the clickable picture.
    gx::GXSmartLayer* area = title ? gx::GXSmartLayer::create() : nullptr;
    if (!area)
        return;
    area->setContentSize(title->getContentSize());
    area->setAssignedName("sectionTitleButton");
    // The screen holds the tree the area lives in: it outlives every touch.
    area->setTouchCallback([this](gx::GXSmartLayer* layer, gx::GXSmartLayer::TouchSequence phase, gx::GXTouch* touch,
                                  gx::GXEvent*) {
        // Only a touch that ends inside the area counts, so sliding off before lifting cancels the
        // click.
        if (phase == gx::GXSmartLayer::TouchSequence::Ended && layer->hitTest(touch->getLocation()) && _rulesController)
            _rulesController->showSection(_rulesController->getCurrentSection());
        return true;
    });
    title->addChild(area);
}

void RulesScreen::_performBack(const std::error_code&)
{
    auto screen = MainScreen::create();
    presentScene(screen.get(), SceneTransition::CrossFade);
}

} // namespace kvapp
