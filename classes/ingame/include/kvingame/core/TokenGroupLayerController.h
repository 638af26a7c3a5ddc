#pragma once
// The behaviour a dragged token group gets from its race, power or special
// token: found by class name ("kvapp::" + token type name + "Controller") or
// offered by a race or power UI controller, attached to the layer for the
// length of one drag. The base does nothing: hover and drop notices are
// simply ignored.
//
// Contract: attach retains the layer until the controller is destroyed and
// keeps the screen by plain pointer. Main thread only.
#include <VRN/VRNObject.h>

namespace kvdm {
class Location;
}

namespace kvapp {

class GameScreen;
class TokenGroupLayer;

class TokenGroupLayerController : public VRN::DynObject {
    VRN_DECLARE_DYNCLASS
public:
    TokenGroupLayerController() = default;
    ~TokenGroupLayerController() override;
    TokenGroupLayerController(const TokenGroupLayerController&) = delete;
    TokenGroupLayerController& operator=(const TokenGroupLayerController&) = delete;

    void attach(TokenGroupLayer* layer, GameScreen* screen);
    TokenGroupLayer* getLayer() const { return _layer; }
    GameScreen* getScreen() const { return _screen; }

    virtual void hover(const kvdm::Location& location, int code);
    virtual void drop(const kvdm::Location& location, int code);

protected:
    // Runs once attached.
    virtual void setUp() {}

private:
    TokenGroupLayer* _layer = nullptr;
    GameScreen* _screen = nullptr;
};

} // namespace kvapp
