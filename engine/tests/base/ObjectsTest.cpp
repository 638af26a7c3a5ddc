/*
 * Exercises reference counting, autorelease pools and the array, dictionary and set containers
 * built on them. Objects start with one reference owned by their creator, the create functions
 * hand theirs to the current pool, and containers add their own, so the tests follow retain counts
 * and destructions through each hand-over. The pool manager is shared by the whole process, and
 * the fixture purges it after each test. One test runs outside that fixture and makes objects on
 * several threads to check their ids.
 */
#include "TestSupport.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXSet.h"
#include "gx/GXString.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace gx;

namespace {
// Counts destructions so tests can see exactly when an object dies.
struct Tracked : GXObject {
    explicit Tracked(int* deaths) : m_deaths(deaths) {}
    ~Tracked() override { ++*m_deaths; }
    // Not owned. The counter must outlive the object, because the destructor writes through it.
    int* m_deaths;
};

struct Node : GXObject, GXEnableSentinel<Node> {};

class PoolTest : public ::testing::Test {
protected:
    // Runs after the test body has returned and its locals are gone, so a Tracked object must die
    // earlier: tests that autorelease one pop its pool themselves.
    void TearDown() override { GXPoolManager::purgePoolManager(); }
};
} // namespace

TEST_F(PoolTest, AutoreleasedObjectDiesAtPopUnlessRetained)
{
    int deaths = 0;
    GXPoolManager::sharedPoolManager()->push();
    auto* loose = new Tracked(&deaths);
    loose->autorelease();
    auto* kept = new Tracked(&deaths);
    kept->autorelease();
    kept->retain();
    EXPECT_EQ(kept->autoreleaseCount(), 1u);
    // The pop takes one reference from each object: loose goes from 1 to 0 and dies, kept goes
    // from 2 to 1 and no longer counts as autoreleased.
    GXPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->retainCount(), 1u);
    EXPECT_EQ(kept->autoreleaseCount(), 0u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST_F(PoolTest, AutoreleaseTwiceReleasesTwice)
{
    int deaths = 0;
    auto* o = new Tracked(&deaths);
    o->retain();
    o->autorelease();
    o->autorelease();
    EXPECT_EQ(o->autoreleaseCount(), 2u);
    // The pool keeps one entry per autorelease call, not per object, so the two references are
    // both given up by a single pop.
    EXPECT_EQ(GXPoolManager::sharedPoolManager()->currentPool()->getManagedObjects()->count(), 2u);
    GXPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(deaths, 1);
}

TEST_F(PoolTest, PopKeepsBottomPoolAndDropsUpperOnes)
{
    GXPoolManager* pm = GXPoolManager::sharedPoolManager();
    pm->push();
    GXAutoreleasePool* bottom = pm->currentPool();
    pm->push();
    GXAutoreleasePool* middle = pm->currentPool();
    pm->push();
    EXPECT_EQ(pm->poolCount(), 3u);
    pm->pop();
    EXPECT_EQ(pm->poolCount(), 2u);
    EXPECT_EQ(pm->currentPool(), middle);
    pm->pop();
    // The third pop finds only the bottom pool, which stays in place as the same object: the count
    // goes 3, 2, 1, 1.
    pm->pop();
    EXPECT_EQ(pm->poolCount(), 1u);
    EXPECT_EQ(pm->currentPool(), bottom);
}

TEST_F(PoolTest, AutoreleaseWithoutPushCreatesFirstPool)
{
    // Removes any manager left by earlier tests, so that the create call below has to make both
    // the manager and its first pool.
    GXPoolManager::purgePoolManager();
    EXPECT_FALSE(GXPoolManager::exists());
    GXString::create("x");
    ASSERT_TRUE(GXPoolManager::exists());
    EXPECT_EQ(GXPoolManager::sharedPoolManager()->poolCount(), 1u);
}

TEST_F(PoolTest, DeletingAutoreleasedObjectLeavesNoDanglingEntry)
{
    int deaths = 0;
    auto* o = new Tracked(&deaths);
    o->autorelease();
    o->retain();
    o->autorelease();
    // Deleting directly bypasses the count while the pool still has two entries for the object.
    // The destructor has to take both out, or the pop below would release freed memory.
    delete o;
    EXPECT_EQ(GXPoolManager::sharedPoolManager()->currentPool()->getManagedObjects()->count(), 0u);
    GXPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(deaths, 1);
}

TEST_F(PoolTest, SentinelReadsNullAfterDestruction)
{
    auto* node = new Node();
    // Shares ownership of the sentinel, not of the node: the sentinel outlives the node, whose
    // destruction clears the pointer in it.
    Node::WeakSentinel weak = node->sharedSentinel();
    EXPECT_EQ(weak->object, node);
    node->release();
    ASSERT_TRUE(weak);
    EXPECT_EQ(weak->object, nullptr);
}

// Pictures are decoded into objects on worker threads while the main thread
// makes its own: every object still gets an id of its own.
TEST(ObjectIdTest, ObjectsMadeOnSeveralThreadsAtOnceHaveDistinctIds)
{
    constexpr int kThreads = 4;
    constexpr int kObjects = 50000;
    // Sized before the threads start, so each thread appends to its own inner vector and no lock
    // is needed.
    std::vector<std::vector<std::uint32_t>> ids(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            // Spins until the four threads have all started, so that they take ids at the same
            // time.
            while (ready.load() < kThreads) {}
            for (int i = 0; i < kObjects; ++i) {
                // Destroyed at the end of each pass, so ids must not be reused after an object
                // dies either: 4 times 50000 objects need 200000 different ids.
                GXObject object;
                ids[t].push_back(object.getObjectId());
            }
        });
    for (auto& thread : threads)
        thread.join();
    std::set<std::uint32_t> distinct;
    for (const auto& list : ids)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads) * kObjects);
}

