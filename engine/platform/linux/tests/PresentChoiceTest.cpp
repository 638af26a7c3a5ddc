// When a frame reaches the window as its damaged box alone, and when whole.
#include "gxplatform/GXPresentChoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace gx;

namespace {

struct Case {
    const char* name;
    bool offered;
    // What happened before the frame: none, one whole 320x240 frame, or that and more.
    std::function<void(GXPresentChoice&)> before;
    std::optional<GXRect> damage;
    int width, height;
    GXPresentChoice::Present expected;
    GXRect box; // of a partial present
};

void onePresented(GXPresentChoice& choice) { choice.presented(320, 240); }

class PresentChoiceTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PresentChoiceTest, ChoosesPartOnlyWhenTheWindowStillShowsTheLastFrame)
{
    const Case& c = GetParam();
    GXPresentChoice choice(c.offered);
    if (c.before)
        c.before(choice);
    GXRect box(-1, -1, -1, -1);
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
