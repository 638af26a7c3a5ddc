/*
 * Checks easing and property actions against reference curves computed separately in double
 * precision. A table pairs an action with the node value it drives and the value expected at
 * progress t, and the first test steps each row through an action manager in fixed frames. The
 * second test skips nodes and feeds times straight into the eases, with a probe as the inner
 * action to catch the result. The last one covers reversing, copying, descriptions and null inner
 * actions. The fixture's own manager and an autorelease pool stand behind all of them.
 */
#include "gx/GXAction.h"
#include "gx/GXActionEase.h"
#include "gx/GXNode.h"
#include "gx/GXPropertyActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace gx;

namespace {

const double kPi = 3.14159265358979323846;

// Reference curves, written from the formulas in double precision.
double bounce(double t) {
    // Four parabolas that meet at 1. At t = 1 / 2.75 the first gives 7.5625 / 7.5625 = 1, and the
    // second gives 0.25 + 0.75 = 1 at the same point.
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) { t -= 1.5 / 2.75; return 7.5625 * t * t + 0.75; }
    if (t < 2.5 / 2.75) { t -= 2.25 / 2.75; return 7.5625 * t * t + 0.9375; }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}
double elasticIn(double t, double p) {
    // The ends are returned as they are because the formula misses them: at t = 0 with p = 0.3 it
    // gives about -0.0005.
    if (t == 0 || t == 1) return t;
    double u = t - 1;
    return -(std::pow(2, 10 * u) * std::sin((u - p / 4) * 2 * kPi / p));
}
double elasticOut(double t, double p) {
    // The sine is zero at t = p / 4, where the curve first reaches 1 before it overshoots.
    if (t == 0 || t == 1) return t;
    return std::pow(2, -10 * t) * std::sin((t - p / 4) * 2 * kPi / p) + 1;
}
double elasticInOut(double t, double p) {
    if (t == 0 || t == 1) return t;
    // u runs from -1 to 1. At t = 0.5 it is 0 and the sine is -1, so both branches give 0.5 and
    // the halves join.
    double u = 2 * t - 1, a = (u - p / 4) * 2 * kPi / p;
    return u < 0 ? -0.5 * std::pow(2, 10 * u) * std::sin(a) : std::pow(2, -10 * u) * std::sin(a) * 0.5 + 1;
}
double inOutPow(double t, double r) {
    // The second half mirrors the first: with r = 3, t = 0.25 gives 0.0625 and t = 0.75 gives
    // 0.9375.
    double u = 2 * t;
    return u < 1 ? 0.5 * std::pow(u, r) : 1 - 0.5 * std::pow(2 - u, r);
}
double backInOut(double t) {
    const double s = 1.70158 * 1.525;
    double u = 2 * t;
    // Dips below zero early on: at t = 0.25, u is 0.5 and the result is about -0.1.
    if (u < 1) return u * u * ((s + 1) * u - s) / 2;
    u -= 2;
    return u * u * ((s + 1) * u + s) / 2 + 1;
}

// One row of the table. make is a factory, so the action is created when its row runs, inside the
// fixture's pool, and not while the table is built.
struct Case {
    std::string name;
    std::function<GXAction*()> make;            // a 1 s action
    std::function<double(GXNode*)> read;        // the node value it drives
    std::function<double(double)> expected;     // that value at progress t
};

double posX(GXNode* n) { return n->getPosition().x; }
GXMoveBy* move100() { return GXMoveBy::create(1.0f, GXPoint(100, 0)); }
// Turns a 0 to 1 curve into the x position of move100. The curve is captured by value because the
// returned function outlives this call.
std::function<double(double)> scaled(std::function<double(double)> curve) {
    return [curve](double t) { return 100 * curve(t); };
}

