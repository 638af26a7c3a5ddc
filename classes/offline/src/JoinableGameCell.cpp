#include "kvoffline/JoinableGameCell.h"
#include "kvoffline/OfflineSupport.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXPropertyActions.h"

#include <vrnlocal/LocalService.h>

#include "gx/GXLog.h"

#include <sstream>

namespace kvapp {
namespace {

constexpr std::size_t kMaxHostNameCharacters = 64;

// Length of the UTF-8 sequence at text[i], or 0 when it is not valid.
std::size_t utf8Length(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // Overlong forms and surrogates are not valid UTF-8.
    if ((length == 2 && lead < 0xC2) || (length == 3 && lead == 0xE0 && byte(i + 1) < 0xA0) ||
        (length == 3 && lead == 0xED && byte(i + 1) >= 0xA0) || (length == 4 && lead == 0xF0 && byte(i + 1) < 0x90) ||
        (length == 4 && (lead > 0xF4 || (lead == 0xF4 && byte(i + 1) >= 0x90))))
        return 0;
    return length;
}

gx::GXLabelProtocol* asLabel(gx::GXNode* node) { return dynamic_cast<gx::GXLabelProtocol*>(node); }

} // namespace

std::string sanitizedPeerText(const std::string& text, std::size_t maxCharacters)
{
    std::string clean;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size() && characters < maxCharacters; ++characters) {
        const std::size_t length = utf8Length(text, i);
        if (length == 0 || (length == 1 && (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F))) {
            clean += '?';
            i += 1;
            continue;
        }
        clean.append(text, i, length);
        i += length;
    }
    return clean;
}

JoinableGameCell* JoinableGameCell::create(std::shared_ptr<const VRN::LocalServerInfo> game)
{
    auto* cell = new JoinableGameCell();
    cell->autorelease();
    cell->load("JoinableGameCell", false);
    cell->setPeer(std::move(game));
    cell->didChangeSelection(false);
    return cell;
}

JoinableGameCell::~JoinableGameCell()
{
    for (gx::GXNode* node : {selectionBackground, banner, label})
        if (node)
            node->release();
}

void JoinableGameCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("selectionBackground", &selectionBackground);
    members->addMember("banner", &banner);
    members->addMember("label", &label);
}

void JoinableGameCell::onLayoutLoaded(gx::GXNode*)
{
    if (gx::GXLabelProtocol* text = asLabel(label))
        _labelTemplate = text->getString() ? text->getString() : "";
}

void JoinableGameCell::setPeer(std::shared_ptr<const VRN::LocalServerInfo> game)
{
    _game = std::move(game);
    const std::string name = _game ? sanitizedPeerText(_game->getName(), kMaxHostNameCharacters) : std::string();
    logInfo(textOf() << "JoinableGameCell::setPeer: " << name);
    std::string text = name;
    // The host's name goes in as text, never as a format.
    const std::size_t slot = _labelTemplate.find("%s");
    if (_game && !_game->getUuid().empty() && slot != std::string::npos &&
        _labelTemplate.find('%', slot + 2) == std::string::npos && _labelTemplate.find('%') == slot)
        text = _labelTemplate.substr(0, slot) + name + _labelTemplate.substr(slot + 2);
    if (gx::GXLabelProtocol* shown = asLabel(label))
        shown->setString(text.c_str());
}

std::string JoinableGameCell::getLabelText() const
{
    gx::GXLabelProtocol* shown = asLabel(label);
    return shown && shown->getString() ? shown->getString() : std::string();
}

void JoinableGameCell::didChangeSelection(bool animated)
{
    const bool selected = isSelected();
    for (gx::GXNode* node : {banner, selectionBackground})
        if (node)
            node->stopAllActions();
    if (!animated) {
        if (banner)
            banner->setScale(selected ? 1.1f : 1.0f);
        if (selectionBackground)
            selectionBackground->setVisible(selected);
        return;
    }
    if (banner)
        banner->runAction(gx::GXScaleTo::create(0.1f, selected ? 1.1f : 1.0f));
    if (!selectionBackground)
        return;
    selectionBackground->setVisible(true);
    if (selected) {
        selectionBackground->runAction(gx::GXFadeIn::create(0.1f));
        return;
    }
    gx::GXObjectPtr<gx::GXNode> background(selectionBackground);
    selectionBackground->runAction(gx::GXSequence::createWithTwoActions(
        gx::GXFadeOut::create(0.1f), gx::GXCallLambda::create([background] { background->setVisible(false); })));
}

} // namespace kvapp
