/*
 * Presents one expansion pack: its pictures, a table of its races and powers, and a web view with
 * a short page on the selected one. The constructor makes the pack from its class, and loading the
 * layout collects the components, dresses the nodes and builds the table. Selecting a cell leads
 * to showComponent, whose result comes back through the web view callbacks. The page can lie over
 * a parent through present(), and then it fades out and reports to the close callback when left.
 */
#include "kvoffline/ExpansionScreen.h"

#include "kvoffline/ExpansionsPanelController.h"

#include "TableInPlace.h"

#include "kvingame/pieces/RacePowerComboLayer.h"

#include "kvdm/GameBox.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXStringPool.h"

#include <VRN/StringUtils.h>
#include <VRN/VRNObject.h>

#include <algorithm>
#include <cmath>

namespace kvapp {
namespace {

using gx::extension::GXTableView;
using gx::extension::GXTableViewCell;
using gx::extension::GXWebView;

constexpr float kFadeSeconds = 0.25f;
constexpr float kSelectSeconds = 0.1f;

void setShown(gx::GXNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

// Shows the frame of that name on a sprite node; false when there is none.
bool showFrame(gx::GXNode* node, const std::string& name)
{
    // The cast gives null for a missing node as well as for one of another kind, so both end in
    // false.
    auto* sprite = dynamic_cast<gx::GXSprite*>(node);
    gx::GXSpriteFrame* frame = sprite ? gx::GXSpriteFrame::spriteFrameWithName(name) : nullptr;
    if (!frame)
        return false;
    sprite->setDisplayFrame(frame);
    return true;
}

} // namespace

// The pack hands its races and powers over; the page keeps them in order.
class ExpansionScreen::GameBox : public kvdm::IGameBox {
public:
    // Only a reference to the list is kept, so the list must outlive the box; _fillComponents uses
    // the box as a local for one call.
    explicit GameBox(std::vector<std::unique_ptr<kvdm::ComboComponent>>& into) : _into(into) {}
    std::shared_ptr<kvdm::GameOptions> getOptions() const override { return nullptr; }
    void addRace(std::unique_ptr<kvdm::Race> race) override { _into.push_back(std::move(race)); }
    void addPower(std::unique_ptr<kvdm::Power> power) override { _into.push_back(std::move(power)); }

private:
    std::vector<std::unique_ptr<kvdm::ComboComponent>>& _into;
};

// --- cell ---

ExpansionScreen::ComponentCell* ExpansionScreen::ComponentCell::create()
{
    // The cell is autoreleased: a caller that wants to keep it beyond the current pool must retain
    // it or hand it to an owner that does.
    auto* cell = new ComponentCell();
    cell->autorelease();
    cell->load("ExpansionScreen_ComponentCell", false);
    return cell;
}

ExpansionScreen::ComponentCell::~ComponentCell()
{
    if (componentSpriteContainer)
        componentSpriteContainer->release();
}

void ExpansionScreen::ComponentCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("componentSpriteContainer", &componentSpriteContainer);
}

void ExpansionScreen::ComponentCell::setComponent(const kvdm::ComboComponent* component)
{
    // A reused cell still carries the picture of its former row. A null component therefore leaves
    // the cell empty, with an empty assigned name.
    if (_picture)
        _picture->removeFromParentAndCleanup(true);
    _picture = nullptr;
    _component = component;
    setAssignedName(component ? "component_" + RacePowerComboLayer::getComponentName(*component) : std::string());
    if (component && componentSpriteContainer) {
        gx::GXObjectPtr<gx::GXSprite> sprite = RacePowerComboLayer::createComponentSprite(*component, false);
        if (sprite) {
            const gx::GXSize box = componentSpriteContainer->getContentSize();
            const gx::GXSize size = sprite->getContentSize();
            float scale = 1.0f;
            // Fits the picture into the container without ever enlarging it: a 200 x 100 sprite in
            // a 100 x 80 box gets min(1, 0.5, 0.8) = 0.5.
            if (size.width > 0 && size.height > 0)
                scale = std::min({1.0f, box.width / size.width, box.height / size.height});
            sprite->ignoreAnchorPointForPosition(false);
            sprite->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
            sprite->setScale(scale);
            sprite->setPosition(gx::GXPoint(box.width * 0.5f, box.height * 0.5f));
            componentSpriteContainer->addChild(sprite.get());
            _picture = sprite;
        }
    }
    // A new sprite has no selection styling yet, so the shadow and scale are set here at once,
    // without animation.
    onSelectionChanged(false);
}

void ExpansionScreen::ComponentCell::onSelectionChanged(bool animated)
{
    if (!_picture || !componentSpriteContainer)
        return;
    const bool selected = isSelected();
    const float scale = selected ? 1.1f : 1.0f;
    // A scale action still running would go on writing its own scale over the one set next.
    componentSpriteContainer->stopAllActions();
    if (animated)
        componentSpriteContainer->runAction(gx::GXScaleTo::create(kSelectSeconds, scale));
    else
        componentSpriteContainer->setScale(scale);
    // The selected picture gets an opaque yellow-green shadow without offset, so it shows as a
    // rim; the others get a translucent black one, shifted by 2.5 units each way.
    RacePowerComboLayer::setSpriteShadowColor(_picture.get(), selected ? gx::gxColor4B{197, 243, 37, 255}
                                                                       : gx::gxColor4B{0, 0, 0, 200});
    RacePowerComboLayer::setSpriteShadowOffset(_picture.get(), selected ? gx::GXPoint(0, 0) : gx::GXPoint(2.5f, -2.5f));
}

// --- page ---

ExpansionScreen::ExpansionScreen(const VRN::DynObjectClass* packClass)
    : OfflineScreenBase("ExpansionScreen"), _identifier(ExpansionBoxController::identifierOf(packClass))
{
    // createInstance hands over a bare pointer. It goes to _pack if it is a component pack and is
    // deleted otherwise, so the page then stays without components. A null class gives the same
    // empty page.
    VRN::DynObject* instance = packClass ? packClass->createInstance() : nullptr;
    _pack.reset(dynamic_cast<kvdm::ComponentPack*>(instance));
    if (instance && !_pack)
        delete instance;
}

ExpansionScreen::~ExpansionScreen()
{
    // The web view and the table point back at this page without owning it, and either may live
    // longer than the page does, so the links are cut before the nodes are released.
    if (GXWebView* view = _webView())
        view->delegate = nullptr;
    if (GXTableView* table = _tableView()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    // A description dropped in _showPictures is null by now and is not released a second time.
    for (gx::GXNode* node : {background, title, titleLabel, backButton, touchBlocker, description, componentsTableView,
                             componentWebView, componentWebViewSpinner})
        if (node)
            node->release();
}

gx::GXObjectPtr<ExpansionScreen> ExpansionScreen::create(const VRN::DynObjectClass* packClass)
{
    auto screen = gx::GXObjectPtr<ExpansionScreen>::adopt(new ExpansionScreen(packClass));
    screen->load("ExpansionScreen", false);
    return screen;
}

GXWebView* ExpansionScreen::_webView() const { return dynamic_cast<GXWebView*>(componentWebView); }
GXTableView* ExpansionScreen::_tableView() const { return dynamic_cast<GXTableView*>(componentsTableView); }

void ExpansionScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OfflineScreenBase::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("background", &background);
    members->addMember("title", &title);
    members->addMember("titleLabel", &titleLabel);
    members->addMember("backButton", &backButton);
    members->addMember("touchBlocker", &touchBlocker);
    members->addMember("description", &description);
    members->addMember("componentsTableView", &componentsTableView);
    members->addMember("componentWebView", &componentWebView);
    members->addMember("componentWebViewSpinner", &componentWebViewSpinner);
}

void ExpansionScreen::_onNodeLoaded(gx::GXNode* root)
{
    OfflineScreenBase::_onNodeLoaded(root);
    // The automation tells the page from the screen under it by this name.
    if (root && !root->hasAssignedName())
        root->setAssignedName("expansionPage");
    // Measured on a throwaway cell, which the autorelease pool frees.
    _cellSize = ComponentCell::create()->getContentSize();
    // The order matters: the table takes its row count from _components, so they are collected
    // first, and _tableView() can find the table only after _makeTable has put it in place.
    _fillComponents();
    _showPictures();
    _makeTable();
    if (GXTableView* table = _tableView()) {
        table->setDataSource(this);
        table->setDelegate(this);
        table->setVerticalFillOrder(gx::extension::FillTopDown);
        table->reloadData(false);
    }
    setShown(componentWebViewSpinner, false);
    if (GXWebView* view = _webView()) {
        view->delegate = this;
        view->setPlatformFlags(3);
    }
}

void ExpansionScreen::_fillComponents()
{
    // The list is filled once. Cells and _current hold plain pointers into it, so its components
    // must stay alive as long as the page shows them.
    if (!_pack || !_components.empty())
        return;
    // The pack adds in its own order; the page lists races before powers.
    GameBox box(_components);
    _pack->fillGameBox(box);
    // Stable, so each group keeps the pack's order: power A, race B, power C, race D become B, D,
    // A, C.
    std::stable_partition(_components.begin(), _components.end(),
                          [](const auto& c) { return dynamic_cast<const kvdm::Race*>(c.get()) != nullptr; });
}

void ExpansionScreen::_showPictures()
{
    if (!showFrame(background, "ExpansionScreenBackground_" + _identifier + ".jpg"))
        logInfo(textOf() << "ExpansionScreen - no background for " << _identifier);
    else if (background) {
        // The backdrop covers the whole window at any aspect, as the window changes: no bands.
        gx::GXNode* backdrop = background;
        // The node is captured without a reference: the action runs on that same node and so has
        // no use for it once the node is gone.
        auto cover = gx::GXCallLambda::create([backdrop] {
            const gx::GXNode* room = backdrop->getParent();
            const gx::GXSize own = backdrop->getContentSize();
            if (!room || own.width <= 0 || own.height <= 0)
                return;
            // The larger ratio covers, the smaller would leave bands. A 1000 x 500 picture in a
            // 1200 x 800 room takes max(1.2, 1.6) = 1.6 and is 1600 x 800, running over at the
            // sides.
            const float scale =
                std::max(room->getContentSize().width / own.width, room->getContentSize().height / own.height);
            // Only a new size changes the picture (a still screen stays still).
            if (std::abs(scale - backdrop->getScale()) > 1e-4f)
                backdrop->setScale(scale);
        });
        // Checks again about four times a second, for as long as the backdrop keeps its actions.
        backdrop->runAction(
            gx::GXRepeatForever::create(gx::GXSequence::createWithTwoActions(cover, gx::GXDelayTime::create(0.25f))));
    }
    if (!showFrame(title, "ExpansionTopText_" + _identifier + ".png"))
        logInfo(textOf() << "ExpansionScreen - no title for " << _identifier);
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(titleLabel))
        label->setString(localized("ExpansionTitle_" + _identifier).c_str());
    // Without a picture for this pack the node would show whatever the layout put there. It is set
    // to null after the release, because the destructor releases every node that is left.
    if (description && !showFrame(description, "ExpansionBottomText_" + _identifier + ".png")) {
        description->removeFromParentAndCleanup(true);
        description->release();
        description = nullptr;
    }
}

