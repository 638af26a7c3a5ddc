/*
 * A growable array of object pointers: free functions work on the plain gxArray record, and
 * GXArray owns one such record and forwards to them. The array holds a reference to each element,
 * taken when it is added and given up when it is removed, unless the caller asks to keep that
 * reference. Functions that append without resizing rely on the caller to have made room, and
 * indexes are not checked. A second record, gxValueArray, stores bare pointers and neither retains
 * nor releases them.
 */
#include "gx/GXArray.h"
#include "gx/GXFileUtils.h"
#include "gx/GXString.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace gx {

gxArray* gxArrayNew(unsigned int capacity) {
    // The capacity must be at least 1, because growth works by doubling and zero would stay zero.
    if (capacity == 0) capacity = 1;
    gxArray* arr = static_cast<gxArray*>(std::malloc(sizeof(gxArray)));
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<GXObject**>(std::calloc(capacity, sizeof(GXObject*)));
    return arr;
}

// Takes the pointer by reference and sets it to null, so a second call does nothing. The elements
// are released before the storage goes.
void gxArrayFree(gxArray*& arr) {
    if (!arr) return;
    gxArrayRemoveAllObjects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

void gxArrayDoubleCapacity(gxArray* arr) {
    arr->max *= 2;
    arr->arr = static_cast<GXObject**>(std::realloc(arr->arr, arr->max * sizeof(GXObject*)));
}

// Doubles until the extra elements fit: with 3 of 4 slots used and 6 more wanted, 4 becomes 8 and
// then 16, since 9 are needed.
void gxArrayEnsureExtraCapacity(gxArray* arr, unsigned int extra) {
    while (arr->max < arr->num + extra) gxArrayDoubleCapacity(arr);
}

void gxArrayShrink(gxArray* arr) {
    // Never goes below one slot, so that later doubling still works, and skips the realloc when
    // nothing would change.
    if (arr->num < arr->max && !(arr->num == 0 && arr->max == 1)) {
        arr->max = arr->num ? arr->num : 1;
        arr->arr = static_cast<GXObject**>(std::realloc(arr->arr, arr->max * sizeof(GXObject*)));
    }
}

// Compares addresses, not contents, and returns the first match.
unsigned int gxArrayGetIndexOfObject(gxArray* arr, GXObject* object) {
    for (unsigned int i = 0; i < arr->num; ++i)
        if (arr->arr[i] == object) return i;
    return GX_INVALID_INDEX;
}

bool gxArrayContainsObject(gxArray* arr, GXObject* object) {
    return gxArrayGetIndexOfObject(arr, object) != GX_INVALID_INDEX;
}

// Does not check the capacity, so there must be a free slot already.
void gxArrayAppendObject(gxArray* arr, GXObject* object) {
    object->retain();
    arr->arr[arr->num++] = object;
}

void gxArrayAppendObjectWithResize(gxArray* arr, GXObject* object) {
    gxArrayEnsureExtraCapacity(arr, 1);
    gxArrayAppendObject(arr, object);
}

void gxArrayAppendArray(gxArray* arr, gxArray* plusArr) {
    for (unsigned int i = 0; i < plusArr->num; ++i) gxArrayAppendObject(arr, plusArr->arr[i]);
}

void gxArrayAppendArrayWithResize(gxArray* arr, gxArray* plusArr) {
    gxArrayEnsureExtraCapacity(arr, plusArr->num);
    gxArrayAppendArray(arr, plusArr);
}

// The index may be anything from 0 to num; num itself appends. With 3 elements and index 1, the
// last two move up one place before the new one is written.
void gxArrayInsertObjectAtIndex(gxArray* arr, GXObject* object, unsigned int index) {
    gxArrayEnsureExtraCapacity(arr, 1);
    unsigned int tail = arr->num - index;
    if (tail > 0) std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(GXObject*) * tail);
    object->retain();
    arr->arr[index] = object;
    ++arr->num;
}

// Both objects stay in the array, so no reference counts change.
void gxArraySwapObjectsAtIndexes(gxArray* arr, unsigned int index1, unsigned int index2) {
    GXObject* o = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = o;
}

// Works from the back and lowers num before each release, so an object is already out of the array
// when its destructor runs.
void gxArrayRemoveAllObjects(gxArray* arr) {
    while (arr->num > 0) arr->arr[--arr->num]->release();
}

// Keeps the order of the rest. With 4 elements and index 1, two pointers move down. When
// releaseObj is false, the array's reference is not given up but passes to the caller.
void gxArrayRemoveObjectAtIndex(gxArray* arr, unsigned int index, bool releaseObj) {
    GXObject* o = arr->arr[index];
    --arr->num;
    unsigned int remaining = arr->num - index;
    if (remaining > 0) std::memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(GXObject*));
    // Release after the slot is closed so that a destructor sees a consistent array.
    if (releaseObj) o->release();
}

