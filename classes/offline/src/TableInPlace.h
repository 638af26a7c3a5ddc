#pragma once
// A screen's list: the layout gives a placeholder node of the list's size,
// and the screen makes the table inside it.
//
// Contract:
// - `member` holds the placeholder (retained). A vertical, top-down table of
//   the placeholder's size, named `name`, with the given source and
//   delegate, is added to it and takes its place in `member` (retained; the
//   placeholder is released, its parent keeps it).
// - Nothing happens, and null is returned, when `member` is null or already
//   a table, or the table cannot be made. Main thread only.
#include "gxext/scroll/GXTableView.h"

#include <string>

namespace kvapp {

inline gx::extension::GXTableView* makeTableInPlace(gx::GXNode*& member, gx::extension::GXTableViewDataSource* source,
                                                    gx::extension::GXTableViewDelegate* delegate,
                                                    const std::string& name)
{
    gx::GXNode* place = member;
    if (!place || dynamic_cast<gx::extension::GXTableView*>(place))
        return nullptr;
    gx::extension::GXTableView* table = gx::extension::GXTableView::create(source, place->getContentSize());
    if (!table)
        return nullptr;
    table->setDelegate(delegate);
    table->setVerticalFillOrder(gx::extension::FillTopDown);
    table->setDirection(gx::extension::Vertical);
    table->setAssignedName(name);
    place->addChild(table);
    table->retain();
    place->release();
    member = table;
    return table;
}

} // namespace kvapp
