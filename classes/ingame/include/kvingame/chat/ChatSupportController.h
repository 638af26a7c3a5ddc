#pragma once
// The chat drawer of online games: a banner with a chat button, tabs with
// arrows that open and close it, and the table of the chat history that
// slides behind the banner; and one row of that table (ChatHistoryViewCell,
// layout "ChatHistoryCell": the sender's name, the time, the message with
// its emoticon). Like the editor it knows nothing of the game: for each of
// its chat system's states it asks its delegate where to stand and what to
// show, and it reports its buttons.
//
// Contract:
// - create(delegate) loads "ChatSupportController"; nothing shows until the
//   first setState. setState joins the delegate's parent node once, and does
//   nothing for the state it is in.
// - The history is filled bottom-up; reloadHistory keeps the scroll place
//   from the bottom. A row is its name line (name at the margin, time at
//   the other margin) standing on its message block, which starts at the
//   row's foot: the text wrapped at spaces at the name's font size and never
//   shrunk (a word wider than the row stays whole, cut at the row's edge),
//   beside the emoticon that stands at the margin halfway up the block.
//   With a text the block is at least as high as the name line and the
//   emoticon; without one it is the emoticon's height (1 without either).
//   The table stays inside the drawer's body, as far below the banner as
//   its foot is above the body's.
// - A row shows its name in the sender profile's player colour (its red,
//   green and blue in the colour set in use), in black without a profile,
//   grey (75,75,75) for a grey entry; a time stamp of 0 or less shows no time.
// - Main thread only; the chat system releases the drawer.
#include "groundfloor/GXLoadableTableViewCell.h"
#include "groundfloor/NodeController.h"

#include "gxext/scroll/GXTableView.h"

#include "gx/GXGeometry.h"
#include "gx/GXTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace gx {
namespace extension {
class AvatarProfile;
}
} // namespace gx

namespace kvapp {

class ChatSupportController;

// One row of the history as the chat system gives it.
struct ChatHistoryEntry {
    std::string senderName;
    std::string text;
    int emoticon = 0;
    std::shared_ptr<gx::extension::AvatarProfile> profile;
    bool grey = false;
    std::int64_t timestamp = 0; // milliseconds since 1970
};

class ChatSupportControllerDelegate {
public:
    virtual ~ChatSupportControllerDelegate() = default;
    virtual gx::GXNode* chatSupportParentNode(ChatSupportController*) { return nullptr; }
    virtual void chatSupportDidChangeState(ChatSupportController*, int) {}
    virtual gx::GXPoint chatSupportPosition(ChatSupportController*, int) { return gx::GXPoint(); }
    virtual gx::GXPoint chatSupportBackgroundPosition(ChatSupportController*, int) { return gx::GXPoint(); }
    virtual bool isChatSupportBackgroundOpaque(ChatSupportController*, int) { return true; }
    virtual bool areChatSupportTabsVisible(ChatSupportController*, int) { return true; }
    virtual bool isChatSupportArrowDown(ChatSupportController*, int) { return true; }
    virtual bool isChatSupportTabLong(ChatSupportController*, int) { return true; }
    virtual bool isChatButtonVisible(ChatSupportController*, int) { return false; }
    virtual bool isHistoryVisible(ChatSupportController*, int) { return true; }
    // (left, bottom, right, top) taken off the table's area.
    virtual gx::GXRect historyInsets(ChatSupportController*, int) { return gx::GXRect(); }
    virtual bool usesOwnChatButton(ChatSupportController*) { return false; }
    virtual gx::GXNode* externalChatButton(ChatSupportController*) { return nullptr; }
    virtual void chatSupportDidPressChatButton(ChatSupportController*) {}
    virtual void chatSupportDidPressArrow(ChatSupportController*) {}
    virtual unsigned numberOfHistoryEntries(ChatSupportController*) { return 0; }
    virtual void historyEntryAtIndex(ChatSupportController*, unsigned, ChatHistoryEntry&) {}
};

class ChatHistoryViewCell : public gx::extension::GXLoadableTableViewCell {
public:
    static ChatHistoryViewCell* create();
    ~ChatHistoryViewCell() override;

