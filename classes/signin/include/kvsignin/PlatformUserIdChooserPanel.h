#pragma once
// The account chooser: when a sign-on partner offers several platform user
// ids, a vertical list of buttons (layout "PlatformUserIdChooserPanel",
// cells "PlatformUserIdChooserPanelCell") lets the player pick one.
//
// Contract:
// - Touching a cell plays "ButtonClick" and calls fChosenCallback with its
//   id; the cancel button and Back (key 5) call fCancelCallback. The panel
//   never removes itself.
// - The id list is fixed for the panel's life; an empty list shows no cell.
// - Main thread only.
#include "kvsignin/SSOPanel.h"

#include "groundfloor/GXLoadableTableViewCell.h"

#include "gxext/scroll/GXTableView.h"

#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class PlatformUserIdChooserPanelCell : public GXLoadableTableViewCell {
public:
    static PlatformUserIdChooserPanelCell* create();
    ~PlatformUserIdChooserPanelCell() override;
    void setPlatformUserId(const std::string& id);
    const std::string& getPlatformUserId() const { return _id; }
    void onSelectionChanged(bool animated) override;

protected:
    PlatformUserIdChooserPanelCell() = default;
    void _fillBindings(GXBBindings& bindings) override;

private:
    GXNode* background = nullptr;
    GXNode* label = nullptr;
    std::string _id;
};

class PlatformUserIdChooserPanel : public SSOPanel, public GXTableViewDataSource, public GXTableViewDelegate {
public:
    static GXObjectPtr<PlatformUserIdChooserPanel> create(const std::vector<std::string>& ids);
    ~PlatformUserIdChooserPanel() override;

    bool keyPressed(GXKeyCode keyCode) override;
    void _cancel(GXObject* sender = nullptr, unsigned int event = 0);
    GXSize cellSizeForTable(GXTableView*) override { return fCellSize; }
    GXTableViewCell* tableCellAtIndex(GXTableView* table, unsigned int index) override;
    unsigned int numberOfCellsInTableView(GXTableView*) override { return unsigned(fPlatformUserIds.size()); }
    void tableCellTouched(GXTableView* table, GXTableViewCell* cell) override;
    GXTableView* getTableView() const { return dynamic_cast<GXTableView*>(tableView); }

    std::function<void(PlatformUserIdChooserPanel*)> fCancelCallback;
    std::function<void(PlatformUserIdChooserPanel*, const std::string&)> fChosenCallback;

protected:
    explicit PlatformUserIdChooserPanel(std::vector<std::string> ids);
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    std::vector<std::string> fPlatformUserIds;
    GXNode* cancelButton = nullptr;
    GXSize fCellSize;
    GXNode* tableView = nullptr;
};

} // namespace extension
} // namespace gx
