/*
 * Lets the player switch optional expansion packs on and off, with one box for each pack in a
 * grid. A box reads its stored choice when loaded, writes each change back and tells the panel,
 * which passes it on to its own listener. The panel rebuilds its boxes when the pack notification
 * arrives. fitInto places the panel in a host and sizes the titles by the final scale, and
 * applySelection hands the chosen packs to the game options. A box can also open the details page
 * of its pack, one at a time.
 */
#include "kvoffline/ExpansionsPanelController.h"

#include "kvoffline/ExpansionScreen.h"
#include "kvoffline/OfflineSupport.h"

#include "kvapp/ApplicationBase.h"
#include "kvbots/BotGame.h"
#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"

#include "groundfloor/GXLayout.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXScale9Sprite.h"
#include "sound/SoundManager.h"

#include <VRN/NotificationCenter.h>
#include <VRN/VRNObject.h>

#include <algorithm>
#include <cmath>

namespace kvapp {
namespace {

using gx::extension::GXControl;
using gx::extension::GXControlButton;
using gx::extension::GXControlEvent;
using gx::extension::GXControlState;

// A layout keeps the sizes its file gave itself and its children and gives them back at its next pass: a
// size set here replaces the kept one.
void keepSize(gx::GXNode* node, const gx::GXSize& size)
{
    if (auto* layout = dynamic_cast<gx::GXLayout*>(node->getParent()))
        layout->setChildRelativeSize(node, size, 0, false);
}

void placeLayout(gx::GXNode* node, const gx::GXSize& size)
{
    if (auto* layout = dynamic_cast<gx::GXLayout*>(node)) {
        // The layout is given as its own child to replace the size and position it keeps for
        // itself. They equal the values set directly below, so its next pass changes nothing.
        layout->setChildRelativeSize(layout, size, 0, false);
        layout->setChildRelativePosition(layout, gx::GXPoint(0, 0), 0, false);
    }
    node->ignoreAnchorPointForPosition(true);
    node->setContentSize(size);
    node->setPosition(gx::GXPoint(0, 0));
}

void releaseAll(std::initializer_list<gx::GXNode*> nodes)
{
    // The pointers are not cleared, so this belongs in destructors, where nothing reads them
    // again.
    for (gx::GXNode* node : nodes)
        if (node)
            node->release();
}

} // namespace

// --- box ---

ExpansionBoxController::ExpansionBoxController(const VRN::DynObjectClass* pack)
    : _pack(pack), _identifier(identifierOf(pack))
{}

ExpansionBoxController::~ExpansionBoxController()
{
    releaseAll({disabledContainer, disabledButton, enabledContainer, enabledButton, title, detailsButton});
}

std::string ExpansionBoxController::identifierOf(const VRN::DynObjectClass* pack)
{
    std::string name = pack ? pack->getShortName() : std::string();
    const std::string suffix = "ComponentPack";
    // "AbcComponentPack" becomes "Abc", while a class named just "ComponentPack" keeps its name,
    // so the identifier does not turn out empty. Picture names, text keys and the stored setting
    // are built from the result: another rule here would lose the player's stored choices.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

gx::GXObjectPtr<ExpansionBoxController> ExpansionBoxController::create(const VRN::DynObjectClass* pack)
{
    auto box = gx::GXObjectPtr<ExpansionBoxController>::adopt(new ExpansionBoxController(pack));
    box->load("ExpansionBoxController", false);
    return box;
}

void ExpansionBoxController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("disabledContainer", &disabledContainer);
    members->addMember("disabledButton", &disabledButton);
    members->addMember("enabledContainer", &enabledContainer);
    members->addMember("enabledButton", &enabledButton);
    members->addMember("title", &title);
    members->addMember("detailsButton", &detailsButton);
    bindings.getSelectorResolver()->addSelector("_onShowDetailsClicked",
                                                gxcontrol_selector(ExpansionBoxController::_onShowDetailsClicked));
}

void ExpansionBoxController::_didLoad()
{
    const std::pair<gx::GXNode*, std::string> pictures[] = {{disabledButton, "exp-" + _identifier + "-off.jpg"},
                                                            {enabledButton, "exp-" + _identifier + "-on.jpg"}};
    for (const auto& [node, picture] : pictures)
        if (auto* button = dynamic_cast<GXControlButton*>(node)) {
            // The pictures are plain files, not frames of a sheet.
            gx::GXSpriteFrame* frame = gx::GXSpriteFrame::spriteFrameWithName(picture);
            // Each state gets a sprite of its own, since a node can have only one parent. Without
            // a frame the button keeps the pictures of its layout.
            for (GXControlState state : {GXControlState::Normal, GXControlState::Highlighted})
                if (auto* sprite = frame ? gx::extension::GXScale9Sprite::createWithSpriteFrame(frame) : nullptr)
                    button->setBackgroundSpriteForState(sprite, state);
            // Both buttons run the same handlers; _updateState shows only one container at a time,
            // so a click always flips the current state.
            button->addTarget(this, gxcontrol_selector(ExpansionBoxController::_onToggleDown),
                              GXControlEvent::TouchDown);
            button->addTarget(this, gxcontrol_selector(ExpansionBoxController::_onToggleClicked),
                              GXControlEvent::TouchUpInside);
        }
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(title))
        label->setString(localized("ExpansionTitle_" + _identifier).c_str());
    if (disabledButton)
        disabledButton->setAssignedName("disabledButton_" + _identifier);
    if (enabledButton)
        enabledButton->setAssignedName("enabledButton_" + _identifier);
    if (detailsButton)
        detailsButton->setAssignedName("detailsButton_" + _identifier);
    // Written straight to the field: setSelected would store the value again, and for a pack never
    // touched it would turn the default into a stored choice.
    _selected = VRN::ApplicationBaseSettings::sharedSettings()->getBoolForKey(_identifier + "_IAPEnabled", false);
    _updateState();
}

