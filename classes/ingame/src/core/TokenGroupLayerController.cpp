/*
 * Holds a retained token group layer with its screen, runs setUp after each attach, and does
 * nothing on hover or drop.
 */
#include "kvingame/core/TokenGroupLayerController.h"

#include "kvingame/pieces/TokenGroupLayer.h"

namespace kvapp {

VRN_IMPLEMENT_DYNCLASS(TokenGroupLayerController, "kvapp::TokenGroupLayerController")

TokenGroupLayerController::~TokenGroupLayerController()
{
    if (_layer)
        _layer->release();
}

void TokenGroupLayerController::attach(TokenGroupLayer* layer, GameScreen* screen)
{
    // Retain comes before release, so attaching the same layer again cannot free it.
    if (layer)
        layer->retain();
    if (_layer)
        _layer->release();
    _layer = layer;
    _screen = screen;
    setUp();
}

void TokenGroupLayerController::hover(const kvdm::Location&, int) {}

void TokenGroupLayerController::drop(const kvdm::Location&, int) {}

} // namespace kvapp
