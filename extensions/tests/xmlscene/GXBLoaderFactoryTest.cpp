// The node factory's table: a class added later by registration, the node
// callback and its visitor, children-built and child callbacks, and the
// element descriptions nodes keep.

#include "TestSupport.h"

#include "gxext/xmlscene/GXBLoader.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"
#include "gxext/layout/GXBRecords.h"

#include "gx/GXDictionary.h"
#include "gx/GXNode.h"
#include "gx/GXRGBAProtocol.h"

using namespace gx::extension;
using namespace gx::extension::Properties;

namespace {

// Loads one small scene through a creation table that a test may change. Tests add creators to the
// table or change the parameters first and then call load.
class FactoryTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        fileUtils()->setSearchPaths({m_resources});
        // A copy, so classes registered by a test do not reach the shared default table.
        table = NodeFactory::defaultNodeCreators();
        parameters.fileLoader = fileUtils();
        // Points at the member itself, so entries added to the table after SetUp still count for
        // the next load.
        parameters.creationTable = &table;
        // The tree by tags is 1 with the children 2 and 5, then 3 under 2 and 4 under 3. Node 2
        // has the custom class. The third number of its position and of its size is the type, 1
        // and 2, chosen to differ so that a mix-up shows.
        gxtest::writeFile(m_resources + "make.py", R"(import plistlib, sys
prop = lambda name, value, **kw: dict(name=name, value=value, **kw)
leaf = lambda tag: dict(baseClass='GXNode', properties=[prop('tag', tag)])
mine = dict(baseClass='GXNode', customClass='MyLayer', displayName='mine',
            properties=[prop('position', [4.0, 5.0, 1]), prop('contentSize', [6.0, 7.0, 2]), prop('tag', 2),
                        prop('EXTRA_EXTRA_speed', 3)],
            children=[dict(leaf(3), children=[leaf(4)])])
root = dict(baseClass='GXNode', properties=[prop('tag', 1)], children=[mine, leaf(5)])
open(sys.argv[1] + '/scene.xml', 'wb').write(plistlib.dumps({'nodeGraph': root}))
)");
        std::string out;
        ASSERT_EQ(gxtest::run("/usr/bin/python3 " + m_resources + "make.py " + m_resources, &out), 0) << out;
    }
    gx::GXNode* load(NodeFactory::NodeCallback callback = nullptr)
    {
        std::shared_ptr<NodeFactory::GXBLoadingCache> cache;
        return GXBLoading::loadNodeGraph("scene.xml", parameters, cache, callback, GXBLoading::Ids());
    }
    NodeFactory::CreationTable table;
    NodeFactory::NodeFactoryParameters parameters;
};

// The creator for the new class wraps the plain one and leaves two callbacks through its reference
// parameters: one to run when its node is complete and one for the nodes below it. The event list
// records the order in which the loader calls them.
TEST_F(FactoryTest, ARegisteredClassIsBuiltWithTheCallbacksItLeaves)
{
    std::vector<std::string> events;
    NodeFactory::NodeCreator plain = NodeFactory::makeSpawnNode([] { return gx::GXNode::create(); }, applyNodeClass);
    table["MyLayer"] = [&](const GXBNodeElement& e, const NodeFactory::NodeFactoryParameters& p,
                           std::shared_ptr<NodeFactory::GXBLoadingCache>& c, std::function<void(gx::GXNode&)>& built,
                           NodeFactory::NodeCallback cb, NodeFactory::NodeCallback& childCb) {
        // The plain creator runs first, so whatever it may put into the two callback parameters is
        // replaced by the assignments after it.
        gx::GXNode* node = plain(e, p, c, built, cb, childCb);
        built = [&](gx::GXNode& n) { events.push_back("built " + std::to_string(n.getTag())); };
        childCb = [&](const NodeVisitor& v, gx::GXNode*) {
            events.push_back("child " + std::to_string(v.node->getTag()));
        };
        return node;
    };
    std::vector<NodeVisitor> visits;
    gx::GXNode* root = load([&](const NodeVisitor& v, gx::GXNode* n) {
        EXPECT_EQ(v.node, n);
        // The visitor is copied, since its position and size are looked at after the load is over.
        visits.push_back(v);
        events.push_back("node " + std::to_string(n->getTag()));
    });
    ASSERT_NE(root, nullptr);
    // The child callback replaces the inherited one below MyLayer only; built runs after the subtree.
    EXPECT_EQ(events, (std::vector<std::string>{"node 1", "node 2", "child 3", "child 4", "built 2", "node 5"}));
    // The outer callback sees the nodes 1, 2 and 5, because 3 and 4 go to the child callback. The
    // second visit is therefore the one for MyLayer.
    const NodeVisitor& mine = visits.at(1);
    ASSERT_TRUE(mine.position && mine.contentSize);
    EXPECT_EQ(*mine.position, std::make_pair(4.f, 5.f));
    EXPECT_EQ(mine.positionType, 1);
    EXPECT_EQ(*mine.contentSize, std::make_pair(6.f, 7.f));
    EXPECT_EQ(mine.sizeType, 2);
    gx::GXNode* node = root->getChildByTag(2);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getAssignedName(), "mine");
    // The property was written as EXTRA_EXTRA_speed: the prefix marks it as extra and is not part
    // of the key.
    auto* speed = dynamic_cast<GXBValue*>(node->getExtraProperties()->objectForKey("speed"));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->getIntValue(), 3);
}

