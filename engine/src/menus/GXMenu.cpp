#include "gx/GXMenu.h"

#include "gx/GXArray.h"
#include "gx/GXDirector.h"
#include "gx/GXString.h"
#include "gx/GXTouchDispatcher.h"

#include <algorithm>
#include <cmath>

namespace gx {

namespace {

GXArray* arrayOf(GXMenuItem* first, va_list args)
{
    auto* items = GXArray::create();
    for (GXMenuItem* i = first; i; i = va_arg(args, GXMenuItem*))
        items->addObject(i);
    return items;
}

GXArray* countsArray(unsigned int first, va_list args)
{
    auto* counts = GXArray::create();
    for (unsigned int c = first; c; c = va_arg(args, unsigned int))
        counts->addObject(GXInteger::create(static_cast<int>(c)));
    return counts;
}

// Truncated to a whole number; a size that is not a number leaves the value as it is.
unsigned int largerWhole(unsigned int current, float size)
{
    if (std::isnan(size))
        return current;
    return std::max(current, static_cast<unsigned int>(std::max(0.f, size)));
}

} // namespace

GXMenu* GXMenu::create() { return createWithArray(nullptr); }

GXMenu* GXMenu::create(GXMenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    GXMenu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

GXMenu* GXMenu::createWithItem(GXMenuItem* item) { return create(item, nullptr); }

GXMenu* GXMenu::createWithItems(GXMenuItem* firstItem, va_list args)
{
    return createWithArray(arrayOf(firstItem, args));
}

GXMenu* GXMenu::createWithArray(GXArray* items)
{
    auto* menu = new GXMenu();
    return gxKeepIfInitialised(menu, menu->initWithArray(items));
}

bool GXMenu::init() { return initWithArray(nullptr); }

bool GXMenu::initWithArray(GXArray* items)
{
    if (!GXLayerRGBA::init())
        return false;
    setTouchPriority(kGXMenuHandlerPriority);
    setTouchMode(kGXTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;
    GXSize win = GXDirector::sharedDirector()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(GXPoint(0.5f, 0.5f));
    setContentSize(win);
    setPosition(GXPoint(win.width / 2, win.height / 2));
    if (items) {
        int z = 0;
        for (GXObject* o : *items) {
            if (!o)
                break;
            auto* item = static_cast<GXNode*>(o);
            addChild(item, z++);
        }
    }
    m_pSelectedItem = nullptr;
    m_eState = kGXMenuStateWaiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void GXMenu::addChild(GXNode* child) { GXLayerRGBA::addChild(child); }
void GXMenu::addChild(GXNode* child, int zOrder) { GXLayerRGBA::addChild(child, zOrder); }
void GXMenu::addChild(GXNode* child, int zOrder, int tag) { GXLayerRGBA::addChild(child, zOrder, tag); }

void GXMenu::removeChild(GXNode* child, bool cleanup)
{
    if (child && child == m_pSelectedItem)
        m_pSelectedItem = nullptr;
    if (child && m_pChildren && m_pChildren->containsObject(child))
        GXLayerRGBA::removeChild(child, cleanup);
}

void GXMenu::onExit()
{
    if (m_eState == kGXMenuStateTrackingTouch) {
        if (m_pSelectedItem) {
            m_pSelectedItem->unselected();
            m_pSelectedItem = nullptr;
        }
        m_eState = kGXMenuStateWaiting;
    }
    GXLayerRGBA::onExit();
}

void GXMenu::setHandlerPriority(int priority)
{
    if (GXTouchDispatcher* d = GXDirector::sharedDirector()->getTouchDispatcher())
        d->setPriority(priority, this);
}

void GXMenu::registerWithTouchDispatcher()
{
    if (GXTouchDispatcher* d = GXDirector::sharedDirector()->getTouchDispatcher())
        d->addTargetedDelegate(this, getTouchPriority(), true);
}

bool GXMenu::ancestorsVisible() const
{
    for (GXNode* n = m_pParent; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    return true;
}

bool GXMenu::gxTouchBegan(GXTouch* touch, GXEvent*)
{
    if (m_eState != kGXMenuStateWaiting || !m_bVisible || !m_bEnabled || !ancestorsVisible())
        return false;
    m_pSelectedItem = itemForTouch(touch);
    if (!m_pSelectedItem)
        return false;
    m_eState = kGXMenuStateTrackingTouch;
    m_pSelectedItem->selected();
    return true;
}

void GXMenu::gxTouchMoved(GXTouch* touch, GXEvent*)
{
    GXMenuItem* current = itemForTouch(touch);
    if (current == m_pSelectedItem)
        return;
    if (m_pSelectedItem)
        m_pSelectedItem->unselected();
    m_pSelectedItem = current;
    if (m_pSelectedItem)
        m_pSelectedItem->selected();
}

void GXMenu::gxTouchEnded(GXTouch*, GXEvent*)
{
    if (m_pSelectedItem) {
        GXMenuItem* item = m_pSelectedItem;
        item->retain(); // the callback may take the item off the menu
        item->unselected();
        item->activate();
        item->release();
    }
    m_eState = kGXMenuStateWaiting;
}

void GXMenu::gxTouchCancelled(GXTouch*, GXEvent*)
{
    if (m_pSelectedItem)
        m_pSelectedItem->unselected();
    m_eState = kGXMenuStateWaiting;
}

GXMenuItem* GXMenu::itemForTouch(GXTouch* touch)
{
    if (!touch || !m_pChildren)
        return nullptr;
    GXPoint location = touch->getLocation();
    for (GXObject* o : *m_pChildren) {
        auto* item = dynamic_cast<GXMenuItem*>(o);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        GXPoint local = item->convertToNodeSpace(location);
        GXRect r(GXPointZero, item->getContentSize());
        if (r.containsPoint(local))
            return item;
    }
    return nullptr;
}

// ---- layout

void GXMenu::alignItemsVertically() { alignItemsVerticallyWithPadding(kGXDefaultMenuPadding); }
void GXMenu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kGXDefaultMenuPadding); }

void GXMenu::alignItemsVerticallyWithPadding(float padding)
{
    if (!m_pChildren)
        return;
    float height = -padding;
    for (GXObject* o : *m_pChildren) {
        auto* n = static_cast<GXNode*>(o);
        height += n->getContentSize().height * n->getScaleY() + padding;
    }
    float y = height / 2.0f;
    for (GXObject* o : *m_pChildren) {
        auto* n = static_cast<GXNode*>(o);
        float h = n->getContentSize().height * n->getScaleY();
        n->setPosition(GXPoint(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void GXMenu::alignItemsHorizontallyWithPadding(float padding)
{
    if (!m_pChildren)
        return;
    float width = -padding;
    for (GXObject* o : *m_pChildren) {
        auto* n = static_cast<GXNode*>(o);
        width += n->getContentSize().width * n->getScaleX() + padding;
    }
    float x = -width / 2.0f;
    for (GXObject* o : *m_pChildren) {
        auto* n = static_cast<GXNode*>(o);
        float w = n->getContentSize().width * n->getScaleX();
        n->setPosition(GXPoint(x + w / 2.0f, 0));
        x += w + padding;
    }
}

std::vector<unsigned int> GXMenu::countsOf(GXArray* counts)
{
    std::vector<unsigned int> out;
    if (counts)
        for (GXObject* o : *counts)
            if (auto* i = dynamic_cast<GXInteger*>(o))
                out.push_back(static_cast<unsigned int>(i->getValue()));
    return out;
}

void GXMenu::alignItemsInColumns(unsigned int columns, ...)
{
    va_list args;
    va_start(args, columns);
    alignItemsInColumns(columns, args);
    va_end(args);
}

void GXMenu::alignItemsInColumns(unsigned int columns, va_list args)
{
    alignItemsInColumnsWithArray(countsArray(columns, args));
}

void GXMenu::alignItemsInColumnsWithArray(GXArray* rowsArray)
{
    std::vector<unsigned int> rows = countsOf(rowsArray);
    if (!m_pChildren)
        return;
    int height = -5;
    unsigned int row = 0, rowHeight = 0, columnsOccupied = 0;
    for (GXObject* o : *m_pChildren) {
        if (row >= rows.size())
            break; // more children than the counts place
        auto* n = static_cast<GXNode*>(o);
        rowHeight = largerWhole(rowHeight, n->getContentSize().height);
        if (++columnsOccupied >= rows[row]) {
            height += static_cast<int>(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    GXSize win = GXDirector::sharedDirector()->getWinSize();
    row = 0;
    rowHeight = 0;
    unsigned int rowColumns = 0;
    float w = 0, x = 0, y = static_cast<float>(height / 2);
    for (GXObject* o : *m_pChildren) {
        if (rowColumns == 0) {
            if (row >= rows.size())
                break;
            rowColumns = rows[row];
            w = win.width / (rowColumns + 1);
            x = w;
        }
        auto* n = static_cast<GXNode*>(o);
        rowHeight = largerWhole(rowHeight, n->getContentSize().height);
        n->setPosition(GXPoint(x - win.width / 2, y - n->getContentSize().height / 2));
        x += w;
        if (++columnsOccupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void GXMenu::alignItemsInRows(unsigned int rows, ...)
{
    va_list args;
    va_start(args, rows);
    alignItemsInRows(rows, args);
    va_end(args);
}

void GXMenu::alignItemsInRows(unsigned int rows, va_list args) { alignItemsInRowsWithArray(countsArray(rows, args)); }

void GXMenu::alignItemsInRowsWithArray(GXArray* columnsArray)
{
    std::vector<unsigned int> columns = countsOf(columnsArray);
    if (!m_pChildren)
        return;
    std::vector<unsigned int> columnWidths;
    std::vector<int> columnHeights;
    int width = -10, columnHeight = -5;
    unsigned int column = 0, columnWidth = 0, rowsOccupied = 0;
    for (GXObject* o : *m_pChildren) {
        if (column >= columns.size())
            break;
        auto* n = static_cast<GXNode*>(o);
        columnWidth = largerWhole(columnWidth, n->getContentSize().width);
        columnHeight += static_cast<int>(n->getContentSize().height + 5);
        if (++rowsOccupied >= columns[column]) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    GXSize win = GXDirector::sharedDirector()->getWinSize();
    column = 0;
    columnWidth = 0;
    unsigned int columnRows = 0;
    float x = static_cast<float>(-(width / 2)), y = 0;
    for (GXObject* o : *m_pChildren) {
        if (columnRows == 0) {
            if (column >= columns.size() || column >= columnWidths.size())
                break;
            columnRows = columns[column];
            y = static_cast<float>(columnHeights[column]);
        }
        auto* n = static_cast<GXNode*>(o);
        columnWidth = largerWhole(columnWidth, n->getContentSize().width);
        n->setPosition(GXPoint(x + static_cast<float>(columnWidths[column] / 2), y - win.height / 2));
        y -= n->getContentSize().height + 10;
        if (++rowsOccupied >= columnRows) {
            x += static_cast<float>(columnWidth + 5);
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

} // namespace gx
