#pragma once
// A node's camera: a look-at matrix applied when the node is drawn. A
// change of it is a change of its node's picture (of every picture when it
// belongs to no node).

#include "gx/GXObject.h"
#include "gx/kazmath.h"

#include <string>

namespace gx {

class GXNode;

class GXCamera : public GXObject {
public:
    explicit GXCamera(GXNode* node = nullptr);
    bool init();
    void restore();
    void setEyeXYZ(float x, float y, float z);
    void setCenterXYZ(float x, float y, float z);
    void setUpXYZ(float x, float y, float z);
    void getEyeXYZ(float* x, float* y, float* z) const;
    void getCenterXYZ(float* x, float* y, float* z) const;
    void getUpXYZ(float* x, float* y, float* z) const;
    void setDirty(bool dirty) { m_bDirty = dirty; }
    bool isDirty() const { return m_bDirty; }
    // Multiplies the look-at matrix onto the current GL matrix (rebuilt only when dirty).
    void locate();
    // Whether drawing through it changes nothing: as made or restored, its look-at the identity.
    bool atRest() const { return !m_bDirty && kmMat4IsIdentity(&m_lookupMatrix); }
    static float getZEye();
    std::string description() const;

private:
    void reset();
    void noteChanged();
    GXNode* m_pNode;
    float m_fEyeX, m_fEyeY, m_fEyeZ;
    float m_fCenterX, m_fCenterY, m_fCenterZ;
    float m_fUpX, m_fUpY, m_fUpZ;
    kmMat4 m_lookupMatrix;
    bool m_bDirty;
};

} // namespace gx
