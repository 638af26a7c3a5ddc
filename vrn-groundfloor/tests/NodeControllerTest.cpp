// Controllers bound to layouts: members and handlers by name, theme
// variants, errors, reloads and waiting for textures.
#include "GXBTestSupport.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/GXLoadableTableViewCell.h"
#include "groundfloor/NodeController.h"

#include "gxext/controls/GXControl.h"

#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"
#include "gx/GXUserDefault.h"
#include "gx/UserDefaultDocument.h"

#include <VRN/Exception.h>

#include <thread>

using namespace gx;
using namespace gx::extension;
using namespace gxbtest;

namespace {

// Records the control callbacks a loader is given, as a button's loader would.
struct CallbackLoader : GXNodeLoader {
    std::vector<GXBControlCallback> callbacks;
    // Keeps a copy of the callback bound to ccControl, so a test can call it after loading has
    // ended. Other names go on to the base loader.
    void onHandlePropTypeBlockGXControl(GXNode* node, GXNode* parent, const std::string& name,
                                        GXBControlCallback* value, GXBReader* reader) override
    {
        if (name == "ccControl")
            callbacks.push_back(*value);
        else
            GXNodeLoader::onHandlePropTypeBlockGXControl(node, parent, name, value, reader);
    }
};

// A layout: root (tag given) with children "title", "slot_3", "item" twice and a callback "onOk".
Bytes panelLayout(int rootTag)
{
    // The tree is written to w while layout hands out a reference for each name used. The file is
    // put together last, when all names have been given theirs.
    Layout layout;
    ByteWriter w;
    auto node = [&](const std::string& cls, const std::string& member, int children) {
        // A node without a member name writes 0 and no name after it; a named one writes 2 and
        // then the reference to its name. The two forms differ in length, so the name must be left
        // out and not written as empty.
        w.u(layout.ref(cls)).u(member.empty() ? 0 : 2);
        if (!member.empty())
            w.u(layout.ref(member));
        w.u(0);
        return children;
    };
    node("GXNode", "", 0);
    // One property, the integer tag, and then the number of children. The 5 must match what
    // follows: title, slot_3, two items and the CallbackNode.
    w.u(1).u(0).u(kGXBPropTypeInteger).u(layout.ref("tag")).byte(0).s(rootTag).u(5);
    for (const char* member : {"title", "slot_3", "item", "item"}) {
        node("GXNode", member, 0);
        // No properties in either count, and no children.
        w.u(0).u(0).u(0);
    }
    node("CallbackNode", "", 0);
    w.u(1).u(0).u(kGXBPropTypeBlockGXControl).u(layout.ref("ccControl")).byte(0);
    w.u(layout.ref("onOk")).u(2).u(1);
    w.u(0);
    return layout.file(w.bytes);
}

// Binds the panel layout in every way the tests look at: two targets for one name, an indexed
// member, an array, and a handler name registered twice.
struct TitledPanelController : NodeController {
    GXNode* title = nullptr;
    GXNode* titleAgain = nullptr;
    GXNode* slot = nullptr;
    std::vector<GXObjectPtr<GXNode>> items;
    int okClicks = 0;
    int didLoad = 0;
    void onOk(GXObject*, unsigned int) { ++okClicks; }
    void onOther(GXObject*, unsigned int) {}
    ~TitledPanelController() override
    {
        // Each target holds its own reference. title and titleAgain point to the same node after a
        // load, and that node is rightly released twice.
        for (GXNode* n : {title, titleAgain, slot})
            if (n)
                n->release();
    }

protected:
    void _fillBindings(GXBBindings& b) override
    {
        b.getMemberVariableAssigner()->addMember("title", &title);
        b.getMemberVariableAssigner()->addMember("title", &titleAgain);
        // Name and index are given apart and match the node the layout calls "slot_3".
        b.getMemberVariableAssigner()->addIndexedMember("slot", 3, &slot);
        b.getMemberVariableAssigner()->addArrayMember("item", &items);
        // Registered first so that the next line replaces it. If the first registration won,
        // okClicks would stay at 0 when the callback runs.
        b.getSelectorResolver()->addSelector("onOk", gxcontrol_selector(TitledPanelController::onOther));
        b.getSelectorResolver()->addSelector("onOk", gxcontrol_selector(TitledPanelController::onOk));
    }
    void _didLoad() override { ++didLoad; }
};

} // namespace

class NodeControllerTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // Points the user's data directory into the test's own, so the theme name a test stores
        // stays out of the real user's settings. The last argument overwrites a value that is
        // already set.
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        // The fixture keeps the reference from new so that tests can read the recorded callbacks,
        // and gives it back in TearDown.
        loader = new CallbackLoader();
        library()->registerGXNodeLoader("CallbackNode", loader);
    }
    void TearDown() override
    {
        loader->release();
        // The user defaults outlive a test. Dropping the instance, its cached state and the
        // document's load status keeps a theme name set in one test from choosing the layout in
        // the next.
        GXUserDefault::purgeSharedUserDefault();
        GXUserDefault::invalidateUserDefault();
        UserDefaultDocument::instance().clearLoadStatus();
        LayoutTest::TearDown();
    }
    CallbackLoader* loader = nullptr;
};

TEST_F(NodeControllerTest, MembersAndHandlersBindByName)
{
    writeFile("PanelController.gxbi", panelLayout(1));
    auto controller = GXObjectPtr<TitledPanelController>::adopt(new TitledPanelController());
    controller->load("PanelController");
    ASSERT_NE(controller->getRootNode(), nullptr);
    EXPECT_EQ(controller->didLoad, 1);
    EXPECT_EQ(controller->getRootNode()->getTag(), 1);
    ASSERT_NE(controller->title, nullptr);
    EXPECT_EQ(controller->title, controller->titleAgain); // two targets under one name
    EXPECT_EQ(controller->title->getAssignedName(), "title");
    EXPECT_NE(controller->slot, nullptr);
    EXPECT_EQ(controller->items.size(), 2u);
    ASSERT_EQ(loader->callbacks.size(), 1u);
    // The callback is run by hand with its recorded target, handler and events, with no control
    // behind it. This checks the binding apart from any touch handling.
    GXBControlCallback cb = loader->callbacks[0];
    EXPECT_EQ(cb.target, controller.get());
    (cb.target->*cb.handler)(nullptr, cb.controlEvents);
    EXPECT_EQ(controller->okClicks, 1); // the later addSelector won

    // A reload starts from empty members: the vector does not grow twice.
    controller->load("PanelController", true);
    EXPECT_EQ(controller->items.size(), 2u);
    // A reload counts as a full load and calls _didLoad again.
    EXPECT_EQ(controller->didLoad, 2);
}

TEST_F(NodeControllerTest, AMissingOrDamagedLayoutThrowsAndHandsNothingOver)
{
    auto controller = GXObjectPtr<TitledPanelController>::adopt(new TitledPanelController());
    try {
        // No file of this name was written. The message is checked whole, including the extension
        // that the loader adds to the name.
        controller->load("MainScreen");
        FAIL() << "no exception";
    } catch (const VRN::Exception& e) {
        EXPECT_EQ(e.message(), "Error when loading MainScreen.gxbi");
    }
    Bytes damaged = panelLayout(1);
    // Cutting three bytes off the end leaves a file that exists and starts correctly but cannot be
    // read to its end.
    damaged.resize(damaged.size() - 3);
    writeFile("PanelController.gxbi", damaged);
    EXPECT_THROW(controller->load("PanelController"), VRN::Exception);
    // A failed load must look as if it had not happened: _didLoad has not run and there is no
    // root, not even a partly built one.
    EXPECT_EQ(controller->didLoad, 0);
    EXPECT_EQ(controller->getRootNode(), nullptr);
}

