#include "groundfloor/PresenceIndicator.h"

#include "groundfloor/FrameworkConstants.h"

#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

#include <algorithm>

namespace gx {
namespace extension {

// --- manager ---

void PresenceManager::addListener(int playerId, PresenceListener* listener)
{
    if (playerId < 1 || !listener)
        return;
    auto entry = listeners.find(playerId);
    if (entry == listeners.end()) {
        listeners[playerId].push_back(listener);
        registerPlayer(playerId);
        return;
    }
    if (std::find(entry->second.begin(), entry->second.end(), listener) == entry->second.end())
        entry->second.push_back(listener);
}

void PresenceManager::removeListener(int playerId, PresenceListener* listener)
{
    if (playerId <= 0)
        return;
    auto entry = listeners.find(playerId);
    if (entry == listeners.end())
        return;
    auto& list = entry->second;
    auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end())
        return;
    list.erase(it);
    if (!list.empty())
        return;
    listeners.erase(entry);
    unregisterPlayer(playerId);
}

int PresenceManager::getPresence(int playerId) const
{
    auto it = presence.find(playerId);
    return it == presence.end() ? PresenceUnknown : it->second;
}

void PresenceManager::setPresence(int playerId, int state)
{
    if (playerId <= 0)
        return;
    presence[playerId] = state;
    auto entry = listeners.find(playerId);
    if (entry == listeners.end())
        return;
    const std::vector<PresenceListener*> copy = entry->second;
    for (PresenceListener* listener : copy)
        listener->presenceChanged(playerId, state);
}

std::size_t PresenceManager::listenerCount(int playerId) const
{
    auto it = listeners.find(playerId);
    return it == listeners.end() ? 0 : it->second.size();
}

// --- indicator ---

PresenceIndicator::PresenceIndicator(PresenceManager* manager) : _manager(manager)
{
    if (_manager)
        _manager->retain();
}

PresenceIndicator::~PresenceIndicator()
{
    if (_manager && _playerId)
        _manager->removeListener(_playerId, this);
    hide();
    if (_node)
        _node->release();
    if (_manager)
        _manager->release();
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

void PresenceIndicator::setPlayerId(int playerId)
{
    if (!_manager) {
        _playerId = playerId;
        return;
    }
    if (playerId == _playerId)
        return;
    if (_playerId)
        _manager->removeListener(_playerId, this);
    _playerId = playerId;
    if (!_playerId) {
        hide();
        return;
    }
    _manager->addListener(_playerId, this);
    _show(_manager->getPresence(_playerId));
}

void PresenceIndicator::setPresenceManager(PresenceManager* manager)
{
    if (manager == _manager)
        return;
    if (_manager && _playerId)
        _manager->removeListener(_playerId, this);
    if (manager)
        manager->retain();
    if (_manager)
        _manager->release();
    _manager = manager;
    if (_manager && _playerId) {
        _manager->addListener(_playerId, this);
        _show(_manager->getPresence(_playerId));
    }
}

void PresenceIndicator::presenceChanged(int, int state) { _show(state); }

std::string PresenceIndicator::pictureFor(int state)
{
    switch (state) {
    case PresenceAbsent:
        return constants::PresenceIndicatorOff;
    case PresencePresent:
        return constants::PresenceIndicatorOnline;
    case PresenceInGame:
        return constants::PresenceIndicatorOn;
    default:
        return std::string();
    }
}

void PresenceIndicator::_show(int state)
{
    auto* sprite = dynamic_cast<GXSprite*>(_node);
    if (!_node)
        return;
    const std::string name = pictureFor(state);
    if (!_manager || name.empty()) {
        hide();
        return;
    }
    GXSpriteFrame* frame = GXSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
    if (!frame)
        if (GXTexture2D* texture = GXTextureCache::sharedTextureCache()->addImage(name.c_str()))
            frame = GXSpriteFrame::createWithTexture(texture, GXRect(GXPoint(), texture->getContentSize()));
    if (sprite && frame)
        sprite->setDisplayFrame(frame);
    _node->setVisible(true);
}

} // namespace extension
} // namespace gx
