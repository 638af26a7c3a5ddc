// Reading layouts into node trees: bindings, custom and extra properties,
// qualifiers, load policies, sub-layouts and files.
#include "GXBTestSupport.h"

#include "gx/GXString.h"

#include <algorithm>
#include <map>

using namespace gx;
using namespace gx::extension;
using namespace gxbtest;

namespace {

// Builds node records with the writer; names go through the layout's table.
struct NodeWriter {
    // Held by reference: names passed to these methods are added to this layout's string table, so
    // the same Layout must later build the file.
    Layout& layout;
    ByteWriter w;
    // A record has a fixed order, which the caller must keep: head, animations, property counts,
    // the properties with their values, child count, then the children themselves. Nothing checks
    // the order or the counts, so a wrong number shifts the rest of the stream.
    explicit NodeWriter(Layout& l) : layout(l) {}

    // The target says who gets the node: 0 nobody, 1 the document root, 2 the owner. The member
    // name is written only for a nonzero target, because an unbound node has no such field in its
    // record.
    NodeWriter& head(const std::string& cls, int target = 0, const std::string& member = "")
    {
        w.u(layout.ref(cls)).u(target);
        if (target)
            w.u(layout.ref(member));
        return *this;
    }
    // Writes a count of zero animated sequences. A node with keyframes has to write this part by
    // hand.
    NodeWriter& noAnimations()
    {
        w.u(0);
        return *this;
    }
    // The regular properties come first in the stream and the extra ones after them. Their sum
    // must equal the number of prop() calls that follow.
    NodeWriter& props(int regular, int extra)
    {
        w.u(regular).u(extra);
        return *this;
    }
    // Writes the part in front of the value. The caller appends the value through w, in the form
    // the type needs, for example .w.f(x).f(y).u(positionType) for a position.
    NodeWriter& prop(int type, const std::string& name, int platform = 0)
    {
        w.u(type).u(layout.ref(name)).byte(platform);
        return *this;
    }
    // The n child records follow directly, depth first, each with its own child count.
    NodeWriter& children(int n)
    {
        w.u(n);
        return *this;
    }
};

// Plays two parts in these tests: the owner given to load(), or the fallback assigner given to the
// reader. Comparing the records of two instances shows which of them was asked.
struct ReaderRecorder : GXObject, GXBMemberVariableAssigner, GXBSelectorResolver {
    std::map<std::string, GXNode*> members;
    std::vector<std::string> custom;
    // What assignMemberVariable returns. False means "not taken" and lets the reader go on to its
    // own assigner; the call is recorded in either case.
    bool answer = true;
    int clicks = 0;
    bool assignMemberVariable(GXObject*, const char* name, GXNode* node) override
    {
        members[name] = node;
        return answer;
    }
    bool assignCustomProperty(GXObject*, const char* name, GXBValue*) override
    {
        custom.push_back(name);
        return true;
    }
    void onClick(GXObject*, unsigned int) { ++clicks; }
    SEL_MenuHandler resolveMenuItemSelector(GXObject*, const char*) override { return nullptr; }
    SEL_GXControlHandler resolveControlSelector(GXObject*, const char* name) override
    {
        // Any name but "onClick" resolves to null, which stands for an unknown callback.
        return std::string(name) == "onClick" ? gxcontrol_selector(ReaderRecorder::onClick) : nullptr;
    }
};

// A node that takes its own custom properties.
struct SelfAssigningNode : GXNode, GXBMemberVariableAssigner {
    std::vector<std::string> taken;
    bool answer = false;
    bool assignMemberVariable(GXObject*, const char*, GXNode*) override { return false; }
    bool assignCustomProperty(GXObject*, const char* name, GXBValue*) override
    {
        taken.push_back(name);
        return answer;
    }
};

struct SelfAssigningLoader : GXNodeLoader {
    GXNode* createGXNode(GXNode*, GXBReader*) override
    {
        auto* n = new SelfAssigningNode();
        // A node made with new has to be initialised and autoreleased by hand here, so that the
        // caller gets a node it does not own.
        n->init();
        n->autorelease();
        return n;
    }
};

// Records the control callbacks it is given.
struct ButtonLoader : GXNodeLoader {
    // A copy of the record, so it can be examined and called after the load has ended.
    GXBControlCallback last;
    int calls = 0;
    void onHandlePropTypeBlockGXControl(GXNode* node, GXNode* parent, const std::string& name,
                                        GXBControlCallback* value, GXBReader* reader) override
    {
        // Other names go on to the base handler, so this loader changes the treatment of one
        // property only.
        if (name != "ccControl")
            return GXNodeLoader::onHandlePropTypeBlockGXControl(node, parent, name, value, reader);
        last = *value;
        ++calls;
    }
};

} // namespace

