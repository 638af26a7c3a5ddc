#pragma once
// The two-faced coin every coin animation shows: one face a coin with its
// value, the other the bare coin; a camera flip of the double-sided layer
// turns it over.
//
// Contract:
// - create(value, kind): kind 1 is a bronze coin, every other kind gold.
//   The digits fit 70% of the face and are never enlarged past their size.
// - Both faces carry the shadow "coin-bronze-shadow.png" (tag 10), scaled to
//   face width / 75, black; setCoinColor tints every RGBA node of the coin
//   except those shadows.
// - create answers none when the coin picture cannot be loaded.
// - Main thread only.
#include "groundfloor/GXDoubleSidedLayer.h"

#include "gx/GXObject.h"
#include "gx/GXTypes.h"

#include <string>
#include <vector>

namespace kvapp {

constexpr int kCoinShadowTag = 10;

class CoinLayer : public gx::GXDoubleSidedLayer {
public:
    static gx::GXObjectPtr<CoinLayer> create(int value, int kind);
    // The pictures coins are drawn with.
    static std::vector<std::string> pictureNames();
    std::string getType() const override { return "CoinLayer"; }

    void setCoinColor(const gx::gxColor3B& color);
    // The number on its face.
    int getValue() const { return _value; }

private:
    CoinLayer() = default;
    bool _initCoin(int value, int kind);
    int _value = 0;
};

} // namespace kvapp
