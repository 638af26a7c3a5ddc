// When a frame reaches the window as its damaged box alone, and when whole.
#include "gxplatform/GXPresentChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace gx;

namespace {

// One row of the table: the constructor argument, the calls that set up history, the damage and
// window size of the next frame, and the answer expected for them.
struct Case {
    // The instantiation's name generator returns this as the test's suffix, so it must be unique
    // in the table and hold only letters, digits or underscores.
    const char* name;
    bool offered;
    // What happened before the frame: none, one whole 320x240 frame, or that and more.
    std::function<void(GXPresentChoice&)> before;
    // An absent value and an empty rectangle differ: nullopt asks for the whole window, while
    // GXRect() says that nothing changed and expects a partial present of an empty box.
    std::optional<GXRect> damage;
    // The window's size when the choice is made. Where it differs from the size last presented, as
    // 640x480 after 320x240, the case stands for a resize.
    int width, height;
    GXPresentChoice::Present expected;
    // Compared only when Partial is expected; the Full rows carry GXRect() as a filler.
    GXRect box; // of a partial present
};

void onePresented(GXPresentChoice& choice) { choice.presented(320, 240); }

class PresentChoiceTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PresentChoiceTest, ChoosesPartOnlyWhenTheWindowStillShowsTheLastFrame)
{
    const Case& c = GetParam();
    GXPresentChoice choice(c.offered);
    // Rows with nullptr have no history, and calling an empty std::function would throw.
    if (c.before)
        c.before(choice);
    // No expected box has negative values, so a choose() that answers Partial without writing the
    // box fails, even where the right box is empty.
    GXRect box(-1, -1, -1, -1);
    // choose() takes the damage by pointer, null meaning the whole window. The pointer refers into
    // the test's parameter, which outlives both calls.
    const GXRect* damage = c.damage ? &*c.damage : nullptr;
    EXPECT_EQ(choice.choose(damage, c.width, c.height, &box), c.expected);
    // Asked again without a present in between, the answer stays.
    EXPECT_EQ(choice.choose(damage, c.width, c.height), c.expected);
    if (c.expected == GXPresentChoice::Present::Partial) {
        EXPECT_TRUE(box.equals(c.box, 0.001f))
            << box.origin.x << "," << box.origin.y << " " << box.size.width << "x" << box.size.height;
    }
}

