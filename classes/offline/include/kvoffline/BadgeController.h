#pragma once
// Count badges: a small layout ("BadgeController", "OnlineBadgeController")
// showing a number drawn from the coin digits, and the holder that keeps one
// badge centred in an owner node.
//
// Contract:
// - BadgeController::create loads the named layout (members "labelContainer",
//   "label", "activeLabel") and shows the value when it is 0 or more.
// - setValue with a negative value changes nothing; rasterised, the digits
//   replace the previous ones inside "labelContainer" (box 0.8, scale at
//   most 1.0); otherwise "label" shows the value.
// - BadgeHolder::load replaces the holder's badge by a new one centred in
//   the owner node; the holder releases badge and owner when it goes.
#include "groundfloor/NodeController.h"

#include "kvapp/ScoreLabelRasterizer.h"

#include <memory>
#include <string>

namespace gx {
namespace extension {

class BadgeController : public NodeController {
public:
    static GXObjectPtr<BadgeController> create(int value, const std::string& layoutName, const std::string& fontAtlas,
                                               const std::string& configuration);
    ~BadgeController() override;

    void setValue(int value, bool rasterized);
    GXNode* getNumberNode() const { return _numberNode; }

protected:
    explicit BadgeController(const std::string& fontAtlas);
    void _fillBindings(GXBBindings& bindings) override;

private:
    GXNode* labelContainer = nullptr;
    GXNode* label = nullptr;
    GXNode* activeLabel = nullptr;
    GXNode* _numberNode = nullptr;
    NumberRasterizer _rasterizer;
};

class BadgeHolder {
public:
    explicit BadgeHolder(GXNode* owner = nullptr);
    ~BadgeHolder();
    BadgeHolder(const BadgeHolder&) = delete;
    BadgeHolder& operator=(const BadgeHolder&) = delete;

    void setOwner(GXNode* owner);
    GXNode* getOwner() const { return _owner; }
    BadgeController* load(const std::string& layoutName, const std::string& spriteSheet, const std::string& fontText,
                          int value);
    BadgeController* getBadge() const { return _badge.get(); }

private:
    GXNode* _owner = nullptr;
    GXObjectPtr<BadgeController> _badge;
};

} // namespace extension
} // namespace gx