class GXBReaderTest : public LayoutTest {};

TEST_F(GXBReaderTest, MembersBindToTheOwnerThenTheReadersAssignerAndAlwaysGetTheirName)
{
    Layout layout;
    NodeWriter n(layout);
    n.head("GXNode").noAnimations().props(0, 0).children(2);
    // Target 2 binds to the owner, target 1 on the next record to the document root.
    n.head("GXNode", 2, "title").noAnimations().props(0, 0).children(0);
    n.head("GXNode", 1, "icon").noAnimations().props(0, 0).children(0);
    Bytes file = layout.file(n.w.bytes);

    // Created with new, so the test holds one reference and gives it up at the end. The owner has
    // to outlive all three loads.
    auto* owner = new ReaderRecorder();
    ReaderRecorder fallback;
    GXNode* root = load(file, owner, &fallback);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2u);
    auto* title = static_cast<GXNode*>(root->getChildren()->objectAtIndex(0));
    EXPECT_EQ(owner->members["title"], title);
    EXPECT_EQ(title->getAssignedName(), "title");
    EXPECT_EQ(fallback.members.count("title"), 0u); // the owner answered true
    // The document root is a plain node: the reader's assigner binds "icon".
    EXPECT_EQ(fallback.members.count("icon"), 1u);

    // With the owner declining, the same file now takes "title" on to the reader's assigner.
    owner->answer = false;
    ReaderRecorder second;
    load(file, owner, &second);
    EXPECT_EQ(second.members.count("title"), 1u);

    // Without an owner, an owner member is neither bound nor named.
    ReaderRecorder third;
    GXNode* ownerless = load(file, nullptr, &third);
    ASSERT_NE(ownerless, nullptr);
    EXPECT_EQ(third.members.count("title"), 0u);
    EXPECT_FALSE(static_cast<GXNode*>(ownerless->getChildren()->objectAtIndex(0))->hasAssignedName());
    owner->release();
}

TEST_F(GXBReaderTest, ControlCallbacksResolveThroughTheOwner)
{
    auto* loader = new ButtonLoader();
    // The test keeps its own reference to the loader beside the library's, as it reads calls and
    // last after loading. It is released at the end.
    library()->registerGXNodeLoader("TestButton", loader);
    Layout layout;
    NodeWriter n(layout);
    n.head("TestButton").noAnimations().props(1, 0);
    n.prop(kGXBPropTypeBlockGXControl, "ccControl");
    // The value of a control callback is the callback name, its target (2 is the owner) and the
    // event mask. The mask must arrive unchanged in controlEvents.
    n.w.u(layout.ref("onClick")).u(2).u(1u << 6);
    n.children(0);
    auto* owner = new ReaderRecorder();
    ASSERT_NE(load(layout.file(n.w.bytes), owner), nullptr);
    ASSERT_EQ(loader->calls, 1);
    EXPECT_EQ(loader->last.target, owner);
    EXPECT_EQ(loader->last.controlEvents, 1u << 6);
    // Calling through the stored target and handler proves that the pair fits together: the
    // owner's click count goes from 0 to 1.
    GXBControlCallback callback = loader->last;
    (callback.target->*callback.handler)(nullptr, 0);
    EXPECT_EQ(owner->clicks, 1);

    // An unknown callback name gives no record, so the handler is not called.
    Layout other;
    NodeWriter m(other);
    m.head("TestButton").noAnimations().props(1, 0);
    m.prop(kGXBPropTypeBlockGXControl, "ccControl");
    m.w.u(other.ref("nobody")).u(2).u(1);
    m.children(0);
    ASSERT_NE(load(other.file(m.w.bytes), owner), nullptr);
    // Still 1 from the first load. The second load succeeds all the same: an unresolved name drops
    // the callback, not the node.
    EXPECT_EQ(loader->calls, 1);
    owner->release();
    loader->release();
}