TEST_F(PoolTest, ObjectPtrCountsReferences)
{
    auto* s = new GXString("a");
    {
        GXObjectPtr<GXString> p(s);
        EXPECT_EQ(s->retainCount(), 2u);
        p = s; // same pointer: no change
        EXPECT_EQ(s->retainCount(), 2u);
        GXObjectPtr<GXString> q = p;
        EXPECT_EQ(s->retainCount(), 3u);
        q = nullptr;
        EXPECT_EQ(s->retainCount(), 2u);
    }
    EXPECT_EQ(s->retainCount(), 1u);
    // Takes over the creator's reference without retaining, so the count stays 1 and the pointer's
    // destructor gives up the last reference.
    auto adopted = GXObjectPtr<GXString>::adopt(s);
    EXPECT_EQ(s->retainCount(), 1u);
}

TEST_F(PoolTest, ArrayCreationAndGrowth)
{
    // A list that starts with its null terminator yields no array at all, whereas create() without
    // arguments gives an empty one.
    EXPECT_EQ(GXArray::create(static_cast<GXObject*>(nullptr)), nullptr);
    auto* a = GXString::create("a");
    auto* b = GXString::create("b");
    auto* c = GXString::create("c");
    GXArray* arr = GXArray::create(a, b, c, nullptr);
    ASSERT_EQ(arr->count(), 3u);
    EXPECT_EQ(arr->objectAtIndex(0), a);
    EXPECT_EQ(arr->objectAtIndex(2), c);

    GXArray* grown = GXArray::createWithCapacity(0);
    EXPECT_EQ(grown->capacity(), 1u);
    grown->addObject(a);
    grown->addObject(b);
    grown->addObject(c);
    // The requested 0 was raised to 1, and doubling it twice to fit three objects gives 4.
    EXPECT_EQ(grown->capacity(), 4u);
    EXPECT_EQ(grown->indexOfObject(GXString::create("zz")), GX_INVALID_INDEX);
}

TEST_F(PoolTest, ArrayReplaceReverseAndCompare)
{
    int deaths = 0;
    // The arrays go with this pool, while the count they write to lives.
    GXPoolManager::sharedPoolManager()->push();
    auto* A = new Tracked(&deaths);
    auto* B = new Tracked(&deaths);
    auto* C = new Tracked(&deaths);
    auto* X = new Tracked(&deaths);
    GXArray* arr = GXArray::create(A, B, C, nullptr);
    // Leaves the array with the only reference to B, so replacing slot 1 destroys it.
    B->release();
    arr->replaceObjectAtIndex(1, X, false);
    EXPECT_EQ(deaths, 1); // B released although the flag was false
    EXPECT_EQ(arr->objectAtIndex(1), X);

    GXArray* five = GXArray::create();
    std::vector<GXString*> items;
    for (const char* t : {"A", "B", "C", "D", "E"}) {
        items.push_back(GXString::create(t));
        five->addObject(items.back());
    }
    five->reverseObjects();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five->objectAtIndex(i), items[4 - i]);

    GXArray* one = GXArray::createWithObject(A);
    GXArray* two = GXArray::create(A, C, nullptr);
    // The comparison walks the receiver's elements: one holds just A, which matches the first
    // element of two, but two also needs a C that one lacks.
    EXPECT_TRUE(one->isEqualToArray(two));
    EXPECT_FALSE(two->isEqualToArray(one)); // shorter other array: no read past its end
    A->release();
    C->release();
    X->release();
    GXPoolManager::sharedPoolManager()->pop();
}

