#include "kvoffline/RulesScreen.h"

#include "kvoffline/MainScreen.h"
#include "kvoffline/OfflineSupport.h"

#include "gx/GXRGBAProtocol.h"

namespace kvapp {

gx::GXObjectPtr<RulesScreen> RulesScreen::create(const std::string& layoutName)
{
    auto screen = gx::GXObjectPtr<RulesScreen>::adopt(new RulesScreen());
    screen->load(layoutName);
    return screen;
}

RulesScreen::RulesScreen() : gx::extension::Screen("RulesScreen") {}

RulesScreen::~RulesScreen()
{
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
    _animatedBook.clear();
    if (!_rulesController)
        _rulesController = RulesController::create();
    gx::GXNode* root = _rulesController->getRootNode();
    if (!root || !_rulesControllerHost || root->getParent())
        return;
    root->ignoreAnchorPointForPosition(false);
    root->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    const gx::GXSize hostSize = _rulesControllerHost->getContentSize();
    root->setPosition(gx::GXPoint(hostSize.width / 2, hostSize.height / 2));
    _rulesControllerHost->addChild(root);
    _rulesController->showSection(RulesController::kRules);
}

void RulesScreen::_performBack(const std::error_code&)
{
    auto screen = MainScreen::create();
    presentScene(screen.get(), SceneTransition::CrossFade);
}

} // namespace kvapp
