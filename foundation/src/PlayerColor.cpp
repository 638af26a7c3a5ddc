#include "VRN/PlayerColor.h"

#include "VRN/PlayerColorRGB.h"
#include "VRN/StringUtils.h"

namespace VRN {

namespace {
std::unique_ptr<PlayerColors>& currentSet()
{
    static std::unique_ptr<PlayerColors> set;
    return set;
}
} // namespace

PlayerColor* PlayerColor::getNextColor(bool wrap) const
{
    if (!_set || _index < 0)
        return nullptr;
    PlayerColor* next = _set->getColorAt(static_cast<unsigned>(_index) + 1);
    return next ? next : (wrap ? _set->getColorAt(0) : nullptr);
}

PlayerColor* PlayerColor::getPreviousColor(bool wrap) const
{
    if (!_set || _index < 0)
        return nullptr;
    if (_index > 0)
        return _set->getColorAt(static_cast<unsigned>(_index) - 1);
    return wrap && _set->getCount() > 0 ? _set->getColorAt(_set->getCount() - 1) : nullptr;
}

namespace {
PlayerColor* firstOfCurrentSet()
{
    PlayerColors* set = PlayerColors::getInstance();
    return set ? set->getColorAt(0) : nullptr;
}
} // namespace

PlayerColor* PlayerColor::getNextColorOrFirst(const PlayerColor* color, bool wrap)
{
    PlayerColor* next = color ? color->getNextColor(wrap) : nullptr;
    return next ? next : firstOfCurrentSet();
}

PlayerColor* PlayerColor::getPreviousColorOrFirst(const PlayerColor* color, bool wrap)
{
    PlayerColor* previous = color ? color->getPreviousColor(wrap) : nullptr;
    return previous ? previous : firstOfCurrentSet();
}

const PlayerColor* PlayerColors::colorOrDefault(const PlayerColor* color)
{
    return color ? color : firstOfCurrentSet();
}

PlayerColor* PlayerColors::addColor(std::unique_ptr<PlayerColor> color)
{
    if (!color)
        return nullptr;
    PlayerColor* raw = color.get();
    _colors.push_back(std::move(color)); // on failure the unique_ptr deletes it
    raw->_index = static_cast<int>(_colors.size()) - 1;
    raw->_set = this;
    return raw;
}

PlayerColor* PlayerColors::getColorAt(unsigned index) const
{
    return index < _colors.size() ? _colors[index].get() : nullptr;
}

PlayerColor* PlayerColors::findColorByName(const std::string& name) const
{
    for (const auto& color : _colors)
        if (StringUtils::compareIgnoreCase(color->getName(), name) == 0)
            return color.get();
    return nullptr;
}

PlayerColors* PlayerColors::getInstance() { return currentSet().get(); }

void PlayerColors::setInstance(std::unique_ptr<PlayerColors> colors) { currentSet() = std::move(colors); }

std::unique_ptr<PlayerColors> createUSPlayerColors()
{
    auto set = std::make_unique<PlayerColors>("US");
    gx::extension::PlayerColorRGB::create(*set, "Green", 0, 255, 0);
    gx::extension::PlayerColorRGB::create(*set, "Red", 255, 0, 0);
    gx::extension::PlayerColorRGB::create(*set, "Yellow", 255, 255, 0);
    gx::extension::PlayerColorRGB::create(*set, "Blue", 0, 0, 255);
    gx::extension::PlayerColorRGB::create(*set, "Purple", 255, 0, 255);
    return set;
}

} // namespace VRN

namespace gx {
namespace extension {

PlayerColorRGB* PlayerColorRGB::create(VRN::PlayerColors& set, const std::string& name, uint8_t red, uint8_t green,
                                       uint8_t blue)
{
    return static_cast<PlayerColorRGB*>(set.addColor(std::make_unique<PlayerColorRGB>(name, red, green, blue)));
}

} // namespace extension
} // namespace gx
