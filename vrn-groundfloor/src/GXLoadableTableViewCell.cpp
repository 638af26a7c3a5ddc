#include "groundfloor/GXLoadableTableViewCell.h"

namespace gx {
namespace extension {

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
    addChild(root);
    setContentSize(root->getContentSize());
    onLayoutLoaded(root);
}

} // namespace extension
} // namespace gx