std::vector<Case> cases() {
    return {
        {"MoveTo", [] { return GXMoveTo::create(1.0f, GXPoint(100, 0)); }, posX, [](double t) { return 100 * t; }},
        {"EaseIn2", [] { return GXEaseIn::create(move100(), 2); }, posX, scaled([](double t) { return t * t; })},
        {"EaseOut2", [] { return GXEaseOut::create(move100(), 2); }, posX, scaled([](double t) { return std::sqrt(t); })},
        {"EaseInOut3", [] { return GXEaseInOut::create(move100(), 3); }, posX, scaled([](double t) { return inOutPow(t, 3); })},
        {"ExponentialIn", [] { return GXEaseExponentialIn::create(move100()); }, posX,
         scaled([](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)) - 0.001; })},
        {"ExponentialOut", [] { return GXEaseExponentialOut::create(move100()); }, posX,
         scaled([](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); })},
        {"ExponentialInOut", [] { return GXEaseExponentialInOut::create(move100()); }, posX, scaled([](double t) {
             // Neither end is a special case here, so the curve starts at 2^-11 and stops as far
             // short of 1.
             double u = 2 * t;
             return u < 1 ? 0.5 * std::pow(2, 10 * (u - 1)) : 0.5 * (2 - std::pow(2, -10 * (u - 1)));
         })},
        {"SineIn", [] { return GXEaseSineIn::create(move100()); }, posX, scaled([](double t) { return 1 - std::cos(t * kPi / 2); })},
        {"SineOut", [] { return GXEaseSineOut::create(move100()); }, posX, scaled([](double t) { return std::sin(t * kPi / 2); })},
        {"SineInOut", [] { return GXEaseSineInOut::create(move100()); }, posX, scaled([](double t) { return -0.5 * (std::cos(kPi * t) - 1); })},
        {"ElasticIn", [] { return GXEaseElasticIn::create(move100()); }, posX, scaled([](double t) { return elasticIn(t, 0.3); })},
        {"ElasticOut", [] { return GXEaseElasticOut::create(move100(), 0.4f); }, posX, scaled([](double t) { return elasticOut(t, 0.4); })},
        {"ElasticInOut", [] { return GXEaseElasticInOut::create(move100(), 0.0f); }, posX,
         scaled([](double t) { return elasticInOut(t, 0.45); })},
        {"BounceIn", [] { return GXEaseBounceIn::create(move100()); }, posX, scaled([](double t) { return 1 - bounce(1 - t); })},
        {"BounceOut", [] { return GXEaseBounceOut::create(move100()); }, posX, scaled(bounce)},
        {"BounceInOut", [] { return GXEaseBounceInOut::create(move100()); }, posX, scaled([](double t) {
             // Two half-height bounces, the first reversed. At t = 0.25, bounce(0.5) is 0.765625,
             // which gives 0.1171875.
             return t < 0.5 ? (1 - bounce(1 - 2 * t)) * 0.5 : bounce(2 * t - 1) * 0.5 + 0.5;
         })},
        {"BackIn", [] { return GXEaseBackIn::create(move100()); }, posX, scaled([](double t) { return t * t * (2.70158 * t - 1.70158); })},
        {"BackOut", [] { return GXEaseBackOut::create(move100()); }, posX, scaled([](double t) {
             // u runs from -1 to 0, so t = 0 gives -1 + 1 = 0 and t = 1 gives 1.
             double u = t - 1;
             return u * u * (2.70158 * u + 1.70158) + 1;
         })},
        {"BackInOut", [] { return GXEaseBackInOut::create(move100()); }, posX, scaled(backInOut)},
        {"ScaleTo", [] { return GXEaseSineOut::create(GXScaleTo::create(1.0f, 3.0f)); },
         [](GXNode* n) { return n->getScaleY(); }, [](double t) { return 1 + 2 * std::sin(t * kPi / 2); }},
        {"RotateBy", [] { return GXEaseIn::create(GXRotateBy::create(1.0f, 90), 2); },
         [](GXNode* n) { return n->getRotationX(); }, [](double t) { return 90 * t * t; }},
        {"SkewTo", [] { return GXSkewTo::create(1.0f, 30, 0); }, [](GXNode* n) { return n->getSkewX(); },
         [](double t) { return 30 * t; }},
        {"JumpBy", [] { return GXJumpBy::create(1.0f, GXPoint(0, 0), 40, 2); }, [](GXNode* n) { return n->getPosition().y; },
         [](double t) {
             // f is the progress within the current one of two jumps. At t = 0.25 it is 0.5 and
             // the height is the full 40; at t = 1 it wraps to 0 and the node is back down.
             double f = std::fmod(2 * t, 1.0);
             return 40 * 4 * f * (1 - f);
         }},
        {"BezierBy", [] {
             // The curve's y starts and ends at 0, and the two inner points pull it to 75 at t =
             // 0.5.
             _gxBezierConfig c{GXPoint(100, 0), GXPoint(0, 100), GXPoint(100, 100)};
             return GXBezierBy::create(1.0f, c);
         }, [](GXNode* n) { return n->getPosition().y; },
         [](double t) { return 3 * t * (1 - t) * (1 - t) * 100 + 3 * t * t * (1 - t) * 100; }},
    };
}

class ActionEaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        GXPoolManager::sharedPoolManager()->push();
        // Nodes take the fixture's manager as their default, so nothing carries over between
        // tests.
        GXNode::setDefaultActionManager(&manager);
    }
    void TearDown() override {
        manager.removeAllActions();
        // The manager is a member and dies with the fixture, so the default must stop pointing to
        // it.
        GXNode::setDefaultActionManager(nullptr);
        GXPoolManager::purgePoolManager();
    }
    GXActionManager manager;
};

} // namespace

// Frame 1 is the first tick (t = 0); every later frame of 0.125 s adds 1/8.
TEST_F(ActionEaseTest, FixedStepsFollowTheCurvesAtStartMiddleEndAndPastTheEnd) {
    // One eighth is exact in binary, so the summed frames reach 1 without rounding error.
    const float dt = 0.125f;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        GXNode* node = GXNode::create();
        // The node never enters a scene; passing false lets the action run all the same.
        manager.addAction(c.make(), node, false);
        std::vector<double> seen;
        for (int frame = 1; frame <= 12; ++frame) {
            manager.update(dt);
            // Frame 9 is the first at t = 1; frames 10 to 12 stay clamped there.
            double t = std::min(1.0, (frame - 1) * 0.125);
            double want = c.expected(t);
            double got = c.read(node);
            // The tolerance is absolute up to a value of 1 and relative above it: 0.001 near zero,
            // 0.1 at 100.
            EXPECT_NEAR(got, want, 1e-3 * std::max(1.0, std::fabs(want))) << "frame " << frame << " t " << t;
            if (frame == 1 || frame == 5 || frame == 9 || frame == 12) seen.push_back(got);
        }
        // done at t = 1 and removed: later frames change nothing
        EXPECT_EQ(manager.numberOfRunningActionsInTarget(node), 0u);
        // Compares frame 9 with frame 12 exactly, since a finished action may not move the node at
        // all.
        EXPECT_EQ(seen[2], seen[3]);
    }
}

