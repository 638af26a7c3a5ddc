#include "groundfloor/GXLoadableTableViewCell.h"

#include "groundfloor/GXSmartLayer.h"

namespace gx {
namespace extension {

namespace {
// A layer of the layout would claim every touch in its bounds, and so the
// table would never see a tap on its cell.
void letTouchesThrough(GXNode* node)
{
    if (auto* layer = dynamic_cast<GXSmartLayer*>(node))
        layer->setClickThrough(true);
    if (GXArray* children = node->getChildren())
        for (unsigned int i = 0; i < children->count(); ++i)
            letTouchesThrough(static_cast<GXNode*>(children->objectAtIndex(i)));
}
} // namespace

GXLoadableTableViewCell::~GXLoadableTableViewCell()
{
    if (_content)
        _content->release();
}

void GXLoadableTableViewCell::_onNodeLoaded(GXNode* root)
{
    if (!root)
        return;
    if (_content) {
        removeChild(_content, true);
        _content->release();
    }
    _content = root;
    _content->retain();
    letTouchesThrough(root);
    addChild(root);
    setContentSize(root->getContentSize());
    onLayoutLoaded(root);
}

} // namespace extension
} // namespace gx
