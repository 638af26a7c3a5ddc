#include "VRN/NotificationCenter.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using VRN::Notification;
using VRN::NotificationCenter;

// A private centre per test keeps tests independent of the process-wide one.
class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationCenter center;
    std::vector<std::string> calls;
    int observers[8] = {};
    int senderS = 0, senderT = 0;

    VRN::NotificationCallback record(const std::string& label)
    {
        return [this, label](void*, const Notification&) { calls.push_back(label); };
    }
};

TEST_F(NotificationCenterTest, PrioritiesOrderCallsWithinOneList)
{
    center.addObserver(&observers[0], "N", record("0a"), &senderS, 0);
    center.addObserver(&observers[1], "N", record("-100"), &senderS, -100);
    center.addObserver(&observers[2], "N", record("0b"), &senderS, 0);
    center.addObserver(&observers[3], "N", record("100"), &senderS, 100);
    center.addObserver(&observers[4], "N", record("50"), &senderS, 50);
    center.postNotification("N", &senderS);
    EXPECT_EQ(calls, (std::vector<std::string>{"-100", "0a", "0b", "50", "100"}));
}

TEST_F(NotificationCenterTest, SenderSpecificObserversComeFirst)
{
    center.addObserver(&observers[0], "N", record("any"), nullptr, -1000);
    center.addObserver(&observers[1], "N", record("S"), &senderS, 100);
    center.postNotification("N", &senderS);
    EXPECT_EQ(calls, (std::vector<std::string>{"S", "any"}));
    calls.clear();
    center.postNotification("N", nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"any"}));
    calls.clear();
    center.postNotification("N", &senderT);
    EXPECT_EQ(calls, (std::vector<std::string>{"any"}));
    calls.clear();
    center.postNotification("Other", &senderS);
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, CallbacksGetTheObserverAndTheNotification)
{
    struct Payload : Notification {
        Payload() : Notification("TokenRedeployed", nullptr) {}
        int value = 42;
    };
    void* seenObserver = nullptr;
    int seenValue = 0;
    center.addObserver(&observers[0], "TokenRedeployed", [&](void* observer, const Notification& n) {
        seenObserver = observer;
        if (auto* payload = dynamic_cast<const Payload*>(&n))
            seenValue = payload->value;
    });
    center.postNotification(Payload());
    EXPECT_EQ(seenObserver, &observers[0]);
    EXPECT_EQ(seenValue, 42);
}

TEST_F(NotificationCenterTest, MemberFunctionObservers)
{
    struct Screen {
        std::vector<std::string> seen;
        void onChange(const Notification& n) { seen.push_back(n.getName()); }
    } screen;
    center.addObserver(&screen, "PlayerStateChanged", &Screen::onChange);
    center.postNotification("PlayerStateChanged");
    center.removeObserver(&screen);
    center.postNotification("PlayerStateChanged");
    EXPECT_EQ(screen.seen, (std::vector<std::string>{"PlayerStateChanged"}));
}

TEST_F(NotificationCenterTest, SelfRemovalDuringDeliveryIsDeferredButSilent)
{
    center.addObserver(&observers[0], "N", [&](void*, const Notification&) {
        calls.push_back("self");
        center.removeObserver(&observers[0]);
    });
    center.addObserver(&observers[1], "N", record("after"));
    center.postNotification("N");
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "after", "after"}));
    EXPECT_FALSE(center.isObserving(&observers[0], "N"));
}

TEST_F(NotificationCenterTest, RemovingTheNextObserverPreventsItsCall)
{
    center.addObserver(&observers[0], "N", [&](void*, const Notification&) {
        calls.push_back("first");
        center.removeObserver(&observers[1], "N", nullptr);
    });
    center.addObserver(&observers[1], "N", record("second"));
    center.addObserver(&observers[2], "N", record("third"));
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(NotificationCenterTest, ObserversAddedDuringDeliveryFollowTheirPlace)
{
    bool added = false;
    center.addObserver(&observers[0], "N", [&](void*, const Notification&) {
        calls.push_back("adder");
        if (!added) {
            added = true;
            center.addObserver(&observers[1], "N", record("later"), nullptr, 0);
            center.addObserver(&observers[2], "N", record("earlier"), nullptr, -5);
        }
    });
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "later"}));
    calls.clear();
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"earlier", "adder", "later"}));
}

