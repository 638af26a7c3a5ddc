// The scroll and table view loaders: layouts written as YAML, compiled by
// gxbc, read through a loader library and checked through the views'
// getters, with no "Unexpected property" in the log.
#include "ControlTestSupport.h"
#include "GXBTestSupport.h"

#include "gxext/focus/FocusableObject.h"
#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxext/scroll/GXScrollView.h"
#include "gxext/loaders/GXScrollViewLoaders.h"
#include "gxext/scroll/GXTableView.h"

#include <fstream>

using namespace gx;
using namespace gx::extension;

namespace {

// The layout used as the views' container. Its tag 42 and its height of 500 are what the tests
// look for to tell it from a container the view made itself.
const char* const kContentLayout = R"(root:
  class: GXNode
  properties:
    - contentSize: [300, 500]
    - tag: 42
)";

// Gives the same properties to whichever view class is named, so the scroll view and the table
// view can be held to one table of expectations. The container is given by layout name, without an
// extension.
std::string viewLayout(const std::string& cls, const std::string& container)
{
    // The raw strings are joined around the two inserted names, and the indentation inside them is
    // part of the YAML: shifting a line would move a property to another node. The flag "bogus" is
    // there to be ignored.
    return R"(root:
  class: GXNode
  properties:
    - contentSize: [320, 240]
  children:
    - class: )" +
           cls + R"(
      properties:
        - contentSize: [150, 90]
        - scale: 1.5
        - horizontalScrollBarMargin: 4
        - verticalScrollBarMargin: 6
        - wheelSpeedFactor: 2.5
        - firstFocusOrder: 3
        - direction: 0
        - clipsToBounds: false
        - bounces: false
        - delaysContentTouches: true
        - scrollBarsFlags: "fHorizontalScrollBar|fLeftVerticalScrollBar|bogus"
        - focusType: neverFocusable
        - container: )" +
           container + "\n";
}

class ScrollViewLoaderTest : public gxctest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A library of the fixture's own, not the shared one, so what is registered here does not
        // reach other tests.
        library = GXObjectPtr<GXNodeLoaderLibrary>::adopt(new GXNodeLoaderLibrary());
        library->registerDefaultGXNodeLoaders();
        // The default set has no loader for GXTableView, as the last test of this file confirms,
        // so the table layout needs this line.
        library->registerGXNodeLoader("GXTableView", GXTableViewLoader::create());
    }
    // Compiles the YAML with gxbc into root/<name>.gxbi.
    void compile(const std::string& name, const std::string& yaml)
    {
        const std::string source = root + "/" + name + ".yaml";
        // The stream is a temporary that is destroyed at the end of the statement, which flushes
        // and closes the file. gxbc, started next, therefore finds the whole text.
        std::ofstream(source) << yaml;
        tool(std::string(GXEXT_GXBC) + " " + source + " -o " + root + "/" + name + ".gxbi");
    }
    // Returns the single child of the layout's root. Null stands for a file that could not be
    // read, a root without exactly one child, or a child that is not a scroll view.
    GXScrollView* load(const std::string& name)
    {
        auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(library.get()));
        GXNode* top = reader->readNodeGraphFromFile((name + ".gxbi").c_str(), nullptr, GXSize(320, 240));
        // The order matters: the root is tested before it is used, and the count is known to be 1
        // before index 0 is read.
        if (!top || top->getChildrenCount() != 1)
            return nullptr;
        return dynamic_cast<GXScrollView*>(static_cast<GXNode*>(top->getChildren()->objectAtIndex(0)));
    }
    GXObjectPtr<GXNodeLoaderLibrary> library;
};