// The layout gives the list's place; the table is made to its size.
void ExpansionScreen::_makeTable() { makeTableInPlace(componentsTableView, this, this, "componentsTable"); }

const kvdm::ComboComponent* ExpansionScreen::_componentAt(unsigned int idx) const
{
    // An index past the end gives null, which setComponent takes as an empty cell.
    return idx < _components.size() ? _components[idx].get() : nullptr;
}

unsigned int ExpansionScreen::numberOfCellsInTableView(GXTableView*)
{
    return static_cast<unsigned int>(_components.size());
}

GXTableViewCell* ExpansionScreen::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    // With no cell to reuse the cast gives null and a new one is made below. A reused cell may
    // still be selected from its former row, so that is cleared after the new component is set.
    if (auto* cell = dynamic_cast<ComponentCell*>(table->dequeueCell())) {
        cell->setComponent(_componentAt(idx));
        cell->setSelected(false, false);
        return cell;
    }
    ComponentCell* cell = ComponentCell::create();
    cell->setComponent(_componentAt(idx));
    return cell;
}

bool ExpansionScreen::tableCellShouldSelect(GXTableView*, GXTableViewCell*, unsigned int idx)
{
    return idx < _components.size();
}

void ExpansionScreen::tableCellSelected(GXTableView*, GXTableViewCell* cell, unsigned int)
{
    if (auto* component = dynamic_cast<ComponentCell*>(cell))
        showComponent(component->getComponent());
}