// Stores the choice but leaves the picture alone; _updateState must follow for the box to show it,
// as in _onToggleClicked.
void ExpansionBoxController::setSelected(bool selected)
{
    _selected = selected;
    VRN::ApplicationBaseSettings::sharedSettings()->setBoolForKey(_identifier + "_IAPEnabled", selected);
}

void ExpansionBoxController::applyToGameOptions(kvdm::GameOptions& options) const
{
    if (_selected && _pack)
        options.addOptionalComponentPack(_pack);
}

void ExpansionBoxController::_updateState()
{
    if (disabledContainer)
        disabledContainer->setVisible(!_selected);
    if (enabledContainer)
        enabledContainer->setVisible(_selected);
}

void ExpansionBoxController::_onToggleDown(gx::GXObject*, unsigned int)
{
    VRN::SoundManager::getInstance()->play("click4", "Default", false, true);
}

void ExpansionBoxController::_onToggleClicked(gx::GXObject*, unsigned int)
{
    // The listener may rebuild the panel's boxes and drop the last reference to this one while the
    // handler is still running.
    gx::GXObjectPtr<ExpansionBoxController> keep(this);
    setSelected(!_selected);
    _updateState();
    // Called last, so a listener that asks for the selection already gets the new state.
    if (onToggled)
        onToggled(*this);
}

void ExpansionBoxController::_onShowDetailsClicked(gx::GXObject*, unsigned int)
{
    // While _expansionPage is set the details are open, and further clicks do nothing until the
    // close callback empties it.
    if (_expansionPage || !gx::GXDirector::hasSharedInstance())
        return;
    auto page = ExpansionScreen::create(_pack);
    _expansionPage = page;
    gx::GXObjectPtr<ExpansionBoxController> self(this);
    // The callback holds the box, so the box is still there when the page closes even if the panel
    // was rebuilt meanwhile. Box and page hold each other until then; emptying _expansionPage
    // breaks the circle.
    page->present(gx::GXDirector::sharedDirector()->getRunningScene(),
                  [self](ExpansionScreen*) { self->_expansionPage = nullptr; });
}

// --- panel ---

ExpansionsPanelController::~ExpansionsPanelController()
{
    // The observer captured this panel as a plain pointer, so it must be gone before the panel is.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    releaseAll({expansionsTitle, expansionsContainer});
}

gx::GXObjectPtr<ExpansionsPanelController> ExpansionsPanelController::create(unsigned int columns)
{
    return create("ExpansionsPanelController", columns);
}

