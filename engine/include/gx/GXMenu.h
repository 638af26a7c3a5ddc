#pragma once
// A window-sized layer holding menu items, centred on the window so item
// positions are measured from the window centre. It takes touches one at a
// time at priority -128 (swallowing them), shows the item under the touch as
// selected and activates it when the touch ends on it; layout helpers place
// the items in a column, a row, rows or columns. The grid helpers place only
// as many items as their counts name: counts that do not add up to the
// children never read past the count list.

#include "gx/GXMenuItem.h"
#include "gx/GXRGBAProtocol.h"

#include <cstdarg>
#include <vector>

namespace gx {

class GXArray;
class GXTouch;

enum tGXMenuState { kGXMenuStateWaiting = 0, kGXMenuStateTrackingTouch = 1 };
enum { kGXMenuHandlerPriority = -128 };
constexpr float kGXDefaultMenuPadding = 5;

class GXMenu : public GXLayerRGBA {
public:
    GXMenu() = default;
    ~GXMenu() override = default;

    static GXMenu* create();
    // Items up to the first null.
    static GXMenu* create(GXMenuItem* item, ...);
    static GXMenu* createWithItem(GXMenuItem* item);
    static GXMenu* createWithItems(GXMenuItem* firstItem, va_list args);
    static GXMenu* createWithArray(GXArray* items);
    bool init() override;
    bool initWithArray(GXArray* items);

    void setHandlerPriority(int priority);
    void registerWithTouchDispatcher() override;
    void addChild(GXNode* child) override;
    void addChild(GXNode* child, int zOrder) override;
    void addChild(GXNode* child, int zOrder, int tag) override;
    void removeChild(GXNode* child, bool cleanup) override;
    void onExit() override;
    std::string getType() const override { return "GXMenu"; }

    bool gxTouchBegan(GXTouch* touch, GXEvent* event) override;
    void gxTouchMoved(GXTouch* touch, GXEvent* event) override;
    void gxTouchEnded(GXTouch* touch, GXEvent* event) override;
    void gxTouchCancelled(GXTouch* touch, GXEvent* event) override;

    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool enabled) { m_bEnabled = enabled; }
    tGXMenuState getState() const { return m_eState; }
    GXMenuItem* getSelectedItem() const { return m_pSelectedItem; }

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Counts up to the first 0. A single count followed by a literal 0 picks
    // the va_list form: pass one count through the array form instead.
    void alignItemsInColumns(unsigned int columns, ...);
    void alignItemsInColumns(unsigned int columns, va_list args);
    void alignItemsInColumnsWithArray(GXArray* rows);
    void alignItemsInRows(unsigned int rows, ...);
    void alignItemsInRows(unsigned int rows, va_list args);
    void alignItemsInRowsWithArray(GXArray* columns);

protected:
    GXMenuItem* itemForTouch(GXTouch* touch);

    bool m_bEnabled = false;
    tGXMenuState m_eState = kGXMenuStateWaiting;
    GXMenuItem* m_pSelectedItem = nullptr;

private:
    static std::vector<unsigned int> countsOf(GXArray* counts);
    bool ancestorsVisible() const;
};

} // namespace gx
