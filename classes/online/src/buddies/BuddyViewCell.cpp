/*
 * Shows one player as a table row with avatar, presence and profile indicators, and a banner that
 * slides aside to uncover an operation's tag. setPlayer() first cancels what the recycled row was
 * still waiting for, then fills it; avatar and profile replies arrive later and find the cell
 * through its sentinel. A click on the banner asks the table to change the selection, and
 * onSelectionChanged() then moves banner and tag. The operation button runs the action of the
 * current operation, whose index all of these steps share.
 */
#include "kvonline/buddies/BuddyViewCell.h"

#include "onlineui/players/PlayerIndicators.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXSprite.h"
#include "gx/GXString.h"
#include "gx/GXStringPool.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/scroll/GXTableView.h"

#include <VRN/PlayerColor.h>
#include <VRN/StringUtils.h>

namespace kvapp {

using gx::extension::AvatarManager;
using gx::extension::AvatarProfile;
using gx::extension::GXControlButton;
using gx::extension::GXControlEvent;

namespace {

constexpr float kSlideDuration = 0.15f;
constexpr float kSlideEaseRate = 2.0f;

void setCellShown(gx::GXNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

// The bounding box origin of a node in another node's parent space.
gx::GXPoint originIn(gx::GXNode* node, gx::GXNode* space)
{
    // A bounding box is given in the space of the node's parent, so it goes through world space to
    // be comparable with boxes in the other space. Without a parent or a target space it is
    // returned unconverted.
    const gx::GXRect box = node->boundingBox();
    gx::GXNode* parent = node->getParent();
    if (!parent || !space)
        return box.origin;
    return space->convertToNodeSpace(parent->convertToWorldSpace(box.origin));
}

} // namespace

// A negative count is treated as zero, so the conversion to an unsigned size cannot turn -1 into a
// huge number.
BuddyViewCell::BuddyViewCell(int operations) : _operations(static_cast<std::size_t>(std::max(0, operations))) {}

BuddyViewCell* BuddyViewCell::create(const std::string& layout, int operations)
{
    auto* cell = new BuddyViewCell(operations);
    cell->autorelease();
    cell->load(layout, false);
    return cell;
}

// Loads a cell without operations just to read its size and, if area is given, the touch area in
// the cell's own coordinates. A layout without a touch area yields an empty rectangle.
void BuddyViewCell::measure(const std::string& layout, gx::GXSize& size, gx::GXRect* area)
{
    // create() returns an autoreleased cell; this pointer holds it while it is being measured.
    gx::GXObjectPtr<BuddyViewCell> cell(create(layout, 0));
    size = cell->getContentSize();
    if (!area)
        return;
    *area = gx::GXRect();
    if (gx::GXNode* node = cell->touchArea) {
        const gx::GXRect box = node->boundingBox();
        gx::GXNode* parent = node->getParent();
        const gx::GXPoint origin =
            parent ? cell->convertToNodeSpace(parent->convertToWorldSpace(box.origin)) : box.origin;
        *area = gx::GXRect(origin.x, origin.y, box.size.width, box.size.height);
    }
}

BuddyViewCell::~BuddyViewCell()
{
    // Cancelling a profile request goes through _profiles, so this has to come before that pointer
    // is cleared.
    _cancelRequests();
    _presence.setPlayerId(0);
    _presence.setPresenceManager(nullptr);
    _profiles = nullptr;
    for (gx::GXNode* node : {avatarPortrait, banner, touchArea, bannerButton, avatarRoundFrame, avatarBotRoundFrame,
                             onlineProfileControllers})
        if (node)
            node->release();
    for (Operation& op : _operations)
        for (gx::GXNode* node :
             {op.selectedBannerPlaceHolder, op.operationTagOpenPlaceHolder, op.operationTag, op.operationButton})
            if (node)
                node->release();
}

void BuddyViewCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("avatarPortrait", &avatarPortrait);
    members->addMember("banner", &banner);
    members->addMember("touchArea", &touchArea);
    members->addMember("bannerButton", &bannerButton);
    members->addMember("avatarRoundFrame", &avatarRoundFrame);
    members->addMember("avatarBotRoundFrame", &avatarBotRoundFrame);
    members->addMember("onlineProfileControllers", &onlineProfileControllers);
    _presence.bindMemberVariables(bindings);
    // The indicators are nested in the same layout, so they must exist before loading to bind
    // their own nodes. onLayoutLoaded completes them.
    gx::extension::KarmaIndicatorController::create(_karma);
    gx::extension::RankScoreIndicatorController::create(_rankScore);
    _karma->prepareEmbeddedLoading(bindings);
    _rankScore->prepareEmbeddedLoading(bindings);
    // Nodes are matched by number: a cell with two operations binds operationTag_0 and
    // operationTag_1. The bindings keep addresses into _operations, so the vector must not be
    // resized before loading is done.
    for (std::size_t i = 0; i < _operations.size(); ++i) {
        Operation& op = _operations[i];
        const int index = static_cast<int>(i);
        members->addMember(VRN::StringUtils::format("selectedBannerPlaceHolder_%d", index),
                           &op.selectedBannerPlaceHolder);
        members->addMember(VRN::StringUtils::format("operationTagOpenPlaceHolder_%d", index),
                           &op.operationTagOpenPlaceHolder);
        members->addMember(VRN::StringUtils::format("operationTag_%d", index), &op.operationTag);
        members->addMember(VRN::StringUtils::format("operationButton_%d", index), &op.operationButton);
    }
}

void BuddyViewCell::onLayoutLoaded(gx::GXNode*)
{
    setCellShown(avatarPortrait, false);
    // The resting places of banner and tags are noted before anything slides, as closing a row
    // returns to them.
    if (banner)
        _bannerRest = banner->getPosition();
    if (GXControlButton* button = getBannerButton()) {
        button->setZoomOnTouchDown(false);
        button->addTarget(this, gxcontrol_selector(BuddyViewCell::_onBannerClicked), GXControlEvent::TouchUpInside);
    }
    for (Operation& op : _operations) {
        if (op.operationTag)
            op.tagRest = op.operationTag->getPosition();
        // Any control can trigger the operation here, while getOperationButton() returns only real
        // buttons and nullptr for the rest.
        if (auto* button = dynamic_cast<gx::extension::GXControl*>(op.operationButton))
            button->addTarget(this, gxcontrol_selector(BuddyViewCell::_onOperationClicked),
                              GXControlEvent::TouchUpInside);
    }
    _presence.hide();
    _karma->completeEmbeddedLoading();
    _rankScore->completeEmbeddedLoading();
    // A layout without the indicators' nodes keeps neither.
    if (!_karma->isLoaded()) {
        // The nested root goes too, so that no half-bound indicator stays in the row.
        // _showProfile() and setPlayer() cope with the missing controller.
        if (gx::GXNode* root = _karma->getRootNode())
            root->removeFromParentAndCleanup(true);
        _karma = nullptr;
    }
    if (!_rankScore->isLoaded()) {
        if (gx::GXNode* root = _rankScore->getRootNode())
            root->removeFromParentAndCleanup(true);
        _rankScore = nullptr;
    }
    refreshBanner();
}

GXControlButton* BuddyViewCell::getBannerButton() const { return dynamic_cast<GXControlButton*>(bannerButton); }

GXControlButton* BuddyViewCell::getOperationButton(int index) const
{
    if (index < 0 || index >= static_cast<int>(_operations.size()))
        return nullptr;
    return dynamic_cast<GXControlButton*>(_operations[static_cast<std::size_t>(index)].operationButton);
}

// Can be called repeatedly: both handles are put back to their empty state, and a profile request
// whose second part is 0 counts as none.
void BuddyViewCell::_cancelRequests()
{
    if (_avatarRequest.isValid())
        AvatarManager::cancelSharedRequest(_avatarRequest);
    _avatarRequest = gx::extension::AvatarRequestHandle();
    if (_profiles && _profileRequest.second != 0)
        _profiles->cancelRequest(_profileRequest);
    _profileRequest = {0, 0};
}

void BuddyViewCell::_showProfile(int karma, float rankScore)
{
    if (_karma)
        _karma->setKarma(karma);
    if (_rankScore)
        _rankScore->setRankScore(rankScore);
}

void BuddyViewCell::setPlayer(const std::shared_ptr<VRN::GUIPlayer>& player, gx::extension::GXTableView* table,
                              gx::extension::PresenceManager* presence, gx::extension::OnlineProfileManager* profiles)
{
    // Comes first because the old request belongs to the manager in _profiles, which may be
    // replaced below. It also keeps a reply for the former player out of this row.
    _cancelRequests();
    // The former player's values must not stay visible while the new ones are being fetched, or at
    // all for a computer player.
    _showProfile(-1, -1.0f);
    _player = player;
    _table = table;
    if (player && !player->computerPlayer && hasProfileIndicators()) {
        _profiles = gx::GXObjectPtr<gx::extension::OnlineProfileManager>(profiles);
        // Incomplete values are asked for. Karma 80 with rank score 0 starts a request; karma 80
        // with rank score 7 is shown at once if the player has games, and as -1 for both if games
        // is 0. Without a manager the player's own values are used as they are.
        if ((player->karma < 0 || player->rankScore <= 0) && _profiles) {
            auto sentinel = sharedSentinel();
            _profiles->addListener(
                static_cast<uint32_t>(player->id),
                [sentinel](uint32_t, const gx::extension::OnlineProfile* profile) {
                    // The sentinel tells only whether the cell still exists, not whether it still
                    // shows the same player; the cancelling in setPlayer() takes care of that.
                    auto* self = dynamic_cast<BuddyViewCell*>(sentinel->object);
                    if (!self)
                        return;
                    self->_profileRequest = {0, 0};
                    // A missing profile, or one without a single game, has no meaningful score, so
                    // both indicators get -1 again.
                    const bool played = profile && profile->getNbGames() >= 1;
                    self->_showProfile(played ? profile->getKarma() : -1, played ? profile->getRankScore() : -1.0f);
                },
                &_profileRequest);
        } else if (player->games == 0) {
            _showProfile(-1, -1.0f);
        } else {
            _showProfile(player->karma, static_cast<float>(player->rankScore));
        }
    }
    refreshBanner();
    loadAvatar();
    _presence.setPresenceManager(presence);
    _presence.setPlayerId(player ? player->id : 0);
}

std::string BuddyViewCell::getBannerTitle() const
{
    GXControlButton* button = getBannerButton();
    gx::GXString* title = button ? button->getTitleForState(gx::extension::GXControlState::Normal) : nullptr;
    return title ? title->getString() : std::string();
}

void BuddyViewCell::refreshBanner()
{
    // onLayoutLoaded() calls this too, when a new cell has no player yet.
    if (!_player)
        return;
    std::string title = _player->getDisplayName();
    // Computer players have translated names: a display name "blue" is looked up under the key
    // "BotName_blue".
    if (_player->computerPlayer)
        title = gx::GXStringPool::sharedInstance()->stdStringForKey(
            VRN::StringUtils::format("BotName_%s", _player->getDisplayName().c_str()));
    if (GXControlButton* button = getBannerButton())
        button->setTitleForState(gx::GXString::create(title), gx::extension::GXControlState::Normal);
    setCellShown(avatarRoundFrame, !_player->computerPlayer);
    setCellShown(avatarBotRoundFrame, _player->computerPlayer);
}

bool BuddyViewCell::isAvatarShown() const { return avatarPortrait && avatarPortrait->isVisible(); }

void BuddyViewCell::loadAvatar()
{
    // A recycled row would otherwise show the former player's picture until the new one arrives,
    // or for good if none does.
    setCellShown(avatarPortrait, false);
    // Id 0 means no account, so there is no picture to ask for, except for computer players, whose
    // picture does not depend on an id.
    if (!_player || (_player->id == 0 && !_player->computerPlayer) || !AvatarManager::getInstance())
        return;
    std::shared_ptr<AvatarProfile> profile;
    if (_player->computerPlayer) {
        const VRN::PlayerColor* color = nullptr;
        // A computer player's display name doubles as the name of its colour; an unknown name
        // falls back to the default colour.
        if (VRN::PlayerColors* colors = VRN::PlayerColors::getInstance())
            color = colors->findColorByName(_player->getDisplayName());
        profile = AvatarProfile::create(0, VRN::PlayerColors::colorOrDefault(color), false, std::string());
    } else {
        profile = AvatarProfile::create(_player->id, nullptr, true, std::string());
    }
    auto sentinel = sharedSentinel();
    _avatarRequest = profile->requestAvatar(
        [sentinel](std::shared_ptr<const AvatarProfile>, gx::GXSpriteFrame* frame, const std::string&) {
            auto* self = dynamic_cast<BuddyViewCell*>(sentinel->object);
            // Without a frame the portrait simply stays hidden.
            if (!self || !frame)
                return;
            if (auto* sprite = dynamic_cast<gx::GXSprite*>(self->avatarPortrait)) {
                sprite->setDisplayFrame(frame);
                sprite->setVisible(true);
            }
        },
        "avatars-round-mask.png", true);
}

void BuddyViewCell::setOperationActions(const std::vector<Action>& actions, int current)
{
    // Surplus actions are dropped: of three actions, a cell with two operations takes the first
    // two. If there are fewer, the remaining operations keep the action they had.
    for (std::size_t i = 0; i < actions.size() && i < _operations.size(); ++i)
        _operations[i].action = actions[i];
    // Stored unchecked; the places that use the index test its range, so -1 stands for no current
    // operation.
    _current = current;
}

void BuddyViewCell::setOperationAction(Action action)
{
    if (!_operations.empty())
        _operations[0].action = std::move(action);
    _current = 0;
}

void BuddyViewCell::setOperationEnabledTest(int index, EnabledTest test)
{
    if (index >= 0 && index < static_cast<int>(_operations.size()))
        _operations[static_cast<std::size_t>(index)].enabled = std::move(test);
}

// Only stores the index. Tags and banner follow at the next selection change.
void BuddyViewCell::setCurrentOperation(int index) { _current = index; }

void BuddyViewCell::_onBannerClicked(gx::GXObject*, unsigned int)
{
    if (!_table)
        return;
    // A second click closes the row. Index -1 clears the table's selection, and the enabled test
    // below is not asked for that.
    if (isSelected()) {
        _table->selectCellAtIndex(-1, true);
        return;
    }
    if (_current >= 0 && _current < static_cast<int>(_operations.size())) {
        const Operation& op = _operations[static_cast<std::size_t>(_current)];
        // An operation without a test counts as enabled. A refusal leaves the table's selection as
        // it was.
        if (op.enabled && !op.enabled(this))
            return;
    }
    _table->selectCellAtIndex(static_cast<int>(getIdx()), true);
}

void BuddyViewCell::_onOperationClicked(gx::GXObject*, unsigned int)
{
    if (_current < 0 || _current >= static_cast<int>(_operations.size()))
        return;
    // The action may recycle this cell: it runs from a copy.
    Action action = _operations[static_cast<std::size_t>(_current)].action;
    if (action)
        action();
}

// Slides node to target and, once it has arrived, then to thenTarget. Without animation both jump
// there at once. If node is missing, nothing moves, not even the second node.
void BuddyViewCell::_moveTo(gx::GXNode* node, const gx::GXPoint& target, bool animated, gx::GXNode* then,
                            gx::GXPoint thenTarget)
{
    if (!node)
        return;
    // Two moves running on one node would fight over its position, so an earlier slide is stopped.
    node->stopAllActions();
    if (!animated) {
        node->setPosition(target);
        if (then) {
            then->stopAllActions();
            then->setPosition(thenTarget);
        }
        return;
    }
    auto* move = gx::GXEaseOut::create(gx::GXMoveTo::create(kSlideDuration, target), kSlideEaseRate);
    if (!then) {
        node->runAction(move);
        return;
    }
    then->retain();
    auto* next = gx::GXCallLambda::create([then, thenTarget] {
        then->stopAllActions();
        then->runAction(gx::GXEaseOut::create(gx::GXMoveTo::create(kSlideDuration, thenTarget), kSlideEaseRate));
        then->release();
    });
    node->runAction(gx::GXSequence::createWithTwoActions(move, next));
}

void BuddyViewCell::onSelectionChanged(bool notify)
{
    // Both targets start at the resting places, so a row that is deselected, or whose layout lacks
    // the placeholders, closes.
    gx::GXPoint bannerTarget = _bannerRest;
    gx::GXNode* tag = nullptr;
    gx::GXPoint tagTarget;
    if (_current >= 0 && _current < static_cast<int>(_operations.size())) {
        Operation& op = _operations[static_cast<std::size_t>(_current)];
        tag = op.operationTag;
        tagTarget = op.tagRest;
        if (isSelected() && banner && op.selectedBannerPlaceHolder) {
            // The placeholder gives a corner, while a position refers to the anchor point, so the
            // difference is applied. With the placeholder at x 120, the banner's box at 20 and its
            // position at 70, the target is 70 + 100 = 170. Caught in mid-slide at 30 and 80, it
            // is still 80 + 90 = 170.
            const gx::GXPoint shift =
                originIn(op.selectedBannerPlaceHolder, banner->getParent()) - banner->boundingBox().origin;
            bannerTarget = banner->getPosition() + shift;
            if (tag && op.operationTagOpenPlaceHolder)
                tagTarget = tag->getPosition() +
                            (originIn(op.operationTagOpenPlaceHolder, tag->getParent()) - tag->boundingBox().origin);
        }
    }
    setCellShown(onlineProfileControllers, !isSelected());
    // Only the current operation's tag may be uncovered by the banner.
    for (std::size_t i = 0; i < _operations.size(); ++i)
        setCellShown(_operations[i].operationTag, static_cast<int>(i) == _current);
    // notify also decides about the animation: a silent change, as for a recycled row, jumps to
    // its place.
    _moveTo(banner, bannerTarget, notify, tag, tagTarget);
    // The delegate hears of a row being selected, not of one being closed.
    if (isSelected() && _table && _table->getDelegate())
        _table->getDelegate()->tableCellTouched(_table, this);
}

void BuddyViewCell::reset()
{
    // Needs _profiles, so it runs before that is cleared. Player, banner and actions stay until
    // they are set again.
    _cancelRequests();
    _presence.setPlayerId(0);
    _profiles = nullptr;
}

} // namespace kvapp
