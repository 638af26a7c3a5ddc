#pragma once
// The node classes the program's layouts use beyond the standard controls:
// the framework nodes (smart layers, layouts, spinners...), the styled
// label, the web and video views and the table view. The application
// registers them at launch; screen tests register the same set.
//
// Contract:
// - Registers under the layouts' class names "GXEnhancedLabelTTF",
//   "GXWebView", "GXYoutubeView", "GXTableView", "GXEnhancedTableView" and
//   "VRNMLView", after the framework's
//   own; a second call replaces the loaders with new ones. Main thread only.
namespace gx {
namespace extension {
class GXNodeLoaderLibrary;
}
} // namespace gx

namespace kvapp {

void registerProgramNodeLoaders(gx::extension::GXNodeLoaderLibrary* library);

} // namespace kvapp