TEST_F(NotificationCenterTest, NestedPostsAndRemovalsWaitForTheOutermostDelivery)
{
    int depth = 0;
    center.addObserver(&observers[0], "N", [&](void*, const Notification&) {
        calls.push_back("outer" + std::to_string(depth));
        if (depth++ == 0) {
            center.postNotification("N"); // re-enters the same list
            center.removeObserver(&observers[1]);
        }
    });
    center.addObserver(&observers[1], "N", record("second"));
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer0", "outer1", "second"}));
    calls.clear();
    depth = 5;
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer5"}));
}

TEST_F(NotificationCenterTest, DuplicateRegistrationsAreBothCalled)
{
    center.addObserver(&observers[0], "N", record("x"), &senderS);
    EXPECT_TRUE(center.isObserving(&observers[0], "N", &senderS));
    EXPECT_FALSE(center.isObserving(&observers[0], "N", nullptr));
    EXPECT_FALSE(center.isObserving(&observers[0], "M", &senderS));
    center.addObserver(&observers[0], "N", record("x"), &senderS);
    center.postNotification("N", &senderS);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(NotificationCenterTest, RemovalMatchesNameAndSenderExactly)
{
    center.addObserver(&observers[0], "N", record("S"), &senderS);
    center.addObserver(&observers[0], "N", record("any"));
    center.removeObserver(&observers[0], "N", nullptr);
    EXPECT_TRUE(center.isObserving(&observers[0], "N", &senderS));
    EXPECT_FALSE(center.isObserving(&observers[0], "N", nullptr));
    center.postNotification("N", &senderS);
    EXPECT_EQ(calls, (std::vector<std::string>{"S"}));
    // Removing what does not exist does nothing.
    center.removeObserver(&observers[5]);
    center.removeObserver(&observers[0], "Unknown", nullptr);
    EXPECT_TRUE(center.isObserving(&observers[0], "N", &senderS));
}

TEST_F(NotificationCenterTest, LastRemovalDropsTheNameAndNewRegistrationRecreatesIt)
{
    center.addObserver(&observers[0], "N", record("first"));
    center.removeObserver(&observers[0]);
    center.postNotification("N");
    EXPECT_TRUE(calls.empty());
    center.addObserver(&observers[0], "N", record("again"));
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"again"}));
}

TEST_F(NotificationCenterTest, ThrowingCallbackDoesNotLeaveTheDeliveryOpen)
{
    bool throwNow = true;
    center.addObserver(&observers[0], "N", [&](void*, const Notification&) {
        calls.push_back("thrower");
        if (throwNow) {
            center.removeObserver(&observers[1]); // deferred while delivering
            throw std::runtime_error("boom");
        }
    });
    center.addObserver(&observers[1], "N", record("removed"));
    center.addObserver(&observers[2], "N", record("kept"));
    EXPECT_THROW(center.postNotification("N"), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"thrower"}));
    calls.clear();
    throwNow = false;
    // Removals now happen at once again: the list is not stuck "in delivery".
    center.removeObserver(&observers[2]);
    center.addObserver(&observers[3], "N", [&](void*, const Notification&) {
        calls.push_back("self");
        center.removeObserver(&observers[3]);
    });
    center.postNotification("N");
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"thrower", "self", "thrower"}));
}

TEST_F(NotificationCenterTest, RemoveAllObserversDuringDeliveryIsSafe)
{
    center.addObserver(&observers[0], "N", [&](void*, const Notification&) {
        calls.push_back("clearer");
        center.removeAllObservers();
        calls.push_back("still alive");
    });
    center.addObserver(&observers[1], "N", record("never"));
    center.postNotification("N");
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"clearer", "still alive"}));
}

TEST(NotificationCenter, ProcessWideInstanceAndHeapNotifications)
{
    NotificationCenter& center = NotificationCenter::getInstance();
    EXPECT_EQ(&center, &NotificationCenter::getInstance());
    int observer = 0;
    int received = 0;
    center.addObserver(&observer, "ApplicationDidGainInternetConnection",
                       [&](void*, const Notification&) { ++received; });
    std::unique_ptr<Notification> queued = Notification::create("ApplicationDidGainInternetConnection", &observer);
    center.postNotification(*queued);
    center.removeObserver(&observer);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(queued->getSender(), &observer);
}

} // namespace