TEST_F(GXBReaderTest, BaseHandlersSetNodeAttributesAndKeepCustomProperties)
{
    auto* selfLoader = new SelfAssigningLoader();
    library()->registerGXNodeLoader("SelfAssigning", selfLoader);
    // The library holds the loader from here on, so the test can drop its reference at once.
    selfLoader->release();
    // Has to exist before the load, as the message about 'anything' is counted in it afterwards.
    LogLines log;
    Layout layout;
    NodeWriter n(layout);
    // Nine regular properties follow. Adding or removing one means changing this count too.
    n.head("SelfAssigning").noAnimations().props(9, 0);
    n.prop(kGXBPropTypeInteger, "tag").w.s(7);
    n.prop(kGXBPropTypeInteger, "zOrder").w.s(-3);
    n.prop(kGXBPropTypeFloat, "speed").w.f(2.5f);
    // An attribute the base handler knows, so it is set on the node and does not turn up among the
    // custom properties.
    n.prop(kGXBPropTypeDegrees, "rotation").w.f(30);
    // This type has no fallback to a custom property: an unknown name is logged once and then left
    // out, and "anything" is missing from the taken list below.
    n.prop(kGXBPropTypePointLock, "anything").w.f(1).f(2);
    // The EXTRA_ prefix does two things: the value is kept on the node under the rest of the name,
    // here "label", and the full name is also offered as a custom property.
    n.prop(kGXBPropTypeString, "EXTRA_label").w.u(layout.ref("hello"));
    // A string called "position" is custom by its type, yet its text is also read as a point. That
    // point is applied last, so it would win over an ordinary position.
    n.prop(kGXBPropTypeString, "position").w.u(layout.ref("12,34"));
    // The eight value bytes and the type still have to be consumed, or the reader would take them
    // for the start of the next property.
    n.prop(kGXBPropTypePosition, "position", 2).w.f(99).f(99).u(0); // platform 2: read, not applied
    n.prop(kGXBPropTypeCheck, "ignoreAnchorPointForPosition").w.byte(1);
    n.children(0);
    ReaderRecorder fallback;
    GXNode* root = load(layout.file(n.w.bytes), nullptr, &fallback);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTag(), 7);
    EXPECT_EQ(root->getZOrder(), -3);
    EXPECT_FLOAT_EQ(root->getRotation(), 30);
    EXPECT_TRUE(root->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(root->getPosition(), GXPoint(12, 34)); // the text point, after every other property
    EXPECT_EQ(log.count("Unexpected property: 'anything'!"), 1);
    ASSERT_TRUE(root->hasExtraProperties());
    auto* extra = dynamic_cast<GXBValue*>(root->getExtraProperties()->objectForKey("label"));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getStringValue(), "hello");
    auto* self = static_cast<SelfAssigningNode*>(root);
    // Stream order is kept. "position" appears once, for the string; the skipped platform 2 entry
    // adds nothing.
    EXPECT_EQ(self->taken, (std::vector<std::string>{"speed", "EXTRA_label", "position"}));
    // The node answered false: the reader's assigner gets each in turn.
    EXPECT_EQ(fallback.custom, self->taken);
}

TEST_F(GXBReaderTest, CustomPropertiesOfPlainNodesReachNobody)
{
    Layout layout;
    NodeWriter n(layout);
    n.head("GXNode").noAnimations().props(1, 0);
    n.prop(kGXBPropTypeCheck, "flag").w.byte(1);
    n.children(0);
    // Unlike the self-assigning node above, a plain GXNode is no assigner, and then the reader's
    // assigner is not asked either. The load must still succeed with the value skipped.
    ReaderRecorder fallback;
    ASSERT_NE(load(layout.file(n.w.bytes), nullptr, &fallback), nullptr);
    EXPECT_TRUE(fallback.custom.empty());
}

