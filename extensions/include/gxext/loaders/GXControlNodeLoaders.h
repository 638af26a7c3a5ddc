#pragma once
// Registers the standard loaders of the GUI controls and of the engine
// classes layouts use directly (sprites, labels, layers, menus, particles,
// nine-slice sprites, control buttons, sliders) with a loader library. The
// library's default set calls it; the library keeps the first loader
// registered under a name, so later registrations cannot replace these.
namespace gx {
namespace extension {

class GXNodeLoaderLibrary;

void registerControlNodeLoaders(GXNodeLoaderLibrary* library);

} // namespace extension
} // namespace gx
