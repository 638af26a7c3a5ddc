#pragma once
// The expansions panel of the game set-up screens: one box per expansion in
// a centred grid, each switched on or off by a click and remembered under
// "<pack id>_IAPEnabled"; the chosen packs go into the game options.
//
// Contract:
// - create(columns) loads "ExpansionsPanelController" (or the given
//   layout); boxes follow the game's pack order: Ashgrove, Tamsvel,
//   Dunmarrow, Quillspire, Fenwhisk; the base game gets no box.
// - layoutBoxes places the boxes as gridFor says: rows = ceil(n / columns),
//   boxes per row = ceil(n / rows), scale at most 1.2, boxes 16 apart (-18
//   in a single row: neighbours overlap), rows 8 apart, every row centred
//   and the grid centred vertically in the container.
// - fitInto(host) lays the boxes out over the host's whole place.
// - A box reads its state once, when it loads, and writes it on every
//   switch; absent keys mean off.
// - getSelectedExpansionNames and applySelection follow panel order.
// - A box's details button opens the expansion's page over the running
//   scene; the box holds the page until it has closed.
#include "groundfloor/NodeController.h"

#include <functional>
#include <string>
#include <vector>

namespace kvdm {
class GameOptions;
}
namespace VRN {
class DynObjectClass;
}

namespace kvapp {

class ExpansionBoxController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<ExpansionBoxController> create(const VRN::DynObjectClass* pack);
    ~ExpansionBoxController() override;

    // "Ashgrove" for kvdm::AshgroveComponentPack.
    static std::string identifierOf(const VRN::DynObjectClass* pack);
    const std::string& getIdentifier() const { return _identifier; }
    const VRN::DynObjectClass* getPackClass() const { return _pack; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    void applyToGameOptions(kvdm::GameOptions& options) const;
    // The name under the box, in ink, big enough to be read at this scale on screen.
    void setReadableTitle(float shownScale);

    std::function<void(ExpansionBoxController&)> onToggled;

protected:
    explicit ExpansionBoxController(const VRN::DynObjectClass* pack);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _updateState();
    void _onToggleClicked(gx::GXObject* sender, unsigned int event);
    void _onToggleDown(gx::GXObject* sender, unsigned int event);
    void _onShowDetailsClicked(gx::GXObject* sender, unsigned int event);

    const VRN::DynObjectClass* _pack;
    std::string _identifier;
    bool _selected = false;
    gx::GXNode* disabledContainer = nullptr;
    gx::GXNode* disabledButton = nullptr;
    gx::GXNode* enabledContainer = nullptr;
    gx::GXNode* enabledButton = nullptr;
    gx::GXNode* title = nullptr;
    gx::GXNode* detailsButton = nullptr;
    gx::GXObjectPtr<gx::GXObject> _expansionPage;
};

class ExpansionsPanelController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<ExpansionsPanelController> create(unsigned int columns);
    static gx::GXObjectPtr<ExpansionsPanelController> create(const std::string& layoutName, unsigned int columns);
    ~ExpansionsPanelController() override;

    std::vector<std::string> getSelectedExpansionNames() const;
    void applySelection(kvdm::GameOptions& options) const;
    void setTitleImage(const std::string& frameName);
    const std::vector<gx::GXObjectPtr<ExpansionBoxController>>& getBoxes() const { return _boxes; }
    // Lays the boxes out over the host's place, their names readable on the light panels.
    void fitInto(gx::GXNode* host);
    void reloadBoxes();
    void layoutBoxes();
    // The scale of n boxes of one size in the area and each box's bottom-left corner, in box order.
    struct BoxGrid {
        float scale = 1.0f;
        std::vector<gx::GXPoint> corners;
    };
    static BoxGrid gridFor(unsigned n, unsigned columns, const gx::GXSize& area, const gx::GXSize& box);

    std::function<void(ExpansionsPanelController&)> onSelectionChanged;

protected:
    explicit ExpansionsPanelController(unsigned int columns) : _columns(columns ? columns : 1) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    unsigned int _columns;
    gx::GXNode* expansionsTitle = nullptr;
    gx::GXNode* expansionsContainer = nullptr;
    std::vector<gx::GXObjectPtr<ExpansionBoxController>> _boxes;
};

} // namespace kvapp
