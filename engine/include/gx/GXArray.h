/*
 * Keeps object pointers in a growable block of count, capacity and storage, worked on by free
 * functions, and wraps one such block in the counted GXArray class. The class reads the block
 * directly for size, element access and iteration. A second block type has the same layout for
 * untyped pointers and a smaller set of functions.
 */
#pragma once
// Ordered arrays of counted objects, and plain pointer arrays.

#include "gx/GXObject.h"

#include <string>

namespace gx {

// Can never be a real index: num is an unsigned int, so the last index is at most one below this
// value. Test for it by equality, since an unsigned index is never negative.
constexpr unsigned int GX_INVALID_INDEX = 0xFFFFFFFFu;

// Entries 0 to num - 1 are in use and max is the number of slots. With num 3 and max 8, arr[0] to
// arr[2] hold objects and five more fit before the block must grow.
struct gxArray {
    unsigned int num;
    unsigned int max;
    GXObject** arr;
};

// The values carry no type, so there is no reference count to work with; whoever stores a pointer
// here stays responsible for what it points to.
struct gxValueArray {
    unsigned int num;
    unsigned int max;
    void** arr;
};

gxArray* gxArrayNew(unsigned int capacity);
void gxArrayFree(gxArray*& arr);
void gxArrayDoubleCapacity(gxArray* arr);
void gxArrayEnsureExtraCapacity(gxArray* arr, unsigned int extra);
void gxArrayShrink(gxArray* arr);
unsigned int gxArrayGetIndexOfObject(gxArray* arr, GXObject* object);
bool gxArrayContainsObject(gxArray* arr, GXObject* object);
void gxArrayAppendObject(gxArray* arr, GXObject* object);
void gxArrayAppendObjectWithResize(gxArray* arr, GXObject* object);
void gxArrayAppendArray(gxArray* arr, gxArray* plusArr);
void gxArrayAppendArrayWithResize(gxArray* arr, gxArray* plusArr);
void gxArrayInsertObjectAtIndex(gxArray* arr, GXObject* object, unsigned int index);
void gxArraySwapObjectsAtIndexes(gxArray* arr, unsigned int index1, unsigned int index2);
void gxArrayRemoveAllObjects(gxArray* arr);
void gxArrayRemoveObjectAtIndex(gxArray* arr, unsigned int index, bool releaseObj = true);
void gxArrayFastRemoveObjectAtIndex(gxArray* arr, unsigned int index);
void gxArrayFastRemoveObject(gxArray* arr, GXObject* object);
void gxArrayRemoveObject(gxArray* arr, GXObject* object, bool releaseObj = true);
void gxArrayRemoveArray(gxArray* arr, gxArray* minusArr);

gxValueArray* gxValueArrayNew(unsigned int capacity);
// Takes the pointer by value, unlike gxArrayFree, so the caller's variable still holds the old
// address afterwards and must not be used again.
void gxValueArrayFree(gxValueArray* arr);
void gxValueArrayAppendValue(gxValueArray* arr, void* value);
void gxValueArrayRemoveAllValues(gxValueArray* arr);
void gxValueArrayRemoveValue(gxValueArray* arr, void* value);

class GXArray : public GXObject {
public:
    GXArray();
    explicit GXArray(unsigned int capacity);
    ~GXArray() override;

    static GXArray* create();
    // Null-terminated list of objects.
    static GXArray* create(GXObject* object, ...);
    static GXArray* createWithObject(GXObject* object);
    static GXArray* createWithCapacity(unsigned int capacity);
    static GXArray* createWithArray(GXArray* other);
    static GXArray* createWithContentsOfFile(const char* path);
    static GXArray* createWithContentsOfFileThreadSafe(const char* path);

    bool init();
    bool initWithObject(GXObject* object);
    bool initWithObjects(GXObject* object, ...);
    bool initWithCapacity(unsigned int capacity);
    bool initWithArray(GXArray* other);

    unsigned int count() const { return data->num; }
    unsigned int capacity() const { return data->max; }
    unsigned int indexOfObject(GXObject* object) const;
    // Does no range check: index must be below count(), which rules out every index when the array
    // is empty. The result comes without an added reference.
    GXObject* objectAtIndex(unsigned int index) const { return data->arr[index]; }
    GXObject* lastObject() const;
    GXObject* randomObject() const;
    bool containsObject(GXObject* object) const;
    bool isEqualToArray(GXArray* other) const;

    void addObject(GXObject* object);
    void addObjectsFromArray(GXArray* other);
    void insertObject(GXObject* object, unsigned int index);
    void removeLastObject(bool releaseObj = true);
    void removeObject(GXObject* object, bool releaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool releaseObj = true);
    void removeObjectsInArray(GXArray* other);
    void removeAllObjects();
    void fastRemoveObject(GXObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);
    void exchangeObject(GXObject* object1, GXObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    void replaceObjectAtIndex(unsigned int index, GXObject* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    GXObject* copyWithZone(GXZone* zone) override;
    void acceptVisitor(GXDataVisitor& visitor) override;

    // Plain pointers into the block, which let a range-based for loop run over the array. Adding
    // or removing during such a loop can move the storage or shift entries, while the loop keeps
    // its old end.
    GXObject** begin() const { return data->arr; }
    GXObject** end() const { return data->arr + data->num; }

    // The inline accessors follow this pointer without a check, so it must point to a block before
    // any of them is called.
    gxArray* data;
};

} // namespace gx
