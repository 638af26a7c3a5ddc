// A generic button from an XML scene written with plistlib, bound through
// the real binding interfaces: its member name reaches the owner, its
// "selectorOnClick" handler runs once for one real xdotool click, its state
// child is adopted, and extraction with the loaded list as reference gives
// its values back with their lines.

#include "ControlTestSupport.h"
#include "GXBPlistWriter.h"

#include "gxext/layout/GXBInterfaces.h"
#include "gxext/xmlscene/GXBLoaderExtraction.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"
#include "gxext/controls/GXGenericButton.h"

#include <fstream>

using namespace gx;
using namespace gx::extension;
using namespace gx::extension::Properties;

namespace {

// The fixture hands this one object to the loader as owner, selector resolver and member assigner,
// so the target passed to the resolver is expected to be this very object.
class Owner : public GXObject, public GXBSelectorResolver, public GXBMemberVariableAssigner {
public:
    SEL_MenuHandler resolveMenuItemSelector(GXObject*, const char*) override { return nullptr; }
    SEL_GXControlHandler resolveControlSelector(GXObject* target, const char* name) override
    {
        // Both target and name have to match. Any other name, such as the scene's noSuchHandler,
        // gives a null selector, so the same scene also covers a handler that cannot be resolved.
        return target == this && std::string(name) == "onOk" ? gxcontrol_selector(Owner::onOk) : nullptr;
    }
    bool assignMemberVariable(GXObject*, const char* name, GXNode* node) override
    {
        if (std::string(name) != "okButton")
            return false;
        // A node of another class under this name still returns true but leaves the pointer null,
        // which the comparison with the loaded button in the click test would show.
        okButton = dynamic_cast<GXGenericButton*>(node);
        return true;
    }
    void onOk(GXObject*, unsigned int) { ++clicks; }
    GXGenericButton* okButton = nullptr;
    int clicks = 0;
};

class GenericButtonSceneTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python runs it.
        std::ofstream(root + "/make.py") << R"(import plistlib, sys
p = lambda name, value: dict(name=name, value=value)
face = dict(baseClass='GXLayerColor', properties=[p('tag', 1), p('contentSize', [100.0, 60.0, 0]),
                                                  p('color', [255, 0, 0]), p('opacity', 255)])
button = dict(baseClass='GXGenericButton', memberVarAssignmentName='okButton', properties=[
    p('position', [160.0, 120.0, 0]), p('contentSize', [100.0, 60.0, 0]), p('anchorPoint', [0.5, 0.5]), p('ignoreAnchorPointForPosition', False),
    p('selectorOnClick', 'onOk'), p('selectorOnDown', 'noSuchHandler'), p('isHighlightedOnRollover', True),
    p('focusHandlerFlags', 'GenericButton')], children=[face])
open(sys.argv[1] + '/button.xml', 'wb').write(plistlib.dumps({'nodeGraph': button}))
)";
        std::string out;
        // Standard error is folded into the captured output, so a Python traceback shows up in the
        // failure message. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 " + root + "/make.py " + root + " 2>&1", &out), 0) << out;
        parameters.fileLoader = GXFileUtils::sharedFileUtils();
        parameters.creationTable = &NodeFactory::defaultNodeCreators();
        parameters.owner = &owner;
        parameters.selectorResolver = &owner;
        parameters.memberVariableAssigner = &owner;
        parameters.parent = scene;
        // Must be set before the load: the extraction test later asks for the element kept with
        // the button.
        parameters.keepElementDescriptions = true;
    }
    GXNode* load()
    {
        // Each call starts from a null cache, so two loads share no parsed document.
        std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
        return GXBLoading::loadNodeGraph("button.xml", parameters, cache, nullptr, GXBLoading::Ids());
    }
    // The parameters hold the address of this member, so it lives in the fixture and not in SetUp.
    Owner owner;
    NodeFactory::NodeFactoryParameters parameters;
};

TEST_F(GenericButtonSceneTest, ARealClickRunsTheBoundHandlerOnce)
{
    auto* button = dynamic_cast<GXGenericButton*>(load());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(owner.okButton, button);
    ASSERT_NE(button->getStateNode(GXGenericButton::kNormal), nullptr) << "the child tagged 1 is the normal state";
    EXPECT_EQ(button->getStateNode(GXGenericButton::kNormal), button->getChildByTag(1));
    EXPECT_TRUE(button->isHighlightedOnRollover());
    // The scene's word GenericButton becomes the flag value 2.
    EXPECT_EQ(button->getFocusHandlerFlags(), 2);
    frame();
    // The button is 100 by 60 around its anchor at 160,120, so in its parent it spans x 110 to 210
    // and y 90 to 150. The predicate turns true with the first run of the handler.
    const std::string out = xdotool("mousemove --window %1 160 120 click 1", [&] { return owner.clicks >= 1; });
    pumpUntil([] { return false; }, 0.3); // any second run of the handler would come within these frames
    EXPECT_EQ(owner.clicks, 1) << out;
}

// The kept description serves twice: as the reference given to the extraction and as the expected
// result, so no value or line number is written out here.
TEST_F(GenericButtonSceneTest, ExtractionWithTheLoadedListGivesBackTheValuesWithTheirLines)
{
    auto* button = dynamic_cast<GXGenericButton*>(load());
    ASSERT_NE(button, nullptr);
    const GXBNodeElement* kept = NodeFactory::keptElementDescription(*button);
    ASSERT_NE(kept, nullptr);
    Extraction::NodePropertiesParameters params;
    params.reference = &kept->properties;
    GXBNodeElement out;
    Extraction::extractionFunctions().at("GXGenericButton")(*button, out, params);
    // Each record is reduced to its text and line under its name, so one comparison covers both,
    // and the order of the records does not matter.
    std::map<std::string, std::pair<std::string, int>> loaded, extracted;
    for (const auto& r : kept->properties)
        loaded[nameOf(r)] = {gxbplist::valueText(r), gxbplist::lineOf(r)};
    for (const auto& r : out.properties)
        extracted[nameOf(r)] = {gxbplist::valueText(r), gxbplist::lineOf(r)};
    // Handlers are never written back; the focus group always writes its order and type.
    for (const char* name : {"position", "contentSize", "anchorPoint", "isHighlightedOnRollover", "focusHandlerFlags"})
        EXPECT_EQ(extracted[name], loaded[name]) << name;
    // Looked up with count, since the index operator would insert an empty entry for an absent
    // name.
    EXPECT_EQ(extracted.count("selectorOnClick"), 0u);
    EXPECT_EQ(extracted.count("selectorOnDown"), 0u);
    // Just the texts are compared here: the scene has no record of these two, hence no line to
    // carry over.
    EXPECT_EQ(extracted["focusType"].first, "useTouch");
    EXPECT_EQ(extracted["setFocusable"].first, "1");
}

} // namespace