TEST_F(ActionEaseTest, CurveEndpointsAndSpecialValues) {
    // Stores the time the ease passes on, so a curve can be read without a node or a manager.
    struct Probe : GXActionInterval {
        float last = -1;
        void update(float t) override { last = t; }
    };
    auto run = [](GXActionEase* ease, Probe* p, float t) {
        ease->update(t);
        return p->last;
    };
    auto* p = new Probe();
    p->initWithDuration(1);
    p->autorelease();
    GXActionEase* expIn = GXEaseExponentialIn::create(p);
    EXPECT_EQ(run(expIn, p, 0), 0.f);
    // The curve subtracts 0.001, so it ends at 1 - 0.001 and does not reach 1.
    EXPECT_NEAR(run(expIn, p, 1), 0.999f, 1e-6);
    GXActionEase* expOut = GXEaseExponentialOut::create(p);
    EXPECT_EQ(run(expOut, p, 1), 1.f);
    // Just before the end the value is still about 0.999; the exact 1 above comes from a special
    // case at t = 1.
    EXPECT_NEAR(run(expOut, p, 0.9999f), 1 - std::pow(2, -9.999), 1e-5);
    GXActionEase* expInOut = GXEaseExponentialInOut::create(p);
    EXPECT_NEAR(run(expInOut, p, 0), std::pow(2, -11), 1e-7);
    EXPECT_NEAR(run(expInOut, p, 1), 1 - std::pow(2, -11), 1e-6);
    GXActionEase* inOut = GXEaseInOut::create(p, 2);
    EXPECT_FLOAT_EQ(run(inOut, p, 0.5f), 0.5f);
    // With rate 2 the first half is 0.5 * (2 * 0.25)^2 = 0.125, and the check at 0.75 is its
    // mirror, 1 - 0.125.
    EXPECT_FLOAT_EQ(run(inOut, p, 0.25f), 0.125f);
    EXPECT_FLOAT_EQ(run(inOut, p, 0.75f), 0.875f);
    GXActionEase* bounceOut = GXEaseBounceOut::create(p);
    EXPECT_EQ(run(bounceOut, p, 1), 1.f);
    GXActionEase* backIn = GXEaseBackIn::create(p);
    // 0.42 lies near the bottom of the dip, where the curve is about -0.1.
    EXPECT_LT(run(backIn, p, 0.42f), -0.09f);
    GXActionEase* elasticOut = GXEaseElasticOut::create(p);
    EXPECT_EQ(run(elasticOut, p, 0), 0.f);
    EXPECT_EQ(run(elasticOut, p, 1), 1.f);
    EXPECT_GT(run(elasticOut, p, 0.2f), 1.f);
    auto* elasticInOut = GXEaseElasticInOut::create(p, 0);
    // A period of 0 is kept until the first update replaces it, which is why the ElasticInOut row
    // passes 0 and expects the curve for 0.45. The value compared afterwards is one float step
    // above 0.45f.
    EXPECT_EQ(elasticInOut->getPeriod(), 0.f);
    run(elasticInOut, p, 0.5f);
    EXPECT_EQ(elasticInOut->getPeriod(), 0.45000002f);
}

TEST_F(ActionEaseTest, ReverseCopyAndDescription) {
    auto* easeIn = GXEaseIn::create(GXMoveBy::create(2.0f, GXPoint(10, 0)), 3);
    // Reversing inverts the rate, 3 to 1/3, and reverses the inner move, so the node ends at -10
    // after the same 2 seconds.
    auto* rev = dynamic_cast<GXEaseIn*>(easeIn->reverse());
    ASSERT_NE(rev, nullptr);
    EXPECT_FLOAT_EQ(rev->getRate(), 1.0f / 3);
    EXPECT_FLOAT_EQ(rev->getDuration(), 2.0f);
    GXNode* node = GXNode::create();
    manager.addAction(rev, node, false);
    // The first tick counts as time zero whatever its delta, so the full 2 seconds have to come in
    // a second update.
    manager.update(0);
    manager.update(2.0f);
    EXPECT_FLOAT_EQ(node->getPosition().x, -10.f);

    // These curves reverse by changing type: In becomes Out and the other way round.
    EXPECT_NE(dynamic_cast<GXEaseExponentialOut*>(GXEaseExponentialIn::create(move100())->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<GXEaseBounceIn*>(GXEaseBounceOut::create(move100())->reverse()), nullptr);
    // an inner action without a reverse gives no reverse
    EXPECT_EQ(GXEaseSineIn::create(GXRotateTo::create(1, 90))->reverse(), nullptr);

    EXPECT_EQ(GXEaseInOut::create(GXMoveTo::create(1, GXPoint(1, 1)), 2)->description(), "GXActionEase on GXMoveTo");
    // an ease needs an inner action
    EXPECT_EQ(GXEaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(GXEaseBounceOut::create(nullptr), nullptr);
    EXPECT_EQ(GXEaseElasticInOut::create(nullptr), nullptr);

    auto* elastic = GXEaseElasticOut::create(move100(), 0.4f);
    // copy() hands over a reference that the caller owns, hence the release at the end. The inner
    // action is copied too, not shared.
    auto* copy = static_cast<GXEaseElasticOut*>(elastic->copy());
    EXPECT_FLOAT_EQ(copy->getPeriod(), 0.4f);
    EXPECT_NE(copy->getInnerAction(), elastic->getInnerAction());
    EXPECT_NE(dynamic_cast<GXMoveBy*>(copy->getInnerAction()), nullptr);
    copy->release();
}
