// Damaged layout files: a layout using every value type, cut at every length
// and mutated by zzuf, loads into a tree or into nothing, in a child process
// with a time limit: never a crash or a hang.
#include "GXBTestSupport.h"

#include "testsupport/Processes.h"

using namespace gx;
using namespace gx::extension;
using namespace gxbtest;

namespace {

// A layout with timelines, animated properties of every keyframe kind and a property of every type.
Bytes richLayout()
{
    // References are handed out while the nodes are being written, so the string table is complete
    // only at the end; file() has to be the last call. The counts are written by hand and must
    // match what follows them.
    Layout layout;
    ByteWriter& q = layout.sequences;
    // The first timeline has one callback keyframe and one sound keyframe, while the second ends
    // with two empty lists. Both are written by hand, so sequenceCount below has to stay at 2.
    q.f(1).u(layout.ref("intro")).u(0).s(1);
    q.u(1).f(0.5f).u(layout.ref("onHalf")).u(2);
    q.u(1).f(0.25f).u(layout.ref("ding.ogg")).f(1).f(0).f(1);
    q.f(0.5f).u(layout.ref("second")).u(1).s(-1).u(0).u(0);
    layout.sequenceCount = 2;
    layout.autoPlay = 0;
    ByteWriter w;
    // Writes a name, a type, the count 2 and two keyframes. The cubic easing is followed by an
    // extra float and the bounce easing is not, so both keyframe layouts occur for each type.
    auto keyframes = [&](int type, auto value) {
        w.u(layout.ref("p" + std::to_string(type))).u(type).u(2);
        w.f(0).u(kGXBEasingTypeCubicIn).f(2);
        value();
        w.f(0.5f).u(kGXBEasingTypeBounceOut);
        value();
    };
    w.u(layout.ref("GXNode")).u(2).u(layout.ref("root"));
    // One animated timeline, number 0, with six properties: the 6 must equal the number of
    // keyframes() calls below.
    w.u(1).u(0).u(6);
    keyframes(kGXBPropTypePosition, [&] { w.f(1).f(2); });
    keyframes(kGXBPropTypeDegrees, [&] { w.f(45); });
    keyframes(kGXBPropTypeCheck, [&] { w.byte(1); });
    keyframes(kGXBPropTypeByte, [&] { w.byte(200); });
    keyframes(kGXBPropTypeColor3, [&] { w.raw({1, 2, 3}); });
    // A float keyframe carries no value bytes here, so the callback writes nothing.
    keyframes(kGXBPropTypeFloat, [] {});
    // Writes only the property header. The comma after each call makes sure the header is written
    // before the value that follows it.
    auto prop = [&](int type, const std::string& name) { w.u(type).u(layout.ref(name)).byte(0); };
    // 17 regular properties and 1 extra one. The extra is the last in the list, EXTRA_note, so a
    // new regular property goes before it and raises the first number.
    w.u(17).u(1);
    prop(kGXBPropTypePosition, "position"), w.f(10).f(20).u(4);
    prop(kGXBPropTypeSize, "contentSize"), w.f(50).f(50).u(1);
    prop(kGXBPropTypePoint, "anchorPoint"), w.f(0.5f).f(0.5f);
    prop(kGXBPropTypeScaleLock, "scale"), w.f(1).f(1).u(0);
    prop(kGXBPropTypeInteger, "tag"), w.s(3);
    prop(kGXBPropTypeFloatVar, "fv"), w.f(1).f(2);
    prop(kGXBPropTypeCheck, "visible"), w.byte(1);
    prop(kGXBPropTypeSpriteFrame, "frame"), w.u(layout.ref("")).u(layout.ref(""));
    prop(kGXBPropTypeTexture, "texture"), w.u(layout.ref(""));
    prop(kGXBPropTypeColor4FVar, "c4"), w.f(1).f(1).f(1).f(1).f(0).f(0).f(0).f(0);
    prop(kGXBPropTypeFlip, "flip"), w.byte(0).byte(1);
    prop(kGXBPropTypeBlendmode, "blend"), w.u(1).u(771);
    prop(kGXBPropTypeText, "text"), w.u(layout.ref("hello"));
    prop(kGXBPropTypeBlock, "block"), w.u(layout.ref("onTap")).u(2);
    prop(kGXBPropTypeBlockGXControl, "ccControl"), w.u(layout.ref("onTap")).u(1).u(64);
    prop(kGXBPropTypeFloatScale, "fs"), w.f(2).u(1);
    prop(kGXBPropTypeFloatXY, "skew"), w.f(1).f(2);
    prop(kGXBPropTypeString, "EXTRA_note"), w.u(layout.ref("x"));
    w.u(2);
    for (int child = 0; child < 2; ++child) {
        w.u(layout.ref("GXNode")).u(1).u(layout.ref("child" + std::to_string(child))).u(0);
        w.u(1).u(0);
        prop(kGXBPropTypeDegrees, "rotation"), w.f(child * 30);
        w.u(0);
    }
    return layout.file(w.bytes);
}

class GXBDamagedFileTest : public LayoutTest {
protected:
    // 0: a tree, 1: no tree; anything else (a crash, a hang) is a failure.
    int loadInChild(const std::string& name)
    {
        // Loading in a child process turns a crash or a hang into a result the test can report,
        // instead of ending the whole run. The file must already be written, and its name is given
        // without the extension.
        return testsupport::runInChild(
            [&] {
                auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(library()));
                return reader->readNodeGraphFromFile(name.c_str(), nullptr, GXSize(320, 240)) ? 0 : 1;
            },
            std::chrono::seconds(60));
    }
};

} // namespace

TEST_F(GXBDamagedFileTest, TheWholeLayoutLoads)
{
    writeFile("Rich.gxbi", richLayout());
    EXPECT_EQ(loadInChild("Rich"), 0);
}

TEST_F(GXBDamagedFileTest, CutAtEveryLengthItGivesNoTree)
{
    Bytes whole = richLayout();
    // These loads run in the test process itself. The loop stops one short of the full size, and
    // the full layout is loaded afterwards to show that the refusals come from the cut and not
    // from the layout.
    for (size_t length = 0; length < whole.size(); ++length)
        ASSERT_EQ(load(Bytes(whole.begin(), whole.begin() + static_cast<long>(length))), nullptr)
            << "cut at " << length;
    EXPECT_NE(load(whole), nullptr);
}

TEST_F(GXBDamagedFileTest, ZzufMutationsGiveATreeOrNone)
{
    writeFile("Rich.gxbi", richLayout());
    int trees = 0, none = 0;
    // The seed fixes the mutation, so a failure can be repeated from the seed number in its
    // message. The ratio of 0.02 damages a small share of the bits and leaves much of the
    // structure for the reader to get into.
    for (int seed = 0; seed < 200; ++seed) {
        std::string command =
            "zzuf -s " + std::to_string(seed) + " -r 0.02 < '" + root + "/Rich.gxbi' > '" + root + "/Fuzzed.gxbi'";
        // If zzuf is missing or fails, the test stops here instead of loading a file that was
        // never mutated.
        ASSERT_EQ(testsupport::runCommand(command), 0) << command;
        int result = loadInChild("Fuzzed");
        ASSERT_TRUE(result == 0 || result == 1) << "seed " << seed << " gave " << result;
        (result == 0 ? trees : none)++;
    }
    // At least one refusal shows that the damage reaches the reader. A tree is allowed but not
    // required.
    EXPECT_GT(none, 0);
}