// The three files differ in their root tag, so the tag tells which one was read. Theme "dark"
// reads PanelController_dark.gxbi and gives 2; "light" has no file and falls back to 1. Theme "."
// would lead to PanelController_..gxbi, which exists with tag 3, so the expected 1 shows that the
// name was refused and not merely not found.
TEST_F(NodeControllerTest, TheThemeVariantIsReadWhenPresentAndSafe)
{
    writeFile("PanelController.gxbi", panelLayout(1));
    writeFile("PanelController_dark.gxbi", panelLayout(2));
    writeFile("PanelController_..gxbi", panelLayout(3));
    struct Case {
        const char* theme;
        int tag;
    } cases[] = {{"", 1}, {"dark", 2}, {"light", 1}, {".", 1}, {"../dark", 1}, {"dark x", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        GXUserDefault::sharedUserDefault()->setStringForKey("currentThemeName", c.theme);
        // A new controller for each theme, so no result can be left over from the case before.
        auto controller = GXObjectPtr<TitledPanelController>::adopt(new TitledPanelController());
        controller->load("PanelController");
        ASSERT_NE(controller->getRootNode(), nullptr);
        EXPECT_EQ(controller->getRootNode()->getTag(), c.tag);
    }
    // The loop writes the key as a literal, so this fails if the constant ever takes another
    // value.
    EXPECT_EQ(constants::CurrentThemeNameKey, "currentThemeName");
}

namespace {
// Records each root it is handed. The pointers are raw and hold no reference, so after a reload
// only their number is used.
struct PanelCell : GXLoadableTableViewCell {
    GXNode* title = nullptr;
    std::vector<GXNode*> loadedRoots;
    ~PanelCell() override
    {
        if (title)
            title->release();
    }

protected:
    void _fillBindings(GXBBindings& b) override { b.getMemberVariableAssigner()->addMember("title", &title); }
    void onLayoutLoaded(GXNode* content) override { loadedRoots.push_back(content); }
};
} // namespace

TEST_F(NodeControllerTest, ACellShowsItsLayoutAsItsOnlyContentAcrossReloadsAndFailures)
{
    writeFile("PanelCell.gxbi", panelLayout(1));
    auto cell = GXObjectPtr<PanelCell>::adopt(new PanelCell());
    cell->load("PanelCell");
    ASSERT_NE(cell->getContent(), nullptr);
    EXPECT_EQ(cell->getContent()->getTag(), 1);
    EXPECT_EQ(cell->getContent()->getParent(), cell.get());
    ASSERT_NE(cell->title, nullptr);
    // The hook has run once, and with the very node the cell now shows.
    EXPECT_EQ(cell->loadedRoots, std::vector<GXNode*>{cell->getContent()});

    // Replaces the file on disk under the same name. The new tag appears only because the reload
    // reads the file again.
    writeFile("PanelCell.gxbi", panelLayout(2));
    cell->load("PanelCell", true);
    EXPECT_EQ(cell->getContent()->getTag(), 2);
    // The old content is taken out when the new one goes in; otherwise the cell would have two
    // children and draw both.
    EXPECT_EQ(cell->getChildrenCount(), 1u);

    Bytes damaged = panelLayout(3);
    damaged.resize(damaged.size() - 3);
    writeFile("PanelCell.gxbi", damaged);
    EXPECT_THROW(cell->load("PanelCell", true), VRN::Exception);
    // The damaged file throws before the cell changes anything, so the content of the last good
    // load, tag 2, stays in place.
    EXPECT_EQ(cell->getContent()->getTag(), 2);
    EXPECT_EQ(cell->getChildrenCount(), 1u);
    // One entry for the first load and one for the reload; the failed load adds none.
    EXPECT_EQ(cell->loadedRoots.size(), 2u);
}

namespace {
// Asks for one texture asynchronously, as a sprite loader would.
struct AsyncTextureLoader : GXNodeLoader {
    GXNode* createGXNode(GXNode*, GXBReader* reader) override
    {
        // The handler is null when the reader loads without waiting for textures, and then the
        // node is simply created.
        if (auto handler = reader->getAsyncTextureHandler()) {
            // The count goes up before the handler is told, so the request is already included
            // when the handler reacts. The shared pointer kept next lets the test finish the load
            // later.
            ++handler->pendingTextureCount;
            handler->onTextureRequested();
            pending = handler;
        }
        return GXNode::create();
    }
    std::shared_ptr<GXBAsyncTextureHandler> pending;
};

// Asks for the root to be held back until its textures are there, and counts how often _didLoad
// runs.
struct WaitingController : NodeController {
    bool shouldWaitForTextures() override { return true; }
    void _didLoad() override { ++loaded; }
    int loaded = 0;
};
} // namespace

TEST_F(NodeControllerTest, ALoadWaitsForItsTexturesBeforeHandingTheRootOver)
{
    auto* async = new AsyncTextureLoader();
    library()->registerGXNodeLoader("AsyncNode", async);
    Layout layout;
    ByteWriter w;
    // A single unnamed root of class AsyncNode, with no properties and no children.
    w.u(layout.ref("AsyncNode")).u(0).u(0).u(0).u(0).u(0);
    writeFile("Waiting.gxbi", layout.file(w.bytes));

    auto controller = GXObjectPtr<WaitingController>::adopt(new WaitingController());
    int completed = 0;
    controller->onLoadCompleted = [&] { ++completed; };
    controller->load("Waiting");
    // load has returned, but one texture is outstanding, so neither the hook has run nor is the
    // root handed over.
    EXPECT_EQ(controller->loaded, 0);
    EXPECT_EQ(controller->getRootNode(), nullptr);
    ASSERT_TRUE(async->pending);
    // Reading the layout itself is over; what keeps the load open is the texture count alone.
    EXPECT_FALSE(async->pending->isLoading);
    // Mirrors the request: the count goes from 1 to 0 first, then the handler is told, finds
    // nothing pending and completes the load. In the other order it would still see one texture
    // outstanding.
    --async->pending->pendingTextureCount;
    async->pending->onTextureLoaded();
    EXPECT_EQ(controller->loaded, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_NE(controller->getRootNode(), nullptr);
    EXPECT_FALSE(controller->isWaitingForTextures());

    // With every texture at hand the load finishes at once.
    writeFile("Plain.gxbi", panelLayout(1));
    auto plain = GXObjectPtr<WaitingController>::adopt(new WaitingController());
    plain->load("Plain");
    // This controller is willing to wait too, but no node of the panel layout asks for a texture,
    // so _didLoad has run by the time load returns.
    EXPECT_EQ(plain->loaded, 1);
    // Gives back the test's own reference from new.
    async->release();
}

TEST_F(NodeControllerTest, ControllersAreRegisteredByName)
{
    EXPECT_EQ(NodeController::dynClass().name(), "NodeController");
    EXPECT_EQ(NodeLoadingFacilities::dynClass().name(), "NodeLoadingFacilities");
    // NodeLoadingFacilities is known by name but has no creator, so it cannot be made through its
    // class entry as NodeController is below.
    EXPECT_EQ(NodeLoadingFacilities::dynClass().creator(), nullptr);
    // The instance comes back as the general base type with a reference that belongs to the
    // caller, hence the cast and the release at the end.
    VRN::DynObject* made = NodeController::dynClass().createInstance();
    auto* controller = dynamic_cast<NodeController*>(made);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(&controller->getDynClass(), &NodeController::dynClass());
    controller->release();
}

namespace {
// Writes down the thread its destructor runs on. diedOn must be set before the object dies and
// must point to something that outlives it.
struct DyingController : NodeController {
    std::thread::id* diedOn = nullptr;
    ~DyingController() override { *diedOn = std::this_thread::get_id(); }
};
} // namespace

TEST_F(NodeControllerTest, AControllerDroppedOnAnotherThreadDiesOnTheMainThread)
{
    // Makes the thread running the test count as the main thread. Both this and the pool have to
    // be in place before the controller is dropped.
    setMainThreadId();
    GXOperationPool::createInstance();
    std::thread::id diedOn;
    auto* made = new DyingController();
    made->diedOn = &diedOn;
    auto controller = GXObjectPtr<DyingController>::adopt(made);
    // The pointer is moved into the thread, so the last reference is dropped there and not here.
    // join makes sure the drop has happened before the checks.
    std::thread([held = std::move(controller)]() mutable { held = nullptr; }).join();
    EXPECT_EQ(diedOn, std::thread::id()); // still waiting for the main thread
    // Draining runs the work queued for the main thread, and with it the destructor, on the
    // calling thread.
    GXOperationPool::instance()->drain();
    EXPECT_EQ(diedOn, std::this_thread::get_id());

    // Without a pool the last release frees at once.
    GXOperationPool::destroyInstance();
    auto* plain = new DyingController();
    plain->diedOn = &diedOn;
    diedOn = std::thread::id();
    std::thread([plain] { plain->release(); }).join();
    // A default id means that the destructor has not run. Any other value is enough here, as the
    // releasing thread has already ended.
    EXPECT_NE(diedOn, std::thread::id());
}

namespace {
// Kept outside the controller so that it can still be read after the controller has died.
int sClicksAfterLoad = 0;
struct ClickController : NodeController {
    void onClick(GXObject*, unsigned int) { ++sClicksAfterLoad; }
};
} // namespace

TEST_F(NodeControllerTest, AControllerThatDiesLeavesNoTargetInItsTree)
{
    writeFile("Clicks.gxbi", panelLayout(1));
    auto controller = GXObjectPtr<ClickController>::adopt(new ClickController());
    controller->load("Clicks");
    // Holds the tree beyond the controller's life, which leaves the button alive with a target
    // that is gone.
    GXObjectPtr<GXNode> root = controller->getRootNode();
    ASSERT_NE(root.get(), nullptr);
    GXObjectPtr<GXControl> button = GXControl::create();
    // The button has to be in the controller's tree, because that is where a dying controller
    // removes itself as a target.
    root->addChild(button.get());
    button->addTarget(controller.get(), gxcontrol_selector(ClickController::onClick), GXControlEvent::TouchUpInside);
    sClicksAfterLoad = 0;
    button->sendActions(GXControlEvent::TouchUpInside);
    // Shows that the target works while the controller lives. Without this, the unchanged count at
    // the end would prove nothing.
    EXPECT_EQ(sClicksAfterLoad, 1);
    controller = nullptr;
    button->sendActions(GXControlEvent::TouchUpInside); // would call into the freed controller
    EXPECT_EQ(sClicksAfterLoad, 1);
}