TEST_F(GXBReaderTest, QualifiersLimitPropertiesToTheirCondition)
{
    // Each case stores visible = 0 on a node that starts visible. If the property applies, the
    // node is hidden; if the qualifier or the platform rules it out, it stays visible.
    struct Case {
        const char* name;
        int platform;
        bool applied;
    } cases[] = {
        {"visible", 0, true},         {"windows:visible", 0, true}, {"ipad:visible", 0, false},
        {"desktop:visible", 1, true}, {"big:visible", 0, false},    {"regular:visible", 0, true},
        {"tv:visible", 0, false},     {"visible", 2, false},        {"linux:visible", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        NodeWriter n(layout);
        n.head("GXNode").noAnimations().props(1, 0);
        // The platform goes into the record's own byte and the qualifier into the name; both have
        // to allow the property. "visible" with platform 2 fails although it has no qualifier.
        n.prop(kGXBPropTypeCheck, c.name, c.platform).w.byte(0);
        n.children(0);
        GXNode* root = load(layout.file(n.w.bytes));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->isVisible(), !c.applied);
    }
    // An unknown qualifier keeps the whole name: it becomes a custom property "other:flag".
    library()->setQualifierStateProvider([] {
        GXBQualifierState q;
        q.targetPlatform = 5;
        return q;
    });
    Layout layout;
    NodeWriter n(layout);
    n.head("GXNode").noAnimations().props(1, 0);
    n.prop(kGXBPropTypeCheck, "ipad:visible").w.byte(0);
    n.children(0);
    GXNode* root = load(layout.file(n.w.bytes));
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->isVisible());
}

TEST_F(GXBReaderTest, ATextureLoadPolicyHoldsForTheSubtreeOnly)
{
    std::vector<int> seen;
    struct PolicyProbe : GXNodeLoader {
        // A local struct cannot use the local variables of the test around it, so the vector is
        // handed in by pointer.
        std::vector<int>* seen = nullptr;
        GXNode* createGXNode(GXNode*, GXBReader* reader) override
        {
            // The policy is read at creation, before the node's own properties have been read, so
            // a node sees the policy of its parent and not the one it sets itself.
            seen->push_back(reader->getTextureLoadPolicy());
            return GXNode::create();
        }
    };
    auto* probe = new PolicyProbe();
    probe->seen = &seen;
    library()->registerGXNodeLoader("Probe", probe);
    probe->release();
    Layout layout;
    NodeWriter n(layout);
    // The tree is a root with two children, and each of these sets a policy and has one child of
    // its own.
    n.head("Probe").noAnimations().props(0, 0).children(2);
    n.head("Probe").noAnimations().props(1, 0);
    n.prop(kGXBPropTypeString, "textureLoadPolicy").w.u(layout.ref("loadAsync"));
    n.children(1);
    n.head("Probe").noAnimations().props(0, 0).children(0);
    n.head("Probe").noAnimations().props(1, 0);
    n.prop(kGXBPropTypeString, "textureLoadPolicy").w.u(layout.ref("LoadNow"));
    n.children(1);
    n.head("Probe").noAnimations().props(0, 0).children(0);
    ASSERT_NE(load(layout.file(n.w.bytes)), nullptr);
    // In order of creation: the root sees 2, the first child 2, its child 3 from "loadAsync", the
    // second child 2 again because the policy ended with the first subtree, and its child 0 from
    // "LoadNow".
    EXPECT_EQ(seen, (std::vector<int>{2, 2, 3, 2, 0}));
}

TEST_F(GXBReaderTest, PositionsAndSizesFollowTheRulesUnderTheParent)
{
    // The parent is 101 by 100. Type 1 measures y from the top (100 - 20 = 80), type 2 both axes
    // from the top right (101 - 10 = 91), type 3 x from the right. Type 4 is a percentage: half of
    // 101 is 50.5 and becomes 50. The unknown type 9 leaves the child at (0, 0).
    struct Case {
        int posType;
        GXPoint stored;
        GXPoint expected;
    } positions[] = {
        {0, {10, 20}, {10, 20}}, {1, {10, 20}, {10, 80}}, {2, {10, 20}, {91, 80}}, {3, {10, 20}, {91, 20}},
        {4, {50, 50}, {50, 50}}, {5, {10, 20}, {10, 20}}, {9, {10, 20}, {0, 0}},
    };
    for (const auto& c : positions) {
        SCOPED_TRACE(c.posType);
        Layout layout;
        NodeWriter n(layout);
        n.head("GXNode").noAnimations().props(1, 0);
        // The child's position depends on this size, so it has to be set before the child record
        // is read. The odd width makes the rounding visible.
        n.prop(kGXBPropTypeSize, "contentSize").w.f(101).f(100).u(0);
        n.children(1);
        n.head("GXNode").noAnimations().props(1, 0);
        n.prop(kGXBPropTypePosition, "position").w.f(c.stored.x).f(c.stored.y).u(c.posType);
        n.children(0);
        GXNode* root = load(layout.file(n.w.bytes));
        ASSERT_NE(root, nullptr);
        auto* child = static_cast<GXNode*>(root->getChildren()->objectAtIndex(0));
        EXPECT_EQ(child->getPosition(), c.expected);
    }
}