    void setup(const std::string& name, const std::string& text, const gx::gxColor3B& colour, bool grey,
               std::int64_t timestamp, int emoticon);
    // The size setup would give the row, found without drawing it.
    gx::GXSize measure(const std::string& text, int emoticon);
    gx::GXNode* getRoot() const { return root; }
    gx::GXNode* getNameLabel() const { return playerNameLabel; }
    gx::GXNode* getMessageLabel() const { return messageLabel; }
    gx::GXNode* getEmoticonNode() const { return emoticon; }
    gx::GXNode* getTimeLabel() const { return timestampLabel; }
    // "%a %d - %H:%M" of a time stamp in local time.
    static std::string timeText(std::int64_t timestamp);

protected:
    ChatHistoryViewCell() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    gx::GXSize _pictureSize(int emoticon);
    gx::GXSize _blockFor(const std::string& text, const gx::GXSize& picture, float textWidth) const;
    float _textWidth(const gx::GXSize& picture) const;

    std::map<int, gx::GXSize> _pictures;                   // emoticon sizes by number
    std::unordered_map<std::string, gx::GXSize> _measured; // row sizes by emoticon and text
    gx::GXNode* root = nullptr;
    gx::GXNode* playerNameLabel = nullptr;
    gx::GXNode* messageLabel = nullptr;
    gx::GXNode* emoticon = nullptr;
    gx::GXNode* timestampLabel = nullptr;
};

class ChatSupportController : public gx::extension::NodeController,
                              public gx::extension::GXTableViewDataSource,
                              public gx::extension::GXTableViewDelegate {
public:
    static gx::GXObjectPtr<ChatSupportController> create(ChatSupportControllerDelegate* delegate);
    ~ChatSupportController() override;

    void setState(int state, bool animated);
    int getState() const { return _state; }
    void reloadHistory();
    gx::extension::GXTableView* getHistoryTable() const;
    gx::GXNode* getNode(const std::string& member) const;
    gx::GXNode* getChatButton() const { return _chatButton; }

    // Table view.
    gx::GXSize tableCellSizeForIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView* table) override;

    void _onArrow(gx::GXObject* sender = nullptr, unsigned int event = 0);
    void _onChatButton(gx::GXObject* sender = nullptr, unsigned int event = 0);

protected:
    ChatSupportController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _attach();
    void _layoutForState(bool animated);
    void _layoutBackground(bool animated);
    void _placeTable(const gx::GXPoint& origin, const gx::GXSize& size, bool visible);
    void _updateTabs();
    ChatHistoryViewCell* _fill(ChatHistoryViewCell* cell, unsigned idx);

    ChatSupportControllerDelegate* _delegate = nullptr;
    int _state = -1;
    gx::GXNode* banner = nullptr;
    gx::GXNode* background = nullptr;
    gx::GXNode* trumpet = nullptr;
    gx::GXNode* historyTableView = nullptr;
    gx::GXNode* historyTableViewFrame = nullptr;
    gx::GXNode* expandedRect = nullptr;
    gx::GXNode* collapsedRect = nullptr;
    gx::GXNode* onBannerChatButton = nullptr;
    gx::GXNode* tabLong = nullptr;
    gx::GXNode* tabShort = nullptr;
    gx::GXNode* tabLongArrowRect = nullptr;
    gx::GXNode* tabShortArrowRect = nullptr;
    gx::GXNode* arrowUp = nullptr;
    gx::GXNode* arrowDown = nullptr;
    gx::GXNode* _chatButton = nullptr; // the one in use, not retained
    gx::GXObjectPtr<ChatHistoryViewCell> _measure;
};

} // namespace kvapp
