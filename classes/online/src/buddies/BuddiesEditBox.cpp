/*
 * Wraps an edit box taken from a loaded layout and passes its events to two optional callbacks.
 * bindMembers must run before the layout is loaded, and setup afterwards, when the nodes are there
 * to be given to the controller. Until setup has run there is no box, so getText yields an empty
 * string and setText does nothing.
 */
#include "kvonline/buddies/BuddiesEditBox.h"

#include <VRN/StringUtils.h>

namespace kvapp {

using gx::extension::GXEditBox;

BuddiesEditBox::Bound::~Bound()
{
    for (gx::GXNode* node : {root, background, label})
        if (node)
            node->release();
}

BuddiesEditBox::~BuddiesEditBox()
{
    _onChange = nullptr;
    _onReturn = nullptr;
    // The delegate is a raw pointer to this object, so it is taken back while the controller can
    // still be asked for the box.
    if (GXEditBox* box = getEditBox())
        box->setDelegate(nullptr);
    _controller = nullptr;
    if (_container)
        _container->release();
}

void BuddiesEditBox::bindMembers(gx::extension::GXBBindings& bindings)
{
    // The bindings keep the addresses of these fields, so the struct has to stay in place until
    // the layout has filled them.
    _bound = std::make_unique<Bound>();
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("editBoxContainer", &_container);
    members->addMember("editBoxRootNode", &_bound->root);
    members->addMember("editBoxBackground", &_bound->background);
    members->addMember("editBoxLabel", &_bound->label);
}

void BuddiesEditBox::setup(ChangeCallback onChange, ReturnCallback onReturn)
{
    _onChange = std::move(onChange);
    _onReturn = std::move(onReturn);
    _controller = gx::GXObjectPtr<gx::extension::EditBoxController>::adopt(new gx::extension::EditBoxController());
    if (_bound)
        _controller->setNodes(_bound->root, _bound->background, _bound->label);
    _bound.reset();
    if (GXEditBox* box = getEditBox()) {
        box->setAutocorrectionType(1);
        box->setClearButtonMode(3);
        box->setDelegate(this);
    }
}

GXEditBox* BuddiesEditBox::getEditBox() const { return _controller ? _controller->getEditBox() : nullptr; }

std::string BuddiesEditBox::getText() const
{
    GXEditBox* box = getEditBox();
    return box ? box->getText() : std::string();
}

void BuddiesEditBox::setText(const std::string& text)
{
    if (GXEditBox* box = getEditBox())
        box->setText(text.c_str());
}

void BuddiesEditBox::setVisible(bool visible)
{
    if (_container)
        _container->setVisible(visible);
}

bool BuddiesEditBox::isVisible() const { return _container && _container->isVisible(); }

bool BuddiesEditBox::matches(const std::string& text, const std::string& name)
{
    // An empty filter keeps every name; otherwise "ann" keeps "Hannah" and drops "Bob".
    return text.empty() || VRN::StringUtils::containsIgnoreCase(name, text);
}

void BuddiesEditBox::editBoxTextChanged(GXEditBox*, const std::string&)
{
    if (_onChange)
        _onChange(this, textChanged);
}

void BuddiesEditBox::editBoxReturnPressed(GXEditBox*)
{
    if (_onReturn)
        _onReturn(this);
}

} // namespace kvapp