TEST_F(ScrollViewLoaderTest, EveryPropertyReachesItsGetter)
{
    gxbtest::LogLines log;
    // The container's layout is compiled along with the two that name it, so it is on disk when
    // they are loaded.
    compile("Content", kContentLayout);
    compile("ScrollLayout", viewLayout("GXScrollView", "Content"));
    compile("TableLayout", viewLayout("GXTableView", "Content"));
    // Returning double lets sizes, enums and flags share a column, with false as 0 and true as 1.
    // The fractions used, 1.5 and 2.5, are exact in a float, so the strict comparison holds.
    struct Row {
        const char* property;
        std::function<double(GXScrollView*)> getter;
        double expected;
    };
    const std::vector<Row> rows = {
        {"contentSize (width)", [](GXScrollView* v) { return v->getViewSize().width; }, 150},
        {"contentSize (height)", [](GXScrollView* v) { return v->getViewSize().height; }, 90},
        {"scale", [](GXScrollView* v) { return v->getScale(); }, 1.5},
        {"horizontalScrollBarMargin", [](GXScrollView* v) { return v->getHorizontalScrollBarMargin(); }, 4},
        {"verticalScrollBarMargin", [](GXScrollView* v) { return v->getVerticalScrollBarMargin(); }, 6},
        {"wheelSpeedFactor", [](GXScrollView* v) { return v->getWheelScrollSpeed(); }, 2.5},
        {"firstFocusOrder", [](GXScrollView* v) { return v->getFirstFocusOrder(); }, 3},
        {"direction", [](GXScrollView* v) { return v->getDirection(); }, Horizontal},
        {"clipsToBounds", [](GXScrollView* v) { return v->isClippingToBounds(); }, 0},
        {"bounces", [](GXScrollView* v) { return v->isBounceable(); }, 0},
        {"delaysContentTouches", [](GXScrollView* v) { return v->isDelayContentTouches(); }, 1},
        {"scrollBarsFlags", [](GXScrollView* v) { return v->getScrollBarFlags(); }, 11},
        {"focusType", [](GXScrollView* v) { return v->getFocusType(); }, FocusableObject::neverFocusable},
        {"container (tag)", [](GXScrollView* v) { return v->getContainer()->getTag(); }, 42},
        {"container (height)", [](GXScrollView* v) { return v->getContainerSize().height; }, 500},
    };
    for (const char* layout : {"ScrollLayout", "TableLayout"}) {
        SCOPED_TRACE(layout);
        GXScrollView* view = load(layout);
        ASSERT_NE(view, nullptr);
        // Both layouts are expected to report this same type text, so it cannot tell a table view
        // from a scroll view. The cast after the loop does that.
        EXPECT_EQ(view->getType(), "GXScrollView");
        for (const Row& row : rows)
            EXPECT_DOUBLE_EQ(row.getter(view), row.expected) << row.property;
        // The view is 90 high and the container 500, so the expected value is 90 - 500 - 18 =
        // -428. Insets still computed for the earlier container would give another number.
        EXPECT_FLOAT_EQ(view->getMinInset().y, 90 - 500 - 18) << "insets follow the new container";
    }
    EXPECT_NE(dynamic_cast<GXTableView*>(load("TableLayout")), nullptr);
    EXPECT_EQ(log.count("Unexpected property"), 0);
}

TEST_F(ScrollViewLoaderTest, AContainerThatCannotBeReadKeepsTheViewsOwn)
{
    compile("Content", kContentLayout);
    compile("MissingContainer", viewLayout("GXScrollView", "NoSuchLayout"));
    GXScrollView* view = load("MissingContainer");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getContainer(), nullptr);
    // The container of the compiled layout has tag 42, so another tag shows that the view kept its
    // own. The checks around this one make sure that it exists and is still the view's child.
    EXPECT_NE(view->getContainer()->getTag(), 42);
    EXPECT_EQ(view->getContainer()->getParent(), view);
    // The rest of the layout still applies although the container could not be read.
    EXPECT_FLOAT_EQ(view->getViewSize().width, 150);
}

TEST(ScrollViewLoaderRegistrationTest, TheDefaultSetCreatesScrollViews)
{
    // This test has no fixture, so it opens a pool itself for objects that are autoreleased while
    // the loaders are created.
    GXPoolManager::sharedPoolManager()->push();
    auto library = GXObjectPtr<GXNodeLoaderLibrary>::adopt(new GXNodeLoaderLibrary());
    library->registerDefaultGXNodeLoaders();
    EXPECT_NE(dynamic_cast<GXScrollViewLoader*>(library->getGXNodeLoader("GXScrollView")), nullptr);
    EXPECT_EQ(library->getGXNodeLoader("GXTableView"), nullptr) << "registered by the engine library";
    GXPoolManager::sharedPoolManager()->pop();
}

} // namespace
