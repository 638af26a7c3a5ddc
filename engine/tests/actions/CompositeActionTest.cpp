#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gx;

namespace {
std::vector<std::string>* g_trace = nullptr;

// Records every update with its local time.
struct CompositeProbe : GXActionInterval {
    explicit CompositeProbe(std::string n = "p") : name(std::move(n)) {}
    std::string name;
    std::vector<float> ts;
    static CompositeProbe* make(const std::string& name, float d) {
        auto* p = new CompositeProbe(name);
        p->initWithDuration(d);
        p->autorelease();
        return p;
    }
    void update(float t) override {
        ts.push_back(t);
        if (g_trace) g_trace->push_back(name + ":" + std::to_string(t).substr(0, 5));
    }
    void startWithTarget(GXNode* n) override {
        GXActionInterval::startWithTarget(n);
        if (g_trace) g_trace->push_back(name + ":start");
    }
    void stop() override {
        if (g_trace) g_trace->push_back(name + ":stop");
        GXActionInterval::stop();
    }
    GXFiniteTimeAction* reverse() override { return make(name + "'", m_fDuration); }
};

struct Caller : GXObject {
    int calls = 0;
    GXObject* got = nullptr;
    void onObject(GXObject* o) {
        ++calls;
        got = o;
    }
};

class CompositeActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace = &trace;
        GXNode::setDefaultActionManager(&manager);
        node = GXNode::create();
        node->onEnter();
    }
    void TearDown() override {
        g_trace = nullptr;
        manager.removeAllActions();
        GXNode::setDefaultActionManager(nullptr);
        GXPoolManager::purgePoolManager();
    }
    std::vector<std::string> trace;
    GXActionManager manager;
    GXNode* node = nullptr;
};
} // namespace

TEST_F(CompositeActionTest, SequenceSplitsTimeAndCompletesSkippedActions) {
    CompositeProbe* a = CompositeProbe::make("a", 1);
    CompositeProbe* b = CompositeProbe::make("b", 3);
    GXSequence* seq = GXSequence::createWithTwoActions(a, b);
    EXPECT_FLOAT_EQ(seq->getDuration(), 4);
    seq->startWithTarget(node);
    trace.clear();
    seq->update(0.5f);
    EXPECT_EQ(trace, std::vector<std::string>({"a:start", "a:1.000", "a:stop", "b:start", "b:0.333"}));

    GXSequence* single = GXSequence::create(CompositeProbe::make("s", 2), nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 2);
    EXPECT_EQ(GXSequence::create(static_cast<GXFiniteTimeAction*>(nullptr)), nullptr);
}

TEST_F(CompositeActionTest, SpawnPadsTheShorterAction) {
    CompositeProbe* a = CompositeProbe::make("a", 1);
    CompositeProbe* b = CompositeProbe::make("b", 2);
    GXSpawn* spawn = GXSpawn::createWithTwoActions(a, b);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2);
    spawn->startWithTarget(node);
    spawn->update(0.25f);  // a gets half of its second, b a quarter of its two
    EXPECT_FLOAT_EQ(a->ts.back(), 0.5f);
    EXPECT_FLOAT_EQ(b->ts.back(), 0.25f);
    spawn->update(0.75f);
    EXPECT_FLOAT_EQ(a->ts.back(), 1.0f);  // finished; the delay covers the rest
}

TEST_F(CompositeActionTest, RepeatRestartsTheInnerAction) {
    CompositeProbe* p = CompositeProbe::make("p", 0.5f);
    GXRepeat* r = GXRepeat::create(p, 3);
    EXPECT_FLOAT_EQ(r->getDuration(), 1.5f);
    r->startWithTarget(node);
    trace.clear();
    r->update(0.5f);
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(trace[0], "p:1.000");
    EXPECT_EQ(trace[1], "p:stop");
    EXPECT_EQ(trace[2], "p:start");
    EXPECT_NEAR(p->ts.back(), 0.5f - 1.0f / 3.0f, 1e-5);
    r->update(0.6f);
    EXPECT_NEAR(p->ts.back(), 0.8f, 1e-5);
    r->update(1.0f);
    EXPECT_TRUE(r->isDone());
}