// The description travels in the node's user data, so without the option that pointer must stay
// null and remain free for others.
TEST_F(FactoryTest, NodesKeepTheirElementWhenAskedAndNotOtherwise)
{
    // The custom name gets the creator of plain nodes, so the scene loads with no extra callbacks.
    table["MyLayer"] = table.at("GXNode");
    gx::GXNode* plain = load();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(NodeFactory::keptElementDescription(*plain), nullptr);
    EXPECT_EQ(plain->getUserData(), nullptr);

    parameters.keepElementDescriptions = true;
    gx::GXNode* root = load();
    ASSERT_NE(root, nullptr);
    gx::GXNode* mine = root->getChildByTag(2);
    const GXBNodeElement* kept = NodeFactory::keptElementDescription(*mine);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->customClass.text, "MyLayer");
    // The element keeps the full path, not the short name that was passed to the loader.
    EXPECT_EQ(kept->fileName, fileUtils()->fullPathForFilename("scene.xml"));
    // Position, size, tag and the extra one: the extra property is kept in the element as well.
    EXPECT_EQ(kept->properties.size(), 4u);
    // The scene does give this node a child, but the kept element describes the node alone and not
    // its subtree.
    EXPECT_TRUE(kept->children.empty());
    int other = 0;
    // After this the pointer leads to a bare int, so a lookup that took it for an element would
    // read wrong memory. It has to return null.
    mine->setUserData(&other);
    EXPECT_EQ(NodeFactory::keptElementDescription(*mine), nullptr) << "foreign user data is never read as ours";
}

} // namespace

namespace {

// The nested document's root becomes the child itself, with no wrapper node. It keeps its own
// class and its opacity of 100, while the including element's tag 11 replaces its 9 and the name
// "nested" replaces "inner".
TEST_F(FactoryTest, ANestedDocumentsRootTakesTheIncludingElementsNameAndNodeProperties)
{
    // The first reference names a file that is not there, and the second gives a sub directory
    // although inner.xml is written next to outer.xml. The load has to get past both.
    gxtest::writeFile(m_resources + "nest.py", R"(import plistlib, sys
prop = lambda name, value: dict(name=name, value=value)
inner = dict(baseClass='GXNodeRGBA', displayName='inner', properties=[prop('tag', 9), prop('opacity', 100)],
             idDefinitions=['shade', '1'])
outer = dict(baseClass='GXNode', properties=[prop('tag', 1)], idDefinitions=['depth', '2'],
             children=[dict(baseClass='GXBFile', displayName='nested',
                            properties=[prop('gxbFile', 'none.xml'), prop('gxbFile', 'sub/inner.xml'),
                                        prop('tag', 11)])])
open(sys.argv[1] + '/inner.xml', 'wb').write(plistlib.dumps({'nodeGraph': inner}))
open(sys.argv[1] + '/outer.xml', 'wb').write(plistlib.dumps({'nodeGraph': outer}))
)");
    std::string out;
    ASSERT_EQ(gxtest::run("/usr/bin/python3 " + m_resources + "nest.py " + m_resources, &out), 0) << out;
    std::vector<std::string> calls;
    // Passed in ready-made, so that the documents it holds can be counted after the load.
    std::shared_ptr<NodeFactory::GXBLoadingCache> cache = std::make_shared<NodeFactory::GXBLoadingCache>();
    gx::GXNode* root = GXBLoading::loadNodeGraph(
        "outer.xml", parameters, cache,
        [&](const NodeVisitor&, gx::GXNode* n) { calls.push_back(n->getAssignedName()); }, GXBLoading::Ids());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    gx::GXNode* nested = root->getChildByTag(11);
    ASSERT_NE(nested, nullptr) << "the including element's node properties apply last";
    EXPECT_EQ(nested->getAssignedName(), "nested");
    ASSERT_NE(dynamic_cast<gx::GXNodeRGBA*>(nested), nullptr);
    EXPECT_EQ(dynamic_cast<gx::GXNodeRGBA*>(nested)->getOpacity(), 100);
    // The nested root's own creator ran first, then the including element's.
    EXPECT_EQ(calls, (std::vector<std::string>{"", "inner", "nested"}));
    // The outer and the inner document; the file that does not exist leaves no entry.
    EXPECT_EQ(cache->documents.size(), 2u);
}

} // namespace