// Fills the gap with the last element instead of moving the tail, which is quick but changes the
// order: removing index 1 from a, b, c, d leaves a, d, c.
void gxArrayFastRemoveObjectAtIndex(gxArray* arr, unsigned int index) {
    GXObject* o = arr->arr[index];
    unsigned int last = --arr->num;
    arr->arr[index] = arr->arr[last];
    o->release();
}

void gxArrayFastRemoveObject(gxArray* arr, GXObject* object) {
    unsigned int index = gxArrayGetIndexOfObject(arr, object);
    if (index != GX_INVALID_INDEX) gxArrayFastRemoveObjectAtIndex(arr, index);
}

// Removes the first match only, and does nothing if the object is absent.
void gxArrayRemoveObject(gxArray* arr, GXObject* object, bool releaseObj) {
    unsigned int index = gxArrayGetIndexOfObject(arr, object);
    if (index != GX_INVALID_INDEX) gxArrayRemoveObjectAtIndex(arr, index, releaseObj);
}

void gxArrayRemoveArray(gxArray* arr, gxArray* minusArr) {
    for (unsigned int i = 0; i < minusArr->num; ++i) gxArrayRemoveObject(arr, minusArr->arr[i]);
}

gxValueArray* gxValueArrayNew(unsigned int capacity) {
    if (capacity == 0) capacity = 1;
    gxValueArray* arr = static_cast<gxValueArray*>(std::malloc(sizeof(gxValueArray)));
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<void**>(std::malloc(capacity * sizeof(void*)));
    return arr;
}

// Frees the storage but not what the values point to. Unlike gxArrayFree it cannot clear the
// caller's pointer, which must not be used afterwards.
void gxValueArrayFree(gxValueArray* arr) {
    if (!arr) return;
    arr->num = 0;
    std::free(arr->arr);
    std::free(arr);
}

void gxValueArrayAppendValue(gxValueArray* arr, void* value) {
    arr->arr[arr->num++] = value;
    // Grows after the write rather than before it, so a free slot is always left for the next
    // append.
    if (arr->num >= arr->max) {
        arr->max *= 2;
        arr->arr = static_cast<void**>(std::realloc(arr->arr, arr->max * sizeof(void*)));
    }
}

void gxValueArrayRemoveAllValues(gxValueArray* arr) { arr->num = 0; }

void gxValueArrayRemoveValue(gxValueArray* arr, void* value) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value) {
            --arr->num;
            // num is already lowered, so num - i counts just the pointers behind the gap.
            std::memmove(&arr->arr[i], &arr->arr[i + 1], (arr->num - i) * sizeof(void*));
            return;
        }
    }
}

// --- GXArray ---

GXArray::GXArray() : data(gxArrayNew(1)) {}
GXArray::GXArray(unsigned int capacity) : data(gxArrayNew(capacity)) {}
GXArray::~GXArray() { gxArrayFree(data); }

GXArray* GXArray::create() {
    GXArray* a = new GXArray();
    a->autorelease();
    return a;
}

GXArray* GXArray::create(GXObject* object, ...) {
    if (!object) {
        GXArray* a = new GXArray();
        a->release();
        return nullptr;
    }
    GXArray* a = new GXArray();
    va_list args;
    va_start(args, object);
    // The list ends at the first null pointer, so callers must finish it with one.
    for (GXObject* o = object; o; o = va_arg(args, GXObject*)) a->addObject(o);
    va_end(args);
    a->autorelease();
    return a;
}

GXArray* GXArray::createWithObject(GXObject* object) {
    GXArray* a = new GXArray();
    a->initWithObject(object);
    a->autorelease();
    return a;
}

GXArray* GXArray::createWithCapacity(unsigned int capacity) {
    GXArray* a = new GXArray(capacity);
    a->autorelease();
    return a;
}

GXArray* GXArray::createWithArray(GXArray* other) {
    GXObject* c = other->copy();
    if (c) c->autorelease();
    return static_cast<GXArray*>(c);
}

// The result is passed on without autorelease, which createWithContentsOfFile adds. A null path is
// passed as an empty string.
GXArray* GXArray::createWithContentsOfFileThreadSafe(const char* path) {
    return GXFileUtils::sharedFileUtils()->createGXArrayWithContentsOfFile(path ? path : "");
}

GXArray* GXArray::createWithContentsOfFile(const char* path) {
    GXArray* a = createWithContentsOfFileThreadSafe(path);
    if (a) a->autorelease();
    return a;
}

bool GXArray::init() { return initWithCapacity(1); }

bool GXArray::initWithCapacity(unsigned int capacity) {
    // The constructors already allocate storage, so it is freed, along with its elements, before
    // being replaced.
    gxArrayFree(data);
    data = gxArrayNew(capacity);
    return true;
}

bool GXArray::initWithObject(GXObject* object) {
    initWithCapacity(1);
    if (object) addObject(object);
    return true;
}