TEST(GXBRules, PercentPositionsTruncateAndSizesRoundUp)
{
    // Percentages are cut towards zero: 66% of 10 is 6.6 and gives 6, and -50% of 101 is -50.5 and
    // gives -50, where rounding down would give -51.
    struct P {
        int type;
        GXPoint stored;
        GXSize container;
        GXPoint expected;
    } positions[] = {
        {4, {50, 50}, {101, 101}, {50, 50}}, {4, {33, 66}, {100, 10}, {33, 6}}, {4, {-50, 50}, {101, 10}, {-50, 5}},
        {1, {10, 20}, {0, 100}, {10, 80}},   {2, {1, 2}, {10, 20}, {9, 18}},    {3, {1, 2}, {10, 20}, {9, 2}},
    };
    for (const auto& p : positions)
        EXPECT_EQ(getAbsolutePosition(p.stored, p.type, p.container, 1.0f), p.expected) << p.type;

    // Type 1 is a percentage of both sides, rounded up: 50% of 101 is 50.5 and gives 51. Type 2 is
    // the container less the stored size: 100 - 10 = 90. Types 3 and 4 take one side as a
    // percentage and the other as it is. The unknown type 8 returns the stored size.
    struct S {
        int type;
        GXSize stored;
        GXSize container;
        GXSize expected;
    } sizes[] = {
        {0, {5, 6}, {100, 100}, {5, 6}},       {1, {50, 50}, {101, 101}, {51, 51}}, {2, {10, 20}, {100, 50}, {90, 30}},
        {3, {50, 7}, {101, 10}, {51, 7}},      {4, {7, 50}, {10, 101}, {7, 51}},    {5, {3, 4}, {9, 9}, {3, 4}},
        {6, {50, 0.5f}, {200, 10}, {100, 50}}, {7, {2, 50}, {10, 31}, {32, 16}},    {8, {5, 6}, {100, 100}, {5, 6}},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(getAbsoluteSize(s.stored, s.type, s.container), s.expected) << s.type;

    // The stored form of an absolute size goes back to the same absolute size.
    for (int type : {1, 2, 3, 4, 5, 6, 7}) {
        // Half of 200 by 80 is a whole number on both sides, so rounding up does not disturb the
        // way there and back.
        GXSize container(200, 80);
        GXSize absolute(100, 40);
        SizeAttributes stored = storedSizeFromAbsolute(absolute, type, container, 1.0f);
        EXPECT_EQ(getAbsoluteSize(stored.value, type, container), absolute) << type;
    }
}

TEST_F(GXBReaderTest, FilesAreFoundWithOrWithoutTheirEnding)
{
    writeFile("Panel.gxbi", hex("69 62 67 78 0c 00 02 00 06 47 58 4e 6f 64 65 01 02 01 01 01 01 01 01"));
    for (const char* name : {"Panel", "Panel.gxbi"}) {
        auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(library()));
        EXPECT_NE(reader->readNodeGraphFromFile(name, nullptr, GXSize(10, 10)), nullptr) << name;
    }
    auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(library()));
    // The ending is compared with its case, so this name does not lead to Panel.gxbi. Empty and
    // unknown names give null as well.
    EXPECT_EQ(reader->readNodeGraphFromFile("Panel.GXBI", nullptr, GXSize(10, 10)), nullptr);
    EXPECT_EQ(reader->readNodeGraphFromFile("", nullptr, GXSize(10, 10)), nullptr);
    EXPECT_EQ(reader->readNodeGraphFromFile("Missing", nullptr, GXSize(10, 10)), nullptr);
}

