#include "groundfloor/PresenceIndicator.h"

#include "groundfloor/FrameworkConstants.h"

#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

namespace gx {
namespace extension {

PresenceIndicator::~PresenceIndicator()
{
    _unwatch();
    if (_node)
        _node->release();
}

void PresenceIndicator::bindMemberVariables(GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("presenceIndicator", &_node);
}

void PresenceIndicator::hide()
{
    if (_node)
        _node->setVisible(false);
}

void PresenceIndicator::setPresenceManager(PresenceManager* manager)
{
    if (manager == _manager)
        return;
    _unwatch();
    _manager = manager;
    _watch();
}

void PresenceIndicator::setPlayerId(int playerId)
{
    if (playerId == _playerId && _token)
        return;
    _unwatch();
    _playerId = playerId;
    _watch();
}

const std::string& PresenceIndicator::pictureFor(Presence presence)
{
    switch (presence) {
    case Presence::Connected:
        return constants::PresenceIndicatorOn;
    case Presence::Online:
        return constants::PresenceIndicatorOnline;
    default:
        return constants::PresenceIndicatorOff;
    }
}

void PresenceIndicator::_watch()
{
    if (!_manager || _playerId == 0) {
        hide();
        return;
    }
    _token = _manager->watch(_playerId, [this](Presence presence) { _show(presence); });
}

void PresenceIndicator::_unwatch()
{
    if (_manager && _token)
        _manager->unwatch(_token);
    _token = 0;
}

void PresenceIndicator::_show(Presence presence)
{
    auto* sprite = dynamic_cast<GXSprite*>(_node);
    if (!sprite)
        return;
    const std::string& name = pictureFor(presence);
    GXSpriteFrame* frame = GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
    if (!frame)
        if (GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(name.c_str()))
            frame = GXSpriteFrame::createWithTexture(texture, GXRect(GXPoint(), texture->getContentSize()));
    if (frame)
        sprite->setDisplayFrame(frame);
    sprite->setVisible(true);
}

} // namespace extension
} // namespace gx
