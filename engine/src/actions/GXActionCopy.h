#pragma once
// Copy-zone helper shared by the action classes: the copy goes into the zone's
// object when there is one, otherwise into a new instance of T.

#include "gx/GXAction.h"

namespace gx {

template <class T>
struct GXActionCopy {
    T* object;
    GXZone* zone;
    GXZone local;
    explicit GXActionCopy(GXZone* z) : object(nullptr), zone(z), local(nullptr) {
        if (z && z->m_pCopyObject) {
            object = static_cast<T*>(z->m_pCopyObject);
        } else {
            object = new T();
            local.m_pCopyObject = object;
            zone = &local;
        }
    }
};

template <class T>
T* gxAutorelease(T* object) {
    if (object) object->autorelease();
    return object;
}

} // namespace gx
