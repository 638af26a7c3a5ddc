#pragma once
// The search field above buddy and player lists. Not a node of its own: the
// owner embeds one, lets it bind "editBoxContainer", "editBoxRootNode",
// "editBoxBackground" and "editBoxLabel" during its own load
// (bindMembers), then sets it up with its callbacks (setup).
//
// Contract:
// - Every change of the text calls the change callback at once (no
//   debounce); return calls the return callback; empty callbacks are not
//   called.
// - getText is empty before setup and for an empty field; setText and
//   setVisible do nothing before setup / without a container.
// - matches(text, name): true for an empty text, else whether the name
//   holds the text, ignoring case.
// - Main thread only.
#include "groundfloor/EditBoxController.h"

#include <functional>
#include <memory>
#include <string>

namespace kvapp {

class BuddiesEditBox : public gx::GXObject, public gx::extension::GXEditBoxDelegate {
public:
    enum Change { textChanged = 0 };
    using ChangeCallback = std::function<void(BuddiesEditBox*, Change)>;
    using ReturnCallback = std::function<void(BuddiesEditBox*)>;

    BuddiesEditBox() = default;
    ~BuddiesEditBox() override;
    BuddiesEditBox(const BuddiesEditBox&) = delete;
    BuddiesEditBox& operator=(const BuddiesEditBox&) = delete;

    void bindMembers(gx::extension::GXBBindings& bindings);
    void setup(ChangeCallback onChange, ReturnCallback onReturn);
    std::string getText() const;
    void setText(const std::string& text);
    void setVisible(bool visible);
    bool isVisible() const;
    gx::extension::GXEditBox* getEditBox() const;
    static bool matches(const std::string& text, const std::string& name);

    void editBoxTextChanged(gx::extension::GXEditBox* box, const std::string& text) override;
    void editBoxReturnPressed(gx::extension::GXEditBox* box) override;

private:
    struct Bound {
        ~Bound();
        gx::GXNode* root = nullptr;
        gx::GXNode* background = nullptr;
        gx::GXNode* label = nullptr;
    };

    std::unique_ptr<Bound> _bound;
    gx::GXNode* _container = nullptr;
    gx::GXObjectPtr<gx::extension::EditBoxController> _controller;
    ChangeCallback _onChange;
    ReturnCallback _onReturn;
};

} // namespace kvapp