namespace {
// A layout whose root declares "title" as a name embedders may set, and a placeholder file around it.
Bytes embeddedLayout(const std::string& innerFile = "")
{
    Layout layout;
    NodeWriter n(layout);
    // One regular property and one extra. "title" is the extra, and being listed there is what
    // allows an outer layout to set it.
    n.head("GXNode").noAnimations().props(1, 1);
    n.prop(kGXBPropTypeSize, "contentSize").w.f(40).f(30).u(0);
    n.prop(kGXBPropTypeCheck, "title").w.byte(1);
    if (innerFile.empty()) {
        n.children(0);
    } else {
        n.children(1);
        n.head("GXBFile").noAnimations().props(1, 0);
        n.prop(kGXBPropTypeGXBFile, "gxbFile").w.u(layout.ref(innerFile));
        n.children(0);
    }
    return layout.file(n.w.bytes);
}

Bytes outerLayout(const std::string& file, bool setExtras)
{
    Layout layout;
    NodeWriter n(layout);
    n.head("GXNode").noAnimations().props(0, 0).children(1);
    // The placeholder is bound to the owner as "embedded", which lets a test check that the
    // binding ends up at the loaded root and not at the placeholder.
    n.head("GXBFile", 2, "embedded").noAnimations().props(4, setExtras ? 2 : 0);
    n.prop(kGXBPropTypePosition, "position").w.f(10).f(20).u(0);
    n.prop(kGXBPropTypeInteger, "tag").w.s(5);
    n.prop(kGXBPropTypeCheck, "visible").w.byte(0);
    n.prop(kGXBPropTypeGXBFile, "gxbFile").w.u(layout.ref(file));
    if (setExtras) {
        n.prop(kGXBPropTypeInteger, "zOrder").w.s(4); // not declared by the embedded layout
        n.prop(kGXBPropTypeCheck, "title").w.byte(0);
    }
    n.children(0);
    return layout.file(n.w.bytes);
}
} // namespace

TEST_F(GXBReaderTest, ASubLayoutTakesThePlaceholdersPlaceAndDeclaredExtras)
{
    writeFile("Inner.gxbi", embeddedLayout());
    ReaderRecorder owner;
    // The owner lives on the stack and must not be deleted by a release. The extra reference keeps
    // its count from reaching zero.
    owner.retain();
    // The stored name ends in .ccb while the file on disk is Inner.gxbi; the reader has to find it
    // in spite of the other ending.
    GXNode* root = load(outerLayout("Inner.ccb", true), &owner);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    auto* embedded = static_cast<GXNode*>(root->getChildren()->objectAtIndex(0));
    // The placeholder is replaced, not wrapped: the root still has one child, and that is the
    // inner layout's own root.
    EXPECT_EQ(dynamic_cast<GXBFile*>(embedded), nullptr);
    EXPECT_EQ(embedded->getPosition(), GXPoint(10, 20));
    EXPECT_EQ(embedded->getTag(), 5);
    // The placeholder's visible = 0 is not carried over, unlike its position and tag.
    EXPECT_TRUE(embedded->isVisible());
    // This size comes from the inner file, as the placeholder has none.
    EXPECT_EQ(embedded->getContentSize(), GXSize(40, 30));
    EXPECT_EQ(embedded->getZOrder(), 0); // undeclared extra: read, not applied
    EXPECT_EQ(owner.members["embedded"], embedded);
    // Each layout root ends with its own animation manager.
    auto* outerManager = dynamic_cast<GXBAnimationManager*>(root->getUserObject());
    auto* innerManager = dynamic_cast<GXBAnimationManager*>(embedded->getUserObject());
    ASSERT_NE(outerManager, nullptr);
    ASSERT_NE(innerManager, nullptr);
    EXPECT_NE(outerManager, innerManager);
    EXPECT_EQ(innerManager->getRootNode(), embedded);
}

TEST_F(GXBReaderTest, ASubLayoutEmbeddingItselfIsRefused)
{
    LogLines log;
    // Two forms of cycle: a file that names itself, and A to B and back to A. B spells the name as
    // "A.ccb", so the check has to recognise a file whatever its ending.
    writeFile("Loop.gxbi", embeddedLayout("Loop"));
    // A cycle fails the whole load, the outer layout included. A missing file, in contrast, leaves
    // the placeholder in the tree.
    EXPECT_EQ(load(outerLayout("Loop", false)), nullptr);
    writeFile("A.gxbi", embeddedLayout("B"));
    writeFile("B.gxbi", embeddedLayout("A.ccb"));
    EXPECT_EQ(load(outerLayout("A", false)), nullptr);
    EXPECT_GE(log.count("embeds itself"), 2);
    // The same sub-layout twice side by side is no cycle.
    writeFile("Leaf.gxbi", embeddedLayout());
    writeFile("Twice.gxbi", embeddedLayout("Leaf"));
    EXPECT_NE(load(outerLayout("Twice", false)), nullptr);
}