using P = GXPresentChoice::Present;
// Damage is rounded outwards to whole pixels, then cut to the window. From (300.5, -4.2) sized
// 40x10.5 it spans x 300.5 to 340.5 and y -4.2 to 6.3, which widens to 300..341 and -5..7 and is
// cut to 300..320 and 0..7: the box (300, 0, 20, 7).
INSTANTIATE_TEST_SUITE_P(
    Frames, PresentChoiceTest,
    ::testing::Values(
        Case{"BoxAfterAWholeFrame", true, onePresented, GXRect(10, 20, 30, 40), 320, 240, P::Partial,
             GXRect(10, 20, 30, 40)},
        Case{"BoxWidenedToWholePixelsAndCutToTheWindow", true, onePresented, GXRect(300.5f, -4.2f, 40, 10.5f), 320, 240,
             P::Partial, GXRect(300, 0, 20, 7)},
        Case{"EmptyDamageShowsNothing", true, onePresented, GXRect(), 320, 240, P::Partial, GXRect()},
        Case{"DamageOffTheWindowShowsNothing", true, onePresented, GXRect(400, 300, 10, 10), 320, 240, P::Partial,
             GXRect()},
        Case{"NoDamageMeansTheWholeWindow", true, onePresented, std::nullopt, 320, 240, P::Full, GXRect()},
        Case{"DamageCoveringTheWindowIsCopiedWhole", true, onePresented, GXRect(-1, -1, 330, 250), 320, 240, P::Partial,
             GXRect(0, 0, 320, 240)},
        // Only a swap makes the back buffer the window's new size: a copy from the old one fails.
        Case{"DamageCoveringTheWindowBeforeAnyPresent", true, nullptr, GXRect(0, 0, 320, 240), 320, 240, P::Full,
             GXRect()},
        Case{"DamageCoveringTheWindowAfterItGrew", true, onePresented, GXRect(0, 0, 640, 480), 640, 480, P::Full,
             GXRect()},
        Case{"DamageCoveringTheWindowAfterItShrank", true, onePresented, GXRect(0, 0, 200, 100), 200, 100, P::Full,
             GXRect()},
        Case{"DamageCoveringTheWindowAfterItChanged", true,
             [](GXPresentChoice& c) { c.presented(320, 240), c.windowChanged(); }, GXRect(0, 0, 320, 240), 320, 240,
             P::Full, GXRect()},
        Case{"DriverCannotCopyAPart", false, onePresented, GXRect(10, 20, 30, 40), 320, 240, P::Full, GXRect()},
        Case{"NothingPresentedYet", true, nullptr, GXRect(10, 20, 30, 40), 320, 240, P::Full, GXRect()},
        Case{"WindowResizedSinceTheLastFrame", true, onePresented, GXRect(10, 20, 30, 40), 640, 480, P::Full, GXRect()},
        Case{"WindowChangedSinceTheLastFrame", true,
             [](GXPresentChoice& c) { c.presented(320, 240), c.windowChanged(); }, GXRect(10, 20, 30, 40), 320, 240,
             P::Full, GXRect()},
        Case{"WholeFrameAfterTheWindowChanged", true,
             [](GXPresentChoice& c) { c.presented(320, 240), c.windowChanged(), c.presented(320, 240); },
             GXRect(10, 20, 30, 40), 320, 240, P::Partial, GXRect(10, 20, 30, 40)},
        Case{"OfferWithdrawn", true, [](GXPresentChoice& c) { c.presented(320, 240), c.setPartialOffered(false); },
             GXRect(10, 20, 30, 40), 320, 240, P::Full, GXRect()},
        Case{"EmptyWindow", true, [](GXPresentChoice& c) { c.presented(0, 0); }, GXRect(0, 0, 1, 1), 0, 0, P::Full,
             GXRect()}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

namespace {

// A row for the overload that takes several damaged parts. The parts may overlap, have fractions
// or lie outside the window; the expected boxes are whole pixels inside 1280x720.
struct PartsCase {
    const char* name;
    std::vector<GXRect> parts;
    std::vector<GXRect> expected; // the boxes copied, in any order
};

class PresentPartsTest : public ::testing::TestWithParam<PartsCase> {};

// Takes copies, so sorting leaves the caller's lists as they were. The order looks only at the
// lower corner, so an expected list should not hold two boxes that share one.
bool sameBoxes(std::vector<GXRect> a, std::vector<GXRect> b)
{
    const auto order = [](const GXRect& l, const GXRect& r) {
        return std::make_pair(l.getMinX(), l.getMinY()) < std::make_pair(r.getMinX(), r.getMinY());
    };
    std::sort(a.begin(), a.end(), order), std::sort(b.begin(), b.end(), order);
    return a == b;
}

// For failure messages only. Fractions are dropped, so a box wrongly left at 900.4 would print as
// 900.
std::string listed(const std::vector<GXRect>& boxes)
{
    std::string text;
    for (const GXRect& b : boxes)
        text += std::to_string(int(b.origin.x)) + "," + std::to_string(int(b.origin.y)) + " " +
                std::to_string(int(b.size.width)) + "x" + std::to_string(int(b.size.height)) + "; ";
    return text;
}

} // namespace

TEST_P(PresentPartsTest, CopiesBoxesApartUnlessTheirUnionCostsLittleMore)
{
    const PartsCase& c = GetParam();
    GXPresentChoice choice(true);
    // Without a present at the size asked for below, every row would be answered Full.
    choice.presented(1280, 720);
    // Starts with a leftover box to show that choose() replaces the list and doesn't append to it;
    // the row without parts would otherwise pass with a list never touched.
    std::vector<GXRect> boxes{GXRect(1, 2, 3, 4)};
    ASSERT_EQ(choice.choose(c.parts, 1280, 720, boxes), GXPresentChoice::Present::Partial);
    EXPECT_TRUE(sameBoxes(boxes, c.expected)) << "copied: " << listed(boxes) << " expected: " << listed(c.expected);
}

// Merging weighs the union's area against the sum of the parts. Two 50x50 boxes ten pixels apart
// cover 5000 and their union 5500, so they go as one. In MergedInTurn the outer boxes alone would
// cost 60000 against 20000, but the middle one joins the first (51000 against 52000), and that
// result joins the last (60000 against 61000).
INSTANTIATE_TEST_SUITE_P(
    Frames, PresentPartsTest,
    ::testing::Values(
        PartsCase{"NoPartsCopyNothing", {}, {}},
        // A dock, a banner and a map region far apart: three copies.
        PartsCase{"DistantBoxesApart",
                  {GXRect(0, 0, 1280, 90), GXRect(440, 660, 400, 60), GXRect(900.4f, 300, 80, 80)},
                  {GXRect(0, 0, 1280, 90), GXRect(440, 660, 400, 60), GXRect(900, 300, 81, 80)}},
        PartsCase{"OverlappingBoxesAsOne",
                  {GXRect(100, 100, 200, 200), GXRect(250, 150, 200, 200)},
                  {GXRect(100, 100, 350, 250)}},
        PartsCase{"TheSameBoxTwiceOnce", {GXRect(10, 10, 300, 40), GXRect(10, 10, 300, 40)}, {GXRect(10, 10, 300, 40)}},
        PartsCase{"CloseBoxesAsOne", {GXRect(100, 100, 50, 50), GXRect(160, 100, 50, 50)}, {GXRect(100, 100, 110, 50)}},
        // Two merged come close enough to a third.
        PartsCase{"MergedInTurn",
                  {GXRect(0, 0, 100, 100), GXRect(500, 0, 100, 100), GXRect(90, 0, 420, 100)},
                  {GXRect(0, 0, 600, 100)}},
        PartsCase{"CutToTheWindowAndEmptyOnesDropped",
                  {GXRect(-20, -20, 60, 60), GXRect(2000, 100, 10, 10), GXRect(), GXRect(1250, 700, 100, 100)},
                  {GXRect(0, 0, 40, 40), GXRect(1250, 700, 30, 20)}}),
    [](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

// The list overload keeps the single box's conditions for Full: no offer, no earlier present, or
// another window size.
TEST(PresentPartsTest, BoxesGoWholeWhereTheirUnionWould)
{
    const std::vector<GXRect> parts{GXRect(10, 10, 20, 20), GXRect(280, 200, 20, 20)};
    std::vector<GXRect> boxes;
    EXPECT_EQ(GXPresentChoice(false).choose(parts, 320, 240, boxes), GXPresentChoice::Present::Full);
    EXPECT_EQ(GXPresentChoice(true).choose(parts, 320, 240, boxes), GXPresentChoice::Present::Full)
        << "nothing presented yet";
    GXPresentChoice resized(true);
    resized.presented(320, 240);
    EXPECT_EQ(resized.choose(parts, 640, 480, boxes), GXPresentChoice::Present::Full);
    // The same list went through all three calls, so none of the Full answers may have added a box
    // to it.
    EXPECT_TRUE(boxes.empty());
}