TEST_F(CompositeActionTest, RepeatOfInstantRunsOnceLess) {
    int calls = 0;
    node->runAction(GXRepeat::create(GXCallLambda::create([&] { ++calls; }), 3));
    for (int i = 0; i < 10; ++i) manager.update(0.1f);
    EXPECT_EQ(calls, 2);
}

TEST_F(CompositeActionTest, DelaySpeedAndForever) {
    GXDelayTime* zero = GXDelayTime::create(0);
    EXPECT_FLOAT_EQ(zero->getDuration(), 1.1920929e-7f);
    node->runAction(zero);
    manager.update(0.1f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    manager.update(0.1f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    GXDelayTime* random = GXDelayTime::create(1.0f, 2.0f);
    EXPECT_GE(random->getDuration(), 1.0f);
    EXPECT_LT(random->getDuration(), 2.0f);

    CompositeProbe* p = CompositeProbe::make("p", 1);
    node->runAction(GXSpeed::create(p, 2));
    for (int i = 0; i < 6; ++i) manager.update(0.1f);  // first tick + 0.5 s
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(p->ts.back(), 1.0f);

    CompositeProbe* q = CompositeProbe::make("q", 0.5f);
    auto* forever = GXRepeatForever::create(q);
    node->runAction(forever);
    for (int i = 0; i < 30; ++i) manager.update(0.1f);
    EXPECT_FALSE(forever->isDone());
    EXPECT_GT(std::count(q->ts.begin(), q->ts.end(), 1.0f), 3);
}

TEST_F(CompositeActionTest, InstantsAndCallbacks) {
    std::vector<std::string> order;
    struct Mover : GXActionInterval {
        std::vector<std::string>* out;
        void update(float t) override {
            if (t == 1.0f) out->push_back("move done");
        }
    };
    auto* move = new Mover();
    move->initWithDuration(1);
    move->out = &order;
    move->autorelease();
    node->runAction(GXSequence::create(move, GXCallLambda::create([&] { order.push_back("lambda"); }), nullptr));
    for (int i = 0; i < 15; ++i) manager.update(0.1f);
    EXPECT_EQ(order, std::vector<std::string>({"move done", "lambda"}));

    node->runAction(GXSequence::create(GXToggleVisibility::create(), GXToggleVisibility::create(), nullptr));
    for (int i = 0; i < 3; ++i) manager.update(0.1f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_NE(dynamic_cast<GXHide*>(GXShow::create()->reverse()), nullptr);
    node->runAction(GXPlace::create(GXPoint(3, 4)));
    manager.update(0.1f);
    EXPECT_EQ(node->getPosition(), GXPoint(3, 4));

    auto* caller = new Caller();
    auto* payload = new GXNode();
    GXCallFuncO* callO = GXCallFuncO::create(caller, gxcallfuncO_selector(Caller::onObject), payload);
    unsigned int before = payload->retainCount();
    auto* copy = static_cast<GXCallFuncO*>(callO->copy());
    EXPECT_EQ(payload->retainCount(), before + 1);
    copy->release();
    EXPECT_EQ(payload->retainCount(), before);
    node->runAction(callO);
    manager.update(0.1f);
    EXPECT_EQ(caller->calls, 1);
    EXPECT_EQ(caller->got, payload);

    auto* n1 = GXCallFuncN::create(caller, nullptr);
    auto* nd = GXCallFuncND::create(caller, nullptr, nullptr);
    EXPECT_EQ(n1->getClassTypeInfo(), n1->getClassTypeInfo());
    EXPECT_NE(n1->getClassTypeInfo(), nd->getClassTypeInfo());
    payload->release();
    caller->release();
}

TEST_F(CompositeActionTest, TargetedActionRunsOnTheForcedNode) {
    GXNode* other = GXNode::create();
    CompositeProbe* p = CompositeProbe::make("p", 1);
    GXTargetedAction* t = GXTargetedAction::create(other, p);
    t->startWithTarget(node);
    EXPECT_EQ(p->getTarget(), other);
    t->stop();
    EXPECT_EQ(t->getTarget(), node);  // its own target stays
}