TEST_F(GXBReaderTest, AMissingSubLayoutKeepsThePlaceholder)
{
    GXNode* root = load(outerLayout("Nowhere", false));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<GXBFile*>(root->getChildren()->objectAtIndex(0)), nullptr);
}

namespace {
// A layout showing these pictures (sprite frames, no sheet) over placeholders of these sub-layouts.
Bytes picturesLayout(const std::vector<std::string>& pictures, const std::vector<std::string>& subLayouts)
{
    Layout layout;
    NodeWriter n(layout);
    // The child count is both lists together, as a sprite or a placeholder is written for each
    // entry.
    n.head("GXNode").noAnimations().props(0, 0).children(static_cast<int>(pictures.size() + subLayouts.size()));
    for (const std::string& picture : pictures) {
        n.head("GXSprite").noAnimations().props(1, 0);
        n.prop(kGXBPropTypeSpriteFrame, "displayFrame").w.u(layout.ref("")).u(layout.ref(picture));
        n.children(0);
    }
    for (const std::string& file : subLayouts) {
        n.head("GXBFile").noAnimations().props(1, 0);
        n.prop(kGXBPropTypeGXBFile, "gxbFile").w.u(layout.ref(file));
        n.children(0);
    }
    return layout.file(n.w.bytes);
}
} // namespace

TEST_F(GXBReaderTest, ALayoutNamesThePicturesOfItsOwnAndItsSubLayoutsOnce)
{
    // The three files refer to each other in circles, which would be refused when loading.
    // Collecting names has to visit a file once and end, and it passes over "Nowhere", which does
    // not exist.
    writeFile("Outer.gxbi", picturesLayout({"cover.png", "board.png", "board.png"}, {"Inner.ccb", "Nowhere"}));
    writeFile("Inner.gxbi", picturesLayout({"Token.JPG", "board.png", "sheet/ring.webp"}, {"Outer", "Leaf"}));
    writeFile("Leaf.gxbi", picturesLayout({"leaf.png"}, {"Inner"}));
    writeFile("Junk.gxbi", hex("69 62 67 78 0c"));
    using Names = std::vector<std::string>;
    // The layout's own pictures come first, then those of its sub-layouts. board.png is named
    // three times in all and listed at its first place.
    EXPECT_EQ(GXBReader::picturesNamedBy("Outer.gxbi"),
              (Names{"cover.png", "board.png", "Token.JPG", "sheet/ring.webp", "leaf.png"}));
    Names fromLeaf = GXBReader::picturesNamedBy("Leaf");
    // Starting at the leaf reaches the same five pictures in another order. Sorting makes the test
    // depend on the set alone; capitals sort before small letters, so "Token.JPG" leads.
    std::sort(fromLeaf.begin(), fromLeaf.end());
    EXPECT_EQ(fromLeaf, (Names{"Token.JPG", "board.png", "cover.png", "leaf.png", "sheet/ring.webp"}));
    // An unreadable file and a missing one both give an empty list, not an error.
    EXPECT_TRUE(GXBReader::picturesNamedBy("Junk").empty());
    EXPECT_TRUE(GXBReader::picturesNamedBy("Missing").empty());
    Names oneByOne;
    for (const char* file : {"Leaf", "Missing", "Inner"}) {
        const Names more = GXBReader::picturesNamedBy(file);
        oneByOne.insert(oneByOne.end(), more.begin(), more.end());
    }
    // Five from "Leaf", none from "Missing", five from "Inner". The overload for several files
    // joins the lists in order and does not remove names repeated between them.
    EXPECT_EQ(oneByOne.size(), 10u);
    EXPECT_EQ(GXBReader::picturesNamedBy(Names{"Leaf", "Missing", "Inner"}), oneByOne);
}