std::string ExpansionScreen::shortPagePath(const kvdm::ComboComponent& component)
{
    // With "en" as the language the path reads compendium/en-short/, then the key made from the
    // component's class name, then .html. The "-short" folder is part of the path for every
    // language.
    const std::string language = gx::GXStringPool::sharedInstance()->stdStringForKey("RulesLanguage", "en");
    return "compendium/" + language + "-short/" + VRN::StringUtils::classNameToKey(component.getDynClass().name()) +
           ".html";
}

void ExpansionScreen::showComponent(const kvdm::ComboComponent* component)
{
    // Only the first component shows the spinner. On later ones the previous page stays visible
    // until the next has loaded, which avoids a blank flash. A null component resets _current, so
    // the one after it counts as first again.
    const bool first = _current == nullptr;
    _current = component;
    GXWebView* view = _webView();
    if (!component || !view) {
        setShown(componentWebView, false);
        return;
    }
    logInfo(textOf() << "ExpansionScreen - showing " << RacePowerComboLayer::getComponentName(*component));
    VRN::URL url;
    url.initWithFilePath(gx::GXFileUtils::sharedFileUtils()->fullPathForFilename(shortPagePath(*component).c_str()));
    if (first) {
        setShown(componentWebView, false);
        setShown(componentWebViewSpinner, true);
    }
    view->loadURL(url, 0);
}