gx::GXObjectPtr<ExpansionsPanelController> ExpansionsPanelController::create(const std::string& layoutName,
                                                                             unsigned int columns)
{
    auto panel = gx::GXObjectPtr<ExpansionsPanelController>::adopt(new ExpansionsPanelController(columns));
    panel->load(layoutName, false);
    return panel;
}

void ExpansionsPanelController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("expansionsTitle", &expansionsTitle);
    members->addMember("expansionsContainer", &expansionsContainer);
}

void ExpansionsPanelController::_didLoad()
{
    VRN::NotificationCenter::getInstance().addObserver(this, "ExpansionPacksManagerChanged",
                                                       [this](void*, const VRN::Notification&) { reloadBoxes(); });
    reloadBoxes();
}

void ExpansionsPanelController::reloadBoxes()
{
    // The container holds the root nodes as children, so dropping the boxes alone would leave the
    // old pictures on show under the new ones.
    for (auto& box : _boxes)
        if (box->getRootNode())
            box->getRootNode()->removeFromParentAndCleanup(true);
    _boxes.clear();
    // The game's optional packs, in registration order (the base game has no box).
    kvdm::KVDataModelLib::getInstance();
    for (const std::string& name : kvdm::allPackNames()) {
        const VRN::DynObjectClass* pack = VRN::DynObjectClass::findByName(name);
        if (!pack)
            continue;
        auto box = ExpansionBoxController::create(pack);
        // A box without a root never enters the list, and layoutBoxes relies on that when it uses
        // the roots unchecked.
        if (!box->getRootNode())
            continue;
        _boxes.push_back(box);
        if (expansionsContainer)
            expansionsContainer->addChild(box->getRootNode());
        box->onToggled = [this](ExpansionBoxController&) {
            if (onSelectionChanged)
                onSelectionChanged(*this);
        };
    }
    layoutBoxes();
}

// Computes places only and touches no node. It returns one lower-left corner for each of the n
// boxes, row by row from the top, so corners[i] belongs to box i. With n at zero there are no
// corners.
ExpansionsPanelController::BoxGrid ExpansionsPanelController::gridFor(unsigned n, unsigned columns,
                                                                      const gx::GXSize& area, const gx::GXSize& box)
{
    BoxGrid grid;
    if (n == 0)
        return grid;
    columns = std::max(columns, 1u);
    // Takes the fewest rows that respect the column limit, then spreads the boxes evenly over
    // them. Four boxes with three columns need (4 + 2) / 3 = 2 rows, and (4 + 1) / 2 = 2 go in
    // each, rather than three and one.
    const unsigned rows = (n + columns - 1) / columns;
    const unsigned perRow = (n + rows - 1) / rows;
    // A single row stands closer: its boxes overlap by 18 units.
    const float gap = rows > 1 ? 16.0f : -18.0f;
    const float rowGap = 8.0f;
    grid.scale = 1.2f;
    // The scale starts at its ceiling of 1.2 and only shrinks. Two rows of boxes 150 high need 2 *
    // 150 + 8 = 308 units, so an area 231 high allows 231 / 308 = 0.75. Gaps count at the same
    // scale as the boxes.
    if (box.height > 0)
        grid.scale = std::min(grid.scale, area.height / (rows * box.height + (rows - 1) * rowGap));
    if (box.width > 0)
        grid.scale = std::min(grid.scale, area.width / (perRow * box.width + (perRow - 1) * gap));
    const float s = grid.scale, w = s * box.width, h = s * box.height, g = s * gap, v = s * rowGap;
    // The bottom edge of the top row, with the whole block centred. In the case above a box is
    // 112.5 high and the gap 6, so the rows stand at 118.5 and 0.
    float y = (area.height - (rows * h + (rows - 1) * v)) * 0.5f + (h + v) * (rows - 1);
    for (unsigned first = 0; first < n; first += perRow) {
        const unsigned k = std::min(perRow, n - first);
        // Each row is centred by its own count, so a shorter last row sits in the middle: a single
        // box 150 wide in an area of 600 starts at 225.
        float x = (area.width - (k * w + (k - 1) * g)) * 0.5f;
        for (unsigned i = 0; i < k; ++i, x += w + g)
            grid.corners.emplace_back(x, y);
        y -= h + v;
    }
    return grid;
}