TEST_F(GXBReaderTest, TheLibraryKeepsTheFirstLoaderAndRunsRegistrationCallbacks)
{
    // Registration callbacks run when the library is built, so an existing one has to go first.
    // The library() call below builds it again and runs the callback.
    GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary();
    // Static, so the lambda can reach it without a capture.
    static GXNodeLoader* registered = nullptr;
    GXNodeLoaderLibrary::addRegistrationCallback([](GXNodeLoaderLibrary* lib) {
        registered = GXNodeLoader::create();
        lib->registerGXNodeLoader("FromCallback", registered);
        lib->registerGXNodeLoader("GXNode", GXNodeLoader::create());
    });
    GXNodeLoaderLibrary* lib = library();
    EXPECT_EQ(lib->getGXNodeLoader("FromCallback"), registered);
    EXPECT_NE(lib->getGXNodeLoader("GXNode"), nullptr);
    EXPECT_NE(lib->getGXNodeLoader("GXNode"), registered);
    EXPECT_NE(dynamic_cast<GXBFileLoader*>(lib->getGXNodeLoader("GXBFile")), nullptr);
    EXPECT_EQ(lib->getGXNodeLoader("Missing"), nullptr);
    EXPECT_EQ(library(), lib);
}

TEST_F(GXBReaderTest, AScriptControlledFileCollectsBindingsByName)
{
    Layout layout;
    ByteWriter w;
    // The header is written by hand because its last byte marks the file as script controlled.
    // Records then carry a controller name after the class.
    w.raw({0x69, 0x62, 0x67, 0x78}).u(5).byte(1);
    // The numbers in the records below are indices into this list: 0 is the class, 1 the
    // controller, 2 the member, 3 the callback and 4 the property name.
    std::vector<std::string> strings = {"GXNode", "PanelScript", "title", "onTap", "block"};
    w.u(static_cast<unsigned int>(strings.size()));
    for (auto& s : strings)
        w.str(s);
    // No sequences, and -1 for no automatic start.
    w.u(0).s(-1);
    w.u(0).u(1).u(0).u(0).u(0).u(0).u(1);          // root: class, controller name, no member
    w.u(0).u(1).u(2).u(2).u(0).u(1).u(0);          // child bound to the owner as "title"
    w.u(kGXBPropTypeBlock).u(4).byte(0).u(3).u(1); // a document callback "onTap"
    w.u(0);
    auto* owner = new ReaderRecorder();
    ReaderRecorder fallback;
    GXNode* root = load(w.bytes, owner, &fallback);
    ASSERT_NE(root, nullptr);
    // Here bindings go to nobody directly, not even for a child aimed at the owner. The animation
    // manager of the root collects names and nodes for a script to pick up.
    EXPECT_TRUE(owner->members.empty());
    EXPECT_TRUE(fallback.members.empty());
    auto* manager = dynamic_cast<GXBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getDocumentControllerName(), "PanelScript");
    ASSERT_EQ(manager->getDocumentCallbackNames()->count(), 1u);
    EXPECT_EQ(static_cast<GXString*>(manager->getDocumentCallbackNames()->objectAtIndex(0))->getString(), "onTap");
    owner->release();
}

TEST_F(GXBReaderTest, AScriptControlledRootThatIsItsOwnOutletIsStillFreed)
{
    Layout layout;
    ByteWriter w;
    w.raw({0x69, 0x62, 0x67, 0x78}).u(5).byte(1);
    std::vector<std::string> strings = {"GXNode", "PanelScript", "self", "title"};
    w.u(static_cast<unsigned int>(strings.size()));
    for (auto& s : strings)
        w.str(s);
    w.u(0).s(-1);
    w.u(0).u(1).u(1).u(2).u(0).u(0).u(0).u(1); // root bound to the document as "self"
    w.u(0).u(1).u(1).u(3).u(0).u(0).u(0).u(0); // child bound to the document as "title"
    // Declared outside the pool, so it takes its reference before the pool is emptied.
    GXObjectPtr<GXNode> root;
    // A pool of the test's own: popping it drops the autoreleased references from the load, so the
    // count below shows just the lasting ones.
    GXPoolManager::sharedPoolManager()->push();
    root = load(w.bytes);
    GXPoolManager::sharedPoolManager()->pop();
    ASSERT_NE(root.get(), nullptr);
    auto* manager = dynamic_cast<GXBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->getDocumentOutletNodes().size(), 2u);
    EXPECT_EQ(manager->getDocumentOutletNodes()[0], root.get());
    EXPECT_EQ(manager->getDocumentOutletNodes()[1], root->getChildren()->objectAtIndex(0));
    // Only this test holds the root: dropping it frees the tree and its manager.
    EXPECT_EQ(root->retainCount(), 1u);
}
