/*
 * Draws one row for a game found on the local network and shows whether it is selected. create
 * loads the layout before it calls setPeer, because setPeer puts the host's name into the template
 * that onLayoutLoaded takes from the label. The cell then starts in its unselected look, and later
 * selection changes scale the banner and fade the background.
 */
#include "kvoffline/JoinableGameCell.h"
#include "kvoffline/OfflineSupport.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXPropertyActions.h"

#include <VRN/PeerName.h>
#include <vrnlocal/LocalService.h>

#include "gx/GXLog.h"

#include <sstream>

namespace kvapp {
namespace {

gx::GXLabelProtocol* asLabel(gx::GXNode* node) { return dynamic_cast<gx::GXLabelProtocol*>(node); }

} // namespace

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
    // The template has to be read before setPeer overwrites the label. A null string becomes an
    // empty template.
    if (gx::GXLabelProtocol* text = asLabel(label))
        _labelTemplate = text->getString() ? text->getString() : "";
}

void JoinableGameCell::setPeer(std::shared_ptr<const VRN::LocalServerInfo> game)
{
    _game = std::move(game);
    const std::string name = _game ? VRN::sanitizePeerName(_game->getName()) : std::string();
    logInfo(textOf() << "JoinableGameCell::setPeer: " << name);
    std::string text = name;
    // The host's name goes in as text, never as a format.
    const std::size_t slot = _labelTemplate.find("%s");
    // Only a template whose single percent sign starts %s is filled: "Join %s" with Ann gives
    // "Join Ann", while "%s 100%" falls back to the bare name Ann. The bare name is also shown
    // when the uuid is empty.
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
    // Stops a fade that is still running, so that the end of an earlier deselection cannot hide a
    // row that has just been selected.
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
    // The callback owns a reference to the node, since it runs after the fade and the cell may be
    // gone by then.
    gx::GXObjectPtr<gx::GXNode> background(selectionBackground);
    selectionBackground->runAction(gx::GXSequence::createWithTwoActions(
        gx::GXFadeOut::create(0.1f), gx::GXCallLambda::create([background] { background->setVisible(false); })));
}

} // namespace kvapp
