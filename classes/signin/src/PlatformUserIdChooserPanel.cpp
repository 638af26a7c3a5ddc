/*
 * Lets the player pick one of several platform user ids from a table. The panel is both data
 * source and delegate of its table: it fills reused cells from fPlatformUserIds, and a touch on a
 * cell passes that cell's id to fChosenCallback. The cancel button and the back key go to
 * fCancelCallback instead. The cell stores its id and switches its background with the selection.
 */
#include "kvsignin/PlatformUserIdChooserPanel.h"

#include "sound/SoundManager.h"

#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "SignInKeys.h"

namespace gx {
namespace extension {

// The cell is returned autoreleased, so a caller that needs it beyond the current pool has to
// retain it.
PlatformUserIdChooserPanelCell* PlatformUserIdChooserPanelCell::create()
{
    auto* cell = new PlatformUserIdChooserPanelCell();
    cell->autorelease();
    cell->load("PlatformUserIdChooserPanelCell", false);
    return cell;
}

PlatformUserIdChooserPanelCell::~PlatformUserIdChooserPanelCell() { sso::releaseNodes({background, label}); }

void PlatformUserIdChooserPanelCell::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("background", &background);
    members->addMember("label", &label);
}

void PlatformUserIdChooserPanelCell::setPlatformUserId(const std::string& id)
{
    _id = id;
    sso::setText(label, id);
    // A reused cell may still show the background of its former row, so the frame is chosen again
    // here. The argument has no effect, as onSelectionChanged reads isSelected itself.
    onSelectionChanged(false);
}

void PlatformUserIdChooserPanelCell::onSelectionChanged(bool)
{
    auto* sprite = dynamic_cast<GXSprite*>(background);
    GXSpriteFrame* frame = GXSpriteFrame::spriteFrameWithName(isSelected() ? "button-choose-account-Over.png"
                                                                           : "button-choose-account.png");
    if (sprite && frame)
        sprite->setDisplayFrame(frame);
}

GXObjectPtr<PlatformUserIdChooserPanel> PlatformUserIdChooserPanel::create(const std::vector<std::string>& ids)
{
    auto panel = GXObjectPtr<PlatformUserIdChooserPanel>::adopt(new PlatformUserIdChooserPanel(ids));
    panel->load("PlatformUserIdChooserPanel");
    return panel;
}

PlatformUserIdChooserPanel::PlatformUserIdChooserPanel(std::vector<std::string> ids)
    : SSOPanel("PlatformUserIdChooserPanel"), fPlatformUserIds(std::move(ids))
{
    fTitle = sso::localized("PlatformUserIdChooserPanel_Title");
}

PlatformUserIdChooserPanel::~PlatformUserIdChooserPanel()
{
    // The table refers to this panel as data source and delegate, so both links are cut before the
    // nodes are released.
    if (GXTableView* table = getTableView()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    fCancelCallback = nullptr;
    fChosenCallback = nullptr;
    sso::releaseNodes({cancelButton, tableView});
}

void PlatformUserIdChooserPanel::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("cancelButton", &cancelButton);
    members->addMember("tableView", &tableView);
    bindings.getSelectorResolver()->addSelector("_onCancelClicked",
                                                gxcontrol_selector(PlatformUserIdChooserPanel::_cancel));
}

void PlatformUserIdChooserPanel::_didLoad()
{
    // This cell exists only to measure the layout. fCellSize is set before the table gets this
    // panel as data source, so it is ready when the table first asks for rows.
    GXObjectPtr<PlatformUserIdChooserPanelCell> probe(PlatformUserIdChooserPanelCell::create());
    fCellSize = probe->getContentSize();
    if (GXTableView* table = getTableView()) {
        table->setVerticalFillOrder(0);
        table->setDataSource(this);
        table->setDelegate(this);
        table->reloadData(false);
    }
}

GXTableViewCell* PlatformUserIdChooserPanel::tableCellAtIndex(GXTableView* table, unsigned int index)
{
    // dequeueCell may have nothing to reuse; the cast of null gives null, and a new cell is made.
    auto* cell = dynamic_cast<PlatformUserIdChooserPanelCell*>(table->dequeueCell());
    if (!cell)
        cell = PlatformUserIdChooserPanelCell::create();
    // An index past the end gives an empty text instead of reading outside the vector: with 3 ids,
    // index 2 is the last one shown and index 3 gives an empty cell.
    cell->setPlatformUserId(index < fPlatformUserIds.size() ? fPlatformUserIds[index] : std::string());
    return cell;
}

void PlatformUserIdChooserPanel::tableCellTouched(GXTableView*, GXTableViewCell* cell)
{
    auto* chooserCell = dynamic_cast<PlatformUserIdChooserPanelCell*>(cell);
    if (!chooserCell)
        return;
    VRN::SoundManager::getInstance()->play(VRN::Sounds::ButtonClick, "Default", false, false);
    // The choice replaces this panel at once, while its table still ends the touch: both live to the frame's end.
    retain();
    autorelease();
    if (auto chosen = fChosenCallback)
        chosen(this, chooserCell->getPlatformUserId());
}

void PlatformUserIdChooserPanel::_cancel(GXObject*, unsigned int)
{
    if (auto cancel = fCancelCallback)
        cancel(this);
}

bool PlatformUserIdChooserPanel::keyPressed(GXKeyCode keyCode)
{
    if (keyCode != kBackKey)
        return false;
    _cancel();
    return true;
}

} // namespace extension
} // namespace gx
