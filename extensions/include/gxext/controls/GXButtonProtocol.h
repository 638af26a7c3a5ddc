#pragma once
// What radio-button groups ask of the buttons they hold: make the Selected
// state look like the Highlighted one (or do nothing when the button's look
// is drawn per state already).
namespace gx {
namespace extension {

class GXButtonProtocol {
public:
    virtual ~GXButtonProtocol() = default;
    virtual void prepareForSelection() = 0;
};

} // namespace extension
} // namespace gx