void ExpansionsPanelController::layoutBoxes()
{
    if (_boxes.empty() || !expansionsContainer)
        return;
    // The first box's size stands for all of them, so the boxes need layouts of one size.
    const BoxGrid grid = gridFor(static_cast<unsigned>(_boxes.size()), _columns, expansionsContainer->getContentSize(),
                                 _boxes.front()->getRootNode()->getContentSize());
    for (std::size_t i = 0; i < _boxes.size(); ++i) {
        gx::GXNode* root = _boxes[i]->getRootNode();
        // Scaled about its corner: a box scaled about its centre would stand off its place.
        root->ignoreAnchorPointForPosition(false);
        root->setAnchorPoint(gx::GXPoint(0, 0));
        root->setScale(grid.scale);
        root->setPosition(grid.corners[i]);
    }
}

// Sizes the title against the scale it is finally shown at, within 18 to 34: a scale of 0.5 gives
// 13 / 0.5 = 26, while 1.0 would give 13 and is raised to 18, and 0.3 would give about 43 and is
// cut to 34.
void ExpansionBoxController::setReadableTitle(float shownScale)
{
    auto* label = dynamic_cast<gx::GXLabelTTF*>(title);
    if (!label || shownScale <= 0)
        return;
    // 13 px where the box is drawn, before the screen's own fitting: above the smallest text of the art
    // direction (12), and small enough that the names of a row stand apart.
    const float size = std::min(34.0f, std::max(18.0f, 13.0f / shownScale));
    label->setFontSize(size);
    // As wide as the box and its gap: the names of neighbours never meet.
    const gx::GXSize band(208, size * 1.3f);
    // Replaced in the parent layout as well, or its next pass would bring back the size from the
    // file.
    keepSize(label, band);
    label->setDimensions(band);
    label->setColor(gx::gxColor3B{42, 33, 24});
}

void ExpansionsPanelController::fitInto(gx::GXNode* host)
{
    gx::GXNode* root = getRootNode();
    if (!root || !host)
        return;
    // The boxes are laid out over the host's own place: the panel shrunk whole into a place of another
    // shape left its pictures and names far smaller than the place allows.
    const gx::GXSize place = host->getContentSize();
    // The panel itself is not scaled; fitting is left to the grid, which scales the boxes to the
    // container's new size. That is why layoutBoxes runs only after the container has been placed.
    root->setScale(1.0f);
    placeLayout(root, place);
    if (expansionsContainer)
        placeLayout(expansionsContainer, place);
    host->addChild(root);
    layoutBoxes();
    // The names are measured against every scale of the layout above the panel too.
    float shown = root->getScale();
    // The host must already hang in its final tree, since scales of parents added later are not
    // counted. Host 0.8 under a parent at 0.5 gives 0.4; with boxes at 1.2 the titles are shown at
    // 0.48 and get a size of about 27.
    for (gx::GXNode* node = host; node && !dynamic_cast<gx::GXScene*>(node); node = node->getParent())
        shown *= node->getScale();
    for (const auto& box : _boxes)
        if (gx::GXNode* boxRoot = box->getRootNode())
            box->setReadableTitle(shown * boxRoot->getScale());
}

// Gives the shortened identifiers in box order, not the class names the packs are registered
// under.
std::vector<std::string> ExpansionsPanelController::getSelectedExpansionNames() const
{
    std::vector<std::string> names;
    for (const auto& box : _boxes)
        if (box->isSelected())
            names.push_back(box->getIdentifier());
    return names;
}

void ExpansionsPanelController::applySelection(kvdm::GameOptions& options) const
{
    for (const auto& box : _boxes)
        box->applyToGameOptions(options);
}

void ExpansionsPanelController::setTitleImage(const std::string& frameName)
{
    auto* sprite = dynamic_cast<gx::GXSprite*>(expansionsTitle);
    // A missing title sprite or an unknown frame name leaves the current picture in place.
    if (gx::GXSpriteFrame* frame = sprite ? gx::GXSpriteFrame::spriteFrameWithName(frameName) : nullptr)
        sprite->setDisplayFrame(frame);
}

} // namespace kvapp
