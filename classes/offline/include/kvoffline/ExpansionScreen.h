#pragma once
// The page of one expansion: its backdrop and title pictures, a list of the
// races and powers it brings and, beside the list, the short rules page of
// the selected one. It opens over the running screen and leaves it in place.
//
// Contract:
// - create(pack class) makes its own instance of the pack, loads
//   "ExpansionScreen" and lists the pack's races first, then its powers, in
//   the order the pack adds them. A missing text picture drops its node.
// - present(parent, onClose) selects the first component, shows its page
//   (the spinner shows only for that first load) and fades the page in.
// - Going back with a close callback fades out, leaves the parent and calls
//   the callback with the page; the page is kept alive meanwhile.
// - While it is shown the keys stay on the page (an overlay, GXScreen.h);
//   once it closes the focus is back on what opened it. Its root is named
//   "expansionPage".
// - A page that fails to load leaves the web area empty; another selection
//   tries again. Cells refer to components the page owns.
// - Main thread only.
#include "kvapp/GXWebView.h"
#include "kvoffline/OfflineSupport.h"

#include "groundfloor/GXLoadableTableViewCell.h"

#include <functional>
#include <memory>
#include <vector>

namespace kvdm {
class ComboComponent;
class ComponentPack;
} // namespace kvdm
namespace VRN {
class DynObjectClass;
}

namespace kvapp {

class ExpansionScreen : public OfflineScreenBase,
                        public gx::extension::GXTableViewDataSource,
                        public gx::extension::GXTableViewDelegate,
                        public gx::extension::GXWebViewDelegate {
public:
    using CloseCallback = std::function<void(ExpansionScreen*)>;

    class ComponentCell : public gx::extension::GXLoadableTableViewCell {
    public:
        static ComponentCell* create();
        ~ComponentCell() override;
        void setComponent(const kvdm::ComboComponent* component);
        const kvdm::ComboComponent* getComponent() const { return _component; }
        void onSelectionChanged(bool animated) override;

    protected:
        ComponentCell() = default;
        void _fillBindings(gx::extension::GXBBindings& bindings) override;

    private:
        gx::GXNode* componentSpriteContainer = nullptr;
        gx::GXObjectPtr<gx::GXNode> _picture;
        const kvdm::ComboComponent* _component = nullptr;
    };

    static gx::GXObjectPtr<ExpansionScreen> create(const VRN::DynObjectClass* packClass);
    ~ExpansionScreen() override;

    void present(gx::GXNode* parent, CloseCallback onClose);
    void showComponent(const kvdm::ComboComponent* component);
    const std::vector<std::unique_ptr<kvdm::ComboComponent>>& getComponents() const { return _components; }
    const kvdm::ComboComponent* getCurrentComponent() const { return _current; }
    static std::string shortPagePath(const kvdm::ComboComponent& component);

    gx::GXSize cellSizeForTable(gx::extension::GXTableView*) override { return _cellSize; }
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView*) override;
    bool tableCellShouldSelect(gx::extension::GXTableView*, gx::extension::GXTableViewCell*, unsigned int idx) override;
    void tableCellSelected(gx::extension::GXTableView*, gx::extension::GXTableViewCell* cell, unsigned int) override;
    void webViewDidFinishLoad(gx::extension::GXWebView* view) override;
    void webViewDidFailLoad(gx::extension::GXWebView* view, const std::string& error) override;

protected:
    explicit ExpansionScreen(const VRN::DynObjectClass* packClass);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    void _performBack(const std::error_code& error) override;

private:
    class GameBox;
    void _showPictures();
    void _fillComponents();
    void _makeTable();
    gx::extension::GXWebView* _webView() const;
    gx::extension::GXTableView* _tableView() const;
    const kvdm::ComboComponent* _componentAt(unsigned int idx) const;

    std::unique_ptr<kvdm::ComponentPack> _pack;
    std::string _identifier;
    CloseCallback _onClose;
    gx::GXSize _cellSize;
    gx::GXNode* background = nullptr;
    gx::GXNode* title = nullptr;
    gx::GXNode* titleLabel = nullptr;
    gx::GXNode* backButton = nullptr;
    gx::GXNode* touchBlocker = nullptr;
    gx::GXNode* description = nullptr;
    gx::GXNode* componentsTableView = nullptr;
    gx::GXNode* componentWebView = nullptr;
    gx::GXNode* componentWebViewSpinner = nullptr;
    std::vector<std::unique_ptr<kvdm::ComboComponent>> _components;
    const kvdm::ComboComponent* _current = nullptr;
    bool _closing = false;
};

} // namespace kvapp