void ExpansionScreen::webViewDidFinishLoad(GXWebView*)
{
    setShown(componentWebViewSpinner, false);
    setShown(componentWebView, true);
}

void ExpansionScreen::webViewDidFailLoad(GXWebView* view, const std::string& error)
{
    logInfo(textOf() << "ExpansionScreen - could not load " << (view ? view->getURL().toString() : "") << ": "
                     << error);
    // Unlike a finished page, a failed one hides the view, so a page from an earlier selection
    // does not stay up beside the wrong cell.
    setShown(componentWebViewSpinner, false);
    setShown(componentWebView, false);
}

void ExpansionScreen::present(gx::GXNode* parent, CloseCallback onClose)
{
    // Stored before anything is shown; _performBack later takes its presence as the sign that the
    // page lies over a parent.
    _onClose = std::move(onClose);
    // The list begins with the first race, or the first power if there are no races. showComponent
    // is called directly, so the text also appears when there is no table.
    if (!_components.empty()) {
        if (GXTableView* table = _tableView())
            table->selectCellAtIndex(0, false);
        showComponent(_components.front().get());
    }
    ignoreAnchorPointForPosition(true);
    setPosition(gx::GXPoint(0, 0));
    if (parent) {
        setContentSize(parent->getContentSize());
        parent->addChild(this);
    }
    if (gx::GXNode* root = getRootNode()) {
        // Made transparent before the action's first step; otherwise the page could be drawn once
        // at full strength before fading in.
        if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(root))
            rgba->setOpacity(0);
        root->runAction(gx::GXFadeIn::create(kFadeSeconds));
    }
}

void ExpansionScreen::_performBack(const std::error_code& error)
{
    // Hidden at once, so the web page takes no part in the fade-out.
    setShown(componentWebView, false);
    gx::GXNode* root = getRootNode();
    // A second back during the fade is dropped, so the close callback cannot be scheduled twice.
    if (_closing)
        return;
    // Without a close callback, or without a root to fade, the page leaves the way the base screen
    // does.
    if (!_onClose || !root) {
        OfflineScreenBase::_performBack(error);
        return;
    }
    _closing = true;
    _overlayClosing();
    // The action holds this reference: removal from the parent may drop the last other one, and
    // the page is still needed for the callback after it.
    gx::GXObjectPtr<ExpansionScreen> self(this);
    // A fade-in still running would write the opacity against the fade-out.
    root->stopAllActions();
    root->runAction(
        gx::GXSequence::createWithTwoActions(gx::GXFadeOut::create(kFadeSeconds), gx::GXCallLambda::create([self] {
                                                 self->removeFromParentAndCleanup(true);
                                                 // Taken out of the page before the call, so what the
                                                 // callback captured no longer hangs on the page
                                                 // afterwards.
                                                 if (auto close = std::move(self->_onClose))
                                                     close(self.get());
                                             })));
}

} // namespace kvapp