// A null first object returns false but still leaves a valid, empty array.
bool GXArray::initWithObjects(GXObject* object, ...) {
    initWithCapacity(1);
    if (!object) return false;
    va_list args;
    va_start(args, object);
    for (GXObject* o = object; o; o = va_arg(args, GXObject*)) addObject(o);
    va_end(args);
    return true;
}

// Shares the elements with the other array by retaining them; copyWithZone copies them instead.
bool GXArray::initWithArray(GXArray* other) {
    initWithCapacity(other->count());
    gxArrayAppendArrayWithResize(data, other->data);
    return true;
}

unsigned int GXArray::indexOfObject(GXObject* object) const { return gxArrayGetIndexOfObject(data, object); }

GXObject* GXArray::lastObject() const { return data->num ? data->arr[data->num - 1] : nullptr; }

GXObject* GXArray::randomObject() const {
    if (data->num == 0) return nullptr;
    // glibc's RAND_MAX is far above 32767: keep the 15-bit range the index rule expects.
    float r = static_cast<float>(std::rand() & 0x7FFF) / 32767.f;
    // The largest draw gives exactly 1, which would index one past the end, so it is mapped to 0.
    // With 4 elements, a draw of 16384 gives about 0.5 and index 2.
    if (r >= 1.f) r = 0.f;
    return data->arr[static_cast<unsigned int>(data->num * r)];
}

bool GXArray::containsObject(GXObject* object) const { return gxArrayContainsObject(data, object); }

bool GXArray::isEqualToArray(GXArray* other) const {
    for (unsigned int i = 0; i < count(); ++i) {
        if (i >= other->count()) return false;  // never read past the shorter array
        if (!objectAtIndex(i)->isEqual(other->objectAtIndex(i))) return false;
    }
    return true;
}

void GXArray::addObject(GXObject* object) { gxArrayAppendObjectWithResize(data, object); }
void GXArray::addObjectsFromArray(GXArray* other) { gxArrayAppendArrayWithResize(data, other->data); }
void GXArray::insertObject(GXObject* object, unsigned int index) { gxArrayInsertObjectAtIndex(data, object, index); }
// The array must not be empty, as the index is num - 1.
void GXArray::removeLastObject(bool releaseObj) { gxArrayRemoveObjectAtIndex(data, data->num - 1, releaseObj); }
void GXArray::removeObject(GXObject* object, bool releaseObj) { gxArrayRemoveObject(data, object, releaseObj); }
void GXArray::removeObjectAtIndex(unsigned int index, bool releaseObj) { gxArrayRemoveObjectAtIndex(data, index, releaseObj); }
void GXArray::removeObjectsInArray(GXArray* other) { gxArrayRemoveArray(data, other->data); }
void GXArray::removeAllObjects() { gxArrayRemoveAllObjects(data); }
void GXArray::fastRemoveObject(GXObject* object) { gxArrayFastRemoveObject(data, object); }
void GXArray::fastRemoveObjectAtIndex(unsigned int index) { gxArrayFastRemoveObjectAtIndex(data, index); }

void GXArray::exchangeObject(GXObject* object1, GXObject* object2) {
    // Both objects are looked up before anything moves, so a missing one leaves the array
    // unchanged.
    unsigned int i1 = indexOfObject(object1);
    if (i1 == GX_INVALID_INDEX) return;
    unsigned int i2 = indexOfObject(object2);
    if (i2 == GX_INVALID_INDEX) return;
    gxArraySwapObjectsAtIndexes(data, i1, i2);
}

void GXArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2) {
    gxArraySwapObjectsAtIndexes(data, index1, index2);
}

// Inserting first means the new object is retained before the old one, now at index + 1, is
// released. Replacing an object with itself therefore works. The unnamed flag has no effect.
void GXArray::replaceObjectAtIndex(unsigned int index, GXObject* object, bool) {
    gxArrayInsertObjectAtIndex(data, object, index);
    gxArrayRemoveObjectAtIndex(data, index + 1, true);
}

void GXArray::reverseObjects() {
    if (data->num < 2) return;
    unsigned int half = data->num / 2;
    // With an odd count the middle element stays put: 5 elements need two swaps, 0 with 4 and 1
    // with 3.
    for (unsigned int i = 0; i < half; ++i) gxArraySwapObjectsAtIndexes(data, i, data->num - 1 - i);
}

void GXArray::reduceMemoryFootprint() { gxArrayShrink(data); }

// Copies the elements too, not just the pointers. The zone is ignored, and the result is not
// autoreleased, so the caller owns it.
GXObject* GXArray::copyWithZone(GXZone*) {
    GXArray* copy = new GXArray(count() ? count() : 1);
    for (GXObject* o : *this) {
        GXObject* c = o->copyWithZone(nullptr);
        if (!c) continue;  // uncopyable elements are left out of the copy
        copy->addObject(c);
        // addObject has taken its own reference, so the one from copying is dropped and the new
        // array is left as the holder.
        c->release();
    }
    return copy;
}

void GXArray::acceptVisitor(GXDataVisitor& visitor) { visitor.visit(this); }

} // namespace gx
