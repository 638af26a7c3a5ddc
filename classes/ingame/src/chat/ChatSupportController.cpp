/*
 * Draws the chat history drawer: a tab with arrows, a sliding background and a table of past
 * messages, plus the rows of that table. The delegate supplies positions, visibility and entries
 * for a numbered state; setState attaches the drawer if needed, lays it out and then reports the
 * change. The table asks the drawer for row sizes and cells. Sizes come from one spare cell,
 * _measure, which caches them, while the visible cells are recycled and refilled by setup. measure
 * and setup use the same block calculation.
 */
#include "kvingame/chat/ChatSupportController.h"

#include "pieces/DockArt.h"

#include "gxmanagers/AvatarManager.h"
#include "gxext/controls/GXControl.h"

#include "VRN/PlayerColor.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLambdaActions.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXRGBAProtocol.h"

#include <algorithm>
#include <ctime>

using namespace gx;
using namespace gx::extension;

namespace kvapp {

namespace {
constexpr float kSupportMoveSeconds = 0.3f;
constexpr float kSupportFadeSeconds = 0.15f;
constexpr gxColor3B kGrey{75, 75, 75};
constexpr gxColor3B kBlack{0, 0, 0};

void show(GXNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

// Null and nodes without opacity support are passed over, so callers need not check optional
// parts.
void setSupportOpacity(GXNode* node, unsigned char value)
{
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(node))
        rgba->setOpacity(value);
}

unsigned char supportOpacityOf(GXNode* node)
{
    auto* rgba = dynamic_cast<GXRGBAProtocol*>(node);
    return rgba ? rgba->getOpacity() : 255;
}

// The name of a profile's player in its colour; black without one.
gxColor3B colourOf(const std::shared_ptr<AvatarProfile>& profile)
{
    return dockart::rgbOf(profile ? profile->color : nullptr, kBlack);
}
} // namespace

// --- one row ---

constexpr std::size_t kMeasuredRows = 512; // sizes kept, a few histories' worth

// The cell comes back autoreleased: a caller that wants to keep it must take its own reference, as
// tableCellSizeForIndex does.
ChatHistoryViewCell* ChatHistoryViewCell::create()
{
    auto* cell = new ChatHistoryViewCell();
    cell->autorelease();
    cell->load("ChatHistoryCell", false);
    return cell;
}

ChatHistoryViewCell::~ChatHistoryViewCell()
{
    for (GXNode* node : {root, playerNameLabel, messageLabel, emoticon, timestampLabel})
        if (node)
            node->release();
}

void ChatHistoryViewCell::_fillBindings(GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("root", &root);
    members->addMember("playerNameLabel", &playerNameLabel);
    members->addMember("messageLabel", &messageLabel);
    members->addMember("emoticon", &emoticon);
    members->addMember("timestampLabel", &timestampLabel);
}

// Takes milliseconds and gives local time, with the weekday in the process locale. For example,
// 90500 becomes 90 seconds, which in UTC with English names reads "Thu 01 - 00:01".
std::string ChatHistoryViewCell::timeText(std::int64_t timestamp)
{
    const std::time_t seconds = static_cast<std::time_t>(timestamp / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[31] = {0};
    std::strftime(text, sizeof(text), "%a %d - %H:%M", &local);
    return text;
}

// Loads an emoticon's layout once to learn its size and remembers it by number. A layout that
// yields no node is remembered as 0 x 0, so it is not loaded again.
GXSize ChatHistoryViewCell::_pictureSize(int emoticonNumber)
{
    if (emoticonNumber <= 0 || !emoticon)
        return GXSize(0, 0);
    const auto known = _pictures.find(emoticonNumber);
    if (known != _pictures.end())
        return known->second;
    GXObjectPtr<NodeController> face =
        NodeController::createWithLayout("Emoticon_" + std::to_string(emoticonNumber) + "_S");
    GXNode* faceRoot = face ? face->getRootNode() : nullptr;
    const GXSize size = faceRoot ? faceRoot->getContentSize() : GXSize(0, 0);
    _pictures[emoticonNumber] = size;
    return size;
}

// The message's block: as wide as the row leaves it, as high as its lines.
GXSize ChatHistoryViewCell::_blockFor(const std::string& text, const GXSize& picture, float textWidth) const
{
    auto* nameLabel = dynamic_cast<GXLabelTTF*>(playerNameLabel);
    // Used without a check: measure and setup both make sure that playerNameLabel is a GXLabelTTF
    // before they get here.
    const float nameHeight = nameLabel->boundingBox().size.height;
    // A row without text is as high as its picture, or 1 if it has none, so the block is never
    // empty.
    if (text.empty())
        return GXSize(1, picture.width > 0 ? picture.height : 1);
    GXSize measured;
    int fontSize = static_cast<int>(nameLabel->getFontSize());
    // In the message's own font (the name's is bold: wider, it would count lines the message does not take).
    auto* message = dynamic_cast<GXLabelTTF*>(messageLabel);
    const std::string font = message ? message->getFontName() : nameLabel->getFontName();
    // The font size is passed as start and as minimum, so long text wraps onto more lines and is
    // not shrunk.
    GXImage::calculateStringSize(text.c_str(), font.c_str(), fontSize, measured, fontSize, fontSize,
                                 static_cast<int>(std::max(1.0f, textWidth)), 0);
    // The tallest part decides: text 36, picture 48 and name 20 give a block 48 high.
    return GXSize(textWidth, std::max({measured.height, picture.height, nameHeight}));
}

// The name's left offset counts as margin on both sides. For a row 400 wide with a margin of 10
// and a picture of 40, the text gets 400 - 20 - 45 = 335, where 45 includes the gap of 5.
float ChatHistoryViewCell::_textWidth(const GXSize& picture) const
{
    const float margin = playerNameLabel->boundingBox().origin.x;
    const float width = root->getContentSize().width - 2 * margin;
    return picture.width > 0 ? width - (picture.width + 5) : width;
}

// Measured without drawing a letter: the table asks every row's size on
// each reload.
GXSize ChatHistoryViewCell::measure(const std::string& text, int emoticonNumber)
{
    // An incomplete layout gives an empty size, and setup leaves such a cell untouched.
    if (!root || !dynamic_cast<GXLabelTTF*>(playerNameLabel) || !messageLabel)
        return GXSize();
    // Each reload measures every row again; most rows were measured before.
    const std::string key = std::to_string(emoticonNumber) + '\n' + text;
    if (const auto known = _measured.find(key); known != _measured.end())
        return known->second;
    const GXSize picture = _pictureSize(emoticonNumber);
    const GXSize block = _blockFor(text, picture, _textWidth(picture));
    // The name's line on top of the block, the same sum that setup gives the root.
    const GXSize size(root->getContentSize().width, playerNameLabel->boundingBox().size.height + block.height);
    // Dropping the whole cache is a simple way to bound it; rows still in use are just measured
    // again at the next reload.
    if (_measured.size() >= kMeasuredRows)
        _measured.clear();
    _measured.emplace(key, size);
    return size;
}

// Fills a new or a recycled cell, so whatever an earlier entry may have left has to be set again:
// picture, texts, visibility, sizes and colours.
void ChatHistoryViewCell::setup(const std::string& name, const std::string& text, const gxColor3B& colour, bool grey,
                                std::int64_t timestamp, int emoticonNumber)
{
    auto* nameLabel = dynamic_cast<GXLabelTTF*>(playerNameLabel);
    auto* message = dynamic_cast<GXLabelTTF*>(messageLabel);
    if (!root || !nameLabel || !message)
        return;
    const float width = root->getContentSize().width;
    // Read back from the label itself. Further down the name is put at this same x with its anchor
    // at 0, so the margin survives repeated use of the cell.
    const float margin = nameLabel->boundingBox().origin.x;
    const float nameHeight = nameLabel->boundingBox().size.height;
    // A recycled cell still holds the picture of its former entry.
    if (emoticon)
        emoticon->removeAllChildrenWithCleanup(true);
    nameLabel->setString("");
    message->setString("");
    GXSize picture(0, 0);
    // Declared outside the block so that the emoticon's controller lives until the row is
    // finished.
    GXObjectPtr<NodeController> face;
    if (emoticonNumber > 0 && emoticon) {
        face = NodeController::createWithLayout("Emoticon_" + std::to_string(emoticonNumber) + "_S");
        if (GXNode* faceRoot = face ? face->getRootNode() : nullptr) {
            picture = faceRoot->getContentSize();
            emoticon->addChild(faceRoot);
            emoticon->setContentSize(picture);
            faceRoot->setPosition(GXPoint(0, 0));
        }
    }
    show(emoticon, picture.width > 0);
    const GXSize block = _blockFor(text, picture, _textWidth(picture));
    if (!text.empty()) {
        // The row is measured at the name's size: the message keeps that size
        // and a word wider than the row is cut at its edge, not shrunk.
        message->setFontSize(nameLabel->getFontSize());
        message->setMinimumFontSize(nameLabel->getFontSize());
    }
    // Vertical order from the bottom: the message starts at 0 and the name sits on top of the
    // block. With a margin of 10 and a picture 40 wide, the message begins at x = 55.
    message->setAnchorPoint(GXPoint(0, 0));
    message->setDimensions(block);
    message->setContentSize(block);
    message->setPosition(GXPoint(picture.width > 0 ? margin + picture.width + 5 : margin, 0));
    message->setString(text.c_str());
    nameLabel->setAnchorPoint(GXPoint(0, 0));
    nameLabel->setPosition(GXPoint(margin, block.height));
    nameLabel->setString(name.c_str());
    if (timestampLabel) {
        timestampLabel->setAnchorPoint(GXPoint(1, 0));
        timestampLabel->setPosition(GXPoint(width - margin, block.height));
        if (auto* time = dynamic_cast<GXLabelProtocol*>(timestampLabel))
            time->setString(timestamp > 0 ? timeText(timestamp).c_str() : "");
        // A timestamp of 0 or less means that no time is shown.
        timestampLabel->setVisible(timestamp > 0);
    }
    root->setContentSize(GXSize(width, nameHeight + block.height));
    if (emoticon)
        emoticon->setPosition(GXPoint(margin, block.height / 2));
    // Grey overrides both colours. Otherwise only the name takes the player's colour and the
    // message stays black.
    nameLabel->setColor(grey ? kGrey : colour);
    message->setColor(grey ? kGrey : kBlack);
}

// --- the drawer ---

GXObjectPtr<ChatSupportController> ChatSupportController::create(ChatSupportControllerDelegate* delegate)
{
    auto drawer = GXObjectPtr<ChatSupportController>::adopt(new ChatSupportController());
    drawer->_delegate = delegate;
    drawer->load("ChatSupportController", false);
    return drawer;
}

ChatSupportController::~ChatSupportController()
{
    // The table may outlive the drawer in the node tree, so it must stop asking the drawer for
    // rows before the drawer is gone.
    if (auto* table = getHistoryTable()) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    for (GXNode* node :
         {banner, background, trumpet, historyTableView, historyTableViewFrame, expandedRect, collapsedRect,
          onBannerChatButton, tabLong, tabShort, tabLongArrowRect, tabShortArrowRect, arrowUp, arrowDown})
        if (node)
            node->release();
}

// The loader receives the addresses of the members. The strings have to match the names in the
// layout; a member without a match stays unassigned.
void ChatSupportController::_fillBindings(GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    const std::pair<const char*, GXNode**> nodes[] = {{"banner", &banner},
                                                      {"background", &background},
                                                      {"trumpet", &trumpet},
                                                      {"historyTableView", &historyTableView},
                                                      {"historyTableViewFrame", &historyTableViewFrame},
                                                      {"expandedRect", &expandedRect},
                                                      {"collapsedRect", &collapsedRect},
                                                      {"onBannerChatButton", &onBannerChatButton},
                                                      {"tabLong", &tabLong},
                                                      {"tabShort", &tabShort},
                                                      {"tabLongArrowRect", &tabLongArrowRect},
                                                      {"tabShortArrowRect", &tabShortArrowRect},
                                                      {"arrowUp", &arrowUp},
                                                      {"arrowDown", &arrowDown}};
    for (const auto& [name, member] : nodes)
        members->addMember(name, member);
}

// Finds a bound part by its layout name without adding a reference. Unknown names give nullptr,
// and so do three bound ones that are not listed: historyTableView, tabLongArrowRect and
// tabShortArrowRect.
GXNode* ChatSupportController::getNode(const std::string& member) const
{
    const std::pair<const char*, GXNode*> nodes[] = {{"banner", banner},
                                                     {"background", background},
                                                     {"trumpet", trumpet},
                                                     {"expandedRect", expandedRect},
                                                     {"collapsedRect", collapsedRect},
                                                     {"tabLong", tabLong},
                                                     {"tabShort", tabShort},
                                                     {"arrowUp", arrowUp},
                                                     {"arrowDown", arrowDown},
                                                     {"onBannerChatButton", onBannerChatButton},
                                                     {"historyTableViewFrame", historyTableViewFrame}};
    for (const auto& [name, node] : nodes)
        if (member == name)
            return node;
    return nullptr;
}

// Null as long as the member still holds the layout's placeholder, and also when the layout has
// none; callers have to check.
GXTableView* ChatSupportController::getHistoryTable() const { return dynamic_cast<GXTableView*>(historyTableView); }

void ChatSupportController::_didLoad()
{
    NodeController::_didLoad();
    // Both arrows share one handler, since a press is only reported and the delegate knows the
    // state.
    for (GXNode* arrow : {arrowUp, arrowDown})
        if (auto* control = dynamic_cast<GXControl*>(arrow))
            control->addTarget(this, gxcontrol_selector(ChatSupportController::_onArrow),
                               GXControlEvent::TouchUpInside);
    _rootNode->ignoreAnchorPointForPosition(false);
    // Layouts cannot hold a table: it is made in the place the layout gives.
    if (historyTableView && !getHistoryTable()) {
        GXNode* place = historyTableView;
        GXTableView* table = GXTableView::create(this, place->getContentSize());
        table->setDelegate(this);
        table->setDirection(Vertical);
        table->setVerticalFillOrder(FillBottomUp);
        table->setBottomAligned(true);
        table->setAssignedName("historyTable");
        // Parent, z-order and position are taken from the placeholder, so it must not be released
        // before this is done.
        place->getParent()->addChild(table, place->getZOrder());
        table->setPosition(place->getPosition());
        place->setVisible(false);
        // The member's reference passes from the placeholder to the table, so the destructor
        // releases exactly what historyTableView holds at the end. The placeholder itself stays in
        // its parent, hidden.
        table->retain();
        place->release();
        historyTableView = table;
    }
    // Hidden until _placeTable has given it a size and a position for a state.
    show(historyTableView, false);
}

// Does its work while the root has no parent and returns at once afterwards, so that the chat
// button does not get its target twice.
void ChatSupportController::_attach()
{
    if (!_delegate || _rootNode->getParent())
        return;
    if (GXNode* parent = _delegate->chatSupportParentNode(this))
        parent->addChild(_rootNode);
    // Either the button on the banner or one supplied by the delegate serves as chat button. In
    // the second case the banner's own is hidden, and _chatButton is what later gets shown or
    // hidden.
    if (_delegate->usesOwnChatButton(this)) {
        _chatButton = onBannerChatButton;
    } else {
        show(onBannerChatButton, false);
        _chatButton = _delegate->externalChatButton(this);
    }
    if (auto* control = dynamic_cast<GXControl*>(_chatButton))
        control->addTarget(this, gxcontrol_selector(ChatSupportController::_onChatButton), GXControlEvent::TouchDown);
}

void ChatSupportController::setState(int state, bool animated)
{
    // Comes before the comparison, so asking for the present state still attaches a drawer that
    // has no parent yet.
    _attach();
    if (state == _state || !_delegate)
        return;
    _state = state;
    _layoutForState(animated);
    _delegate->chatSupportDidChangeState(this, state);
}

// Moves the root, then the background, then sets opacity, tabs and chat button. _state must
// already hold the new value, because it is passed along with each question to the delegate.
void ChatSupportController::_layoutForState(bool animated)
{
    const GXPoint at = _delegate->chatSupportPosition(this, _state);
    _rootNode->stopAllActions();
    if (animated)
        _rootNode->runAction(GXEaseInOut::create(GXMoveTo::create(kSupportMoveSeconds, at), 2));
    else
        _rootNode->setPosition(at);
    // Must run before the fade is started: when animated, it stops all actions on the background,
    // which would include the fade.
    _layoutBackground(animated);
    const unsigned char target = _delegate->isChatSupportBackgroundOpaque(this, _state) ? 255 : 0;
    if (animated && background) {
        const float from = supportOpacityOf(background);
        GXNode* body = background;
        GXNode* horn = trumpet;
        // One action drives both nodes, so trumpet and background keep the same opacity. Starting
        // from the present value avoids a jump; from 0 to 255, t = 0.5 gives 127.
        background->runAction(GXLambdaAction::create(kSupportFadeSeconds, [body, horn, from, target](float t) {
            const auto value = static_cast<unsigned char>(from + (target - from) * t);
            setSupportOpacity(body, value);
            setSupportOpacity(horn, value);
        }));
    } else {
        setSupportOpacity(background, target);
        setSupportOpacity(trumpet, target);
    }
    _updateTabs();
    show(_chatButton, _delegate->isChatButtonVisible(this, _state));
}

// Gives the table its final place and fills it. It runs at once without animation, or at the end
// of the slide.
void ChatSupportController::_placeTable(const GXPoint& origin, const GXSize& size, bool visible)
{
    // A body with no room for the table stays out of sight behind the tab.
    show(background, size.height > 1);
    GXTableView* table = getHistoryTable();
    if (!table)
        return;
    table->setVisible(visible && size.height > 1);
    // Insets can push a size below zero, which is cut to 0 here. The view size is set before the
    // reload, so the rows are laid out for the new area.
    table->setViewSize(GXSize(std::max(0.0f, size.width), std::max(0.0f, size.height)));
    table->setPosition(origin);
    table->reloadData(false);
}

// Works out where the background goes and which area is left for the rows, then either applies
// both at once or slides the background and places the table on arrival.
void ChatSupportController::_layoutBackground(bool animated)
{
    GXPoint target = _delegate->chatSupportBackgroundPosition(this, _state);
    // The layout decides the horizontal place; from the delegate's point only y is used then.
    if (collapsedRect)
        target.x = collapsedRect->getPositionX();
    const GXRect insets = _delegate->historyInsets(this, _state);
    // The rows start at the frame's corner and may reach from the background's target up to the
    // collapsed tab. A target at y = 40 and a tab at y = 400 leave a height of 360 before insets.
    GXPoint origin = historyTableViewFrame ? historyTableViewFrame->getPosition() : GXPoint();
    GXSize size(historyTableViewFrame ? historyTableViewFrame->getContentSize().width : 0,
                (collapsedRect ? collapsedRect->getPositionY() : 0) - target.y);
    // The rectangle is used as four margins: its origin holds left and bottom, its size holds
    // right and top.
    origin.x += insets.origin.x;
    origin.y += insets.origin.y;
    size.width -= insets.origin.x + insets.size.width;
    size.height -= insets.origin.y + insets.size.height;
    // The rows end as far below the tab as they start above the body's foot: none is drawn over the frame.
    if (historyTableViewFrame && expandedRect && collapsedRect) {
        const float margin = historyTableViewFrame->getPositionY() - expandedRect->getPositionY();
        // Continuing with a frame at y = 60, an expandedRect at y = 40 and insets of 5 at top and
        // bottom: the height is 350 so far, origin.y is 65 and margin is 20. The limit is 400 - 20
        // - 5 - 65 = 310, so the rows end at 375.
        size.height = std::min(size.height, collapsedRect->getPositionY() - margin - insets.size.height - origin.y);
    }
    const bool visible = _delegate->isHistoryVisible(this, _state);
    if (!animated || !background) {
        if (background)
            background->setPosition(target);
        _placeTable(origin, size, visible);
        return;
    }
    // The table is out of sight during the slide and returns in _placeTable, so rows are not
    // reloaded while the background moves.
    show(historyTableView, false);
    // Only shows, never hides: a background that is closing stays visible while it slides, and
    // _placeTable hides it at the end.
    if (size.height > 1)
        show(background, true);
    auto self = sharedSentinel();
    // Also drops the callback of an earlier slide, which would otherwise place the table for a
    // state that is over.
    background->stopAllActions();
    background->runAction(GXSequence::createWithTwoActions(
        GXEaseInOut::create(GXMoveTo::create(kSupportMoveSeconds, target), 2),
        GXCallLambda::create([self, origin, size, visible] {
            if (auto* drawer = self ? static_cast<ChatSupportController*>(self->object) : nullptr)
                drawer->_placeTable(origin, size, visible);
        })));
}

// Shows one of the two tabs and one of the two arrows, or none of them if the delegate wants no
// tabs.
void ChatSupportController::_updateTabs()
{
    if (!_delegate->areChatSupportTabsVisible(this, _state)) {
        for (GXNode* node : {tabLong, tabShort, arrowUp, arrowDown})
            show(node, false);
        return;
    }
    const bool longTab = _delegate->isChatSupportTabLong(this, _state);
    show(tabLong, longTab);
    show(tabShort, !longTab);
    GXNode* place = longTab ? tabLongArrowRect : tabShortArrowRect;
    // Both arrows are moved, though one is hidden, so either is in the right place when the
    // direction changes.
    for (GXNode* arrow : {arrowUp, arrowDown})
        if (arrow && place)
            arrow->setPosition(place->getPosition());
    const bool down = _delegate->isChatSupportArrowDown(this, _state);
    show(arrowDown, down);
    show(arrowUp, !down);
}

// To be called when the entries have changed. Rows seen before come from the size cache, and an
// entry with new text has a new key, so it is measured afresh.
void ChatSupportController::reloadHistory()
{
    if (GXTableView* table = getHistoryTable())
        table->reloadData(true);
}

// Does not change the state itself; the drawer opens or closes when setState is called.
void ChatSupportController::_onArrow(GXObject*, unsigned int)
{
    if (_delegate)
        _delegate->chatSupportDidPressArrow(this);
}

void ChatSupportController::_onChatButton(GXObject*, unsigned int)
{
    if (_delegate)
        _delegate->chatSupportDidPressChatButton(this);
}

// --- the history table ---

unsigned int ChatSupportController::numberOfCellsInTableView(GXTableView*)
{
    // Without a delegate the table is empty, so no row is asked for.
    return _delegate ? _delegate->numberOfHistoryEntries(this) : 0;
}

ChatHistoryViewCell* ChatSupportController::_fill(ChatHistoryViewCell* cell, unsigned idx)
{
    ChatHistoryEntry entry;
    // The delegate fills in the entry; without one, the row shows the defaults of
    // ChatHistoryEntry.
    if (_delegate)
        _delegate->historyEntryAtIndex(this, idx, entry);
    cell->setup(entry.senderName, entry.text, colourOf(entry.profile), entry.grey, entry.timestamp, entry.emoticon);
    return cell;
}

GXTableViewCell* ChatSupportController::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    // An idle cell is reused if the table has one. A null or a cell of another type fails the
    // cast, and a new one is created.
    auto* cell = dynamic_cast<ChatHistoryViewCell*>(table ? table->dequeueCell() : nullptr);
    return _fill(cell ? cell : ChatHistoryViewCell::create(), idx);
}

GXSize ChatSupportController::tableCellSizeForIndex(GXTableView*, unsigned int idx)
{
    // Created at the first request and kept for the life of the drawer, since the caches of text
    // and emoticon sizes live in this cell. It only measures and is not handed to the table.
    if (!_measure)
        _measure = GXObjectPtr<ChatHistoryViewCell>(ChatHistoryViewCell::create());
    ChatHistoryEntry entry;
    if (_delegate)
        _delegate->historyEntryAtIndex(this, idx, entry);
    // Name, colour and time are not passed on, as they do not enter into the row's size.
    return _measure->measure(entry.text, entry.emoticon);
}

} // namespace kvapp
