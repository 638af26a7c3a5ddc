#pragma once
// Two node classes of the engine fork that layouts may name: the enhanced
// table view ("GXEnhancedTableView", a table view of the fork, behaving as
// the plain table view) and the markup view ("VRNMLView", a plain layer
// holding a language code, "en" when made; it builds nothing from a page).
// Their loaders make fresh nodes of these classes.
//
// Contract: main thread only; the loaders are registered by the engine
// set-up step under the two class names.
#include "gxext/layout/GXNodeLoader.h"
#include "gxext/loaders/GXScrollViewLoaders.h"
#include "gxext/scroll/GXTableView.h"

#include "gx/GXLayer.h"

#include <string>

namespace gx {
namespace extension {

class GXEnhancedTableView : public GXTableView {
public:
    std::string getType() const override { return "GXEnhancedTableView"; }
};

class GXEnhancedTableViewLoader : public GXTableViewLoader {
public:
    static GXEnhancedTableViewLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

class VRNMLView : public GXLayer {
public:
    static VRNMLView* create();
    std::string getType() const override { return "VRNMLView"; }
    const std::string& getLanguage() const { return _language; }
    void setLanguage(const std::string& language) { _language = language; }

private:
    std::string _language = "en";
};

class VRNMLViewLoader : public GXNodeLoader {
public:
    static VRNMLViewLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
};

} // namespace extension
} // namespace gx