TEST_F(PoolTest, ValueArrayGrowsAndRemovesFirstOccurrence)
{
    gxValueArray* v = gxValueArrayNew(0);
    EXPECT_EQ(v->max, 1u);
    int x = 0, y = 0;
    // The array grows as soon as it is full, not at the next append, so one value in a capacity of
    // 1 already makes it 2.
    gxValueArrayAppendValue(v, &x);
    EXPECT_EQ(v->max, 2u);
    gxValueArrayAppendValue(v, &y);
    gxValueArrayAppendValue(v, &x);
    gxValueArrayRemoveValue(v, &x);
    ASSERT_EQ(v->num, 2u);
    // Of x, y, x only the first x is removed, and the rest keep their order.
    EXPECT_EQ(v->arr[0], &y);
    EXPECT_EQ(v->arr[1], &x);
    gxValueArrayFree(v);
}

TEST_F(PoolTest, DictionaryStoresReplacesAndOrdersKeys)
{
    GXDictionary* d = GXDictionary::create();
    auto* one = GXString::create("1");
    d->setObject(one, "a");
    d->setObject(GXString::create("2"), "b");
    d->setObject(GXString::create("3"), "c");
    unsigned int before = one->retainCount();
    d->setObject(one, "a");
    // Setting the object a key already holds changes neither its count nor the place of the key,
    // which remains first.
    EXPECT_EQ(one->retainCount(), before);
    EXPECT_STREQ(static_cast<GXString*>(d->allKeys()->objectAtIndex(0))->getCString(), "a");

    // A different object under an existing key moves that key to the end, so the order becomes b,
    // c, a.
    d->setObject(GXString::create("x"), "a");
    GXArray* keys = d->allKeys();
    ASSERT_EQ(keys->count(), 3u);
    EXPECT_STREQ(static_cast<GXString*>(keys->objectAtIndex(2))->getCString(), "a");

    d->setObject(GXInteger::create(5), "int");
    // valueForKey gives an empty string when the value is not a string, while objectForKey gives
    // null for a missing key.
    EXPECT_STREQ(d->valueForKey("int")->getCString(), "");
    EXPECT_STREQ(d->valueForKey("b")->getCString(), "2");
    EXPECT_EQ(d->objectForKey("missing"), nullptr);

    d->removeAllObjects();
    EXPECT_EQ(d->allKeys(), nullptr);
    EXPECT_EQ(d->randomObject(), nullptr);
    EXPECT_EQ(GXDictionary::create()->allKeys(), nullptr);
}

TEST_F(PoolTest, DictionaryLongKeysKeepTheirLast256Characters)
{
    GXDictionary* d = GXDictionary::create();
    std::string key(44, 'p');
    for (int i = 0; i < 256; ++i)
        key += static_cast<char>('a' + i % 26);
    auto* v = GXString::create("v");
    d->setObject(v, key);
    // The key has 44 + 256 = 300 characters. Storing cuts it to the last 256, but looking up does
    // not cut, so only the shortened key finds the value.
    EXPECT_EQ(d->objectForKey(key.substr(44)), v);
    EXPECT_EQ(d->objectForKey(key), nullptr);
}

TEST_F(PoolTest, DictionaryIntegerKeysAndDeepCopy)
{
    GXDictionary* d = GXDictionary::create();
    d->setObject(GXString::create("one"), 1);
    d->setObject(GXArray::create(GXString::create("x"), nullptr), 2);
    // The first key set decides the key type, and allKeys then returns GXInteger objects.
    EXPECT_EQ(d->getType(), GXDictionary::kGXDictInt);
    EXPECT_EQ(static_cast<GXInteger*>(d->allKeys()->objectAtIndex(1))->getValue(), 2);

    GXDictionary* copy = GXDictionary::createWithDictionary(d);
    ASSERT_EQ(copy->count(), 2u);
    // The copy holds a new string with equal content, not another reference to the same one.
    EXPECT_NE(copy->objectForKey(1), d->objectForKey(1));
    EXPECT_TRUE(copy->objectForKey(1)->isEqual(d->objectForKey(1)));
}

TEST_F(PoolTest, SetAddsOnceAndIteratesByAddress)
{
    auto* o = new GXString("m");
    GXSet* set = GXSet::create();
    set->addObject(o);
    set->addObject(o);
    // The creator and the set hold one reference each; the second add retains nothing.
    EXPECT_EQ(o->retainCount(), 2u);
    set->removeObject(o);
    EXPECT_FALSE(set->containsObject(o));
    EXPECT_EQ(o->retainCount(), 1u);
    o->release();

    for (int i = 0; i < 5; ++i)
        set->addObject(GXString::create("s"));
    GXObject* prev = nullptr;
    for (GXObject* m : *set) {
        EXPECT_LT(prev, m);
        prev = m;
    }
}
