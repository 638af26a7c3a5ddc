/*
 * Draws a text tooltip as a panel on the running scene. The implementation object forwards its
 * calls to a reference-counted controller, which sizes the panel to its text, places it near a
 * point and fades it in or out. The text should be set before showing, as the placement relies on
 * the panel's size at that moment. During the fade-out the running action keeps controller and
 * panel alive, so the implementation can be destroyed meanwhile.
 */
#include "onlineui/boxes/TextTooltipImpl.h"

#include "common/Properties.h"

#include "groundfloor/GXScreen.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXScene.h"

#include <algorithm>
#include <exception>

namespace gx {

namespace {
const int kTooltipZOrder = 100000;
const float kFadeTime = 0.2f;
const GXSize kDefaultMargin(16, 16);

// Takes the panel off the scene once the last reference to it goes.
struct Cleanup {
    explicit Cleanup(GXNode* node) : root(node)
    {
        if (root)
            root->retain();
    }
    ~Cleanup()
    {
        if (!root)
            return;
        root->removeFromParentAndCleanup(false);
        root->release();
    }
    GXNode* root;
};
} // namespace

// --- controller ---

GXObjectPtr<TextTooltipImpl::Controller> TextTooltipImpl::Controller::create()
{
    auto controller = GXObjectPtr<Controller>::adopt(new Controller());
    controller->load("textTooltip");
    return controller;
}

TextTooltipImpl::Controller::~Controller()
{
    if (_label)
        _label->release();
}

void TextTooltipImpl::Controller::_fillBindings(extension::GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("label", &_label);
}

// The width designed in the layout becomes the upper limit for later texts. It has to be read
// here, before setText resizes the root.
void TextTooltipImpl::Controller::_didLoad() { _maxWidth = _rootNode ? _rootNode->getContentSize().width : 0; }

void TextTooltipImpl::Controller::setText(const std::string& text)
{
    auto* label = dynamic_cast<GXLabelTTF*>(_label);
    if (!label || !_rootNode)
        return;
    // Zero dimensions lift the wrapping left by an earlier text, so that the natural width can be
    // measured.
    label->setDimensions(GXSize(0, 0));
    label->setString(text.c_str());
    const GXSize natural = label->getContentSize();
    GXSize margin = kDefaultMargin;
    const std::string marginText = extension::customString(_rootNode, "marginSize");
    if (!marginText.empty()) {
        try {
            margin = GXSize::decode(marginText);
        } catch (const std::exception&) {
            margin = kDefaultMargin;
        }
    }
    // With a margin of 16 and a limit of 200, a natural width of 300 gives 200 and the label wraps
    // at 184; a natural width of 50 gives 66 and the label keeps its 50.
    const float width = std::min(natural.width + margin.width, _maxWidth);
    label->setDimensions(GXSize(std::max(0.0f, width - margin.width), 0));
    const GXSize wrapped = label->getContentSize();
    const GXSize size(wrapped.width + margin.width, wrapped.height + margin.height);
    _rootNode->setContentSize(size);
    // Centred in the new size whether or not the layout places it again.
    label->ignoreAnchorPointForPosition(false);
    label->setAnchorPoint(GXPoint(0.5f, 0.5f));
    label->setPosition(GXPoint(size.width / 2, size.height / 2));
}

void TextTooltipImpl::Controller::showAt(const GXPoint& point)
{
    // A panel that already has a parent is left where it is.
    if (!_rootNode || _rootNode->getParent())
        return;
    GXScene* scene = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getRunningScene() : nullptr;
    if (!scene)
        return;
    scene->addChild(_rootNode, kTooltipZOrder);
    _rootNode->enableLayout(true);
    GXRect rect = _rootNode->boundingBox();
    // For a point of (100, 50) the panel's lower left corner starts at (100, 54) and moves only if
    // the panel would leave the screen.
    rect.origin = GXPoint(point.x, point.y + 4);
    rect = rect.constrainBoundsInScreen();
    _rootNode->ignoreAnchorPointForPosition(false);
    _rootNode->setAnchorPoint(GXPoint(0, 0));
    _rootNode->setPosition(rect.origin);
    auto* scaled = dynamic_cast<GXOverallScaleProtocol*>(scene);
    _rootNode->setScale(scaled ? scaled->getOverallScale() : 1.0f);
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(_rootNode))
        rgba->setOpacity(0);
    _rootNode->runAction(GXFadeIn::create(kFadeTime));
}

void TextTooltipImpl::Controller::hide()
{
    if (!_rootNode)
        return;
    // The final lambda has an empty body because its captures do the work: when the finished
    // action is dropped, the last copy of cleanup takes the panel off the scene. Cleanup has its
    // own reference to the root, so it does not matter which capture is destroyed first.
    auto cleanup = std::make_shared<Cleanup>(_rootNode);
    GXObjectPtr<Controller> keep(this);
    _rootNode->runAction(
        GXSequence::createWithTwoActions(GXFadeOut::create(kFadeTime), GXCallLambda::create([cleanup, keep] {})));
}

// --- implementation ---

std::unique_ptr<ITextTooltipImpl> TextTooltipImpl::create()
{
    std::unique_ptr<TextTooltipImpl> impl(new TextTooltipImpl());
    GXObjectPtr<Controller> controller = Controller::create();
    impl->_controller = controller.get();
    // The local smart pointer gives up its reference on return, so this extra one is what the raw
    // _controller pointer owns until the destructor releases it.
    impl->_controller->GXObject::retain();
    return impl;
}

void TextTooltipImpl::registerFactory()
{
    GXTextTooltip::setImplFactory([] { return TextTooltipImpl::create(); });
}

TextTooltipImpl::~TextTooltipImpl()
{
    if (_controller)
        _controller->release();
}

void TextTooltipImpl::setText(const std::string& text)
{
    if (_controller)
        _controller->setText(text);
}

void TextTooltipImpl::show(const GXPoint& point)
{
    if (_controller)
        _controller->showAt(point);
}

void TextTooltipImpl::hide()
{
    if (_controller)
        _controller->hide();
}

} // namespace gx
