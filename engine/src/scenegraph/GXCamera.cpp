/*
 * Keeps an eye point, a centre and an up vector, and turns them into a view matrix that locate
 * multiplies onto kazmath's current matrix. The setters only store values and mark the matrix
 * dirty, so several changes cost one rebuild at the next locate. Setters and restore also report a
 * change, through the node if there is one and globally otherwise.
 */
#include "gx/GXCamera.h"
#include "gx/GXLog.h"
#include "gx/GXNode.h"

namespace gx {

GXCamera::GXCamera(GXNode* node) : m_pNode(node) { init(); }

bool GXCamera::init() {
    reset();
    return true;
}

void GXCamera::noteChanged() {
    if (m_pNode) m_pNode->noteContentChanged();
    else GXNode::noteVisualChange();
}

void GXCamera::restore() {
    noteChanged();
    reset();
}

// Leaves the matrix at identity and not dirty, so an untouched camera skips the look-at
// computation and locate changes nothing.
void GXCamera::reset() {
    m_fEyeX = m_fEyeY = 0.0f;
    m_fEyeZ = getZEye();
    m_fCenterX = m_fCenterY = m_fCenterZ = 0.0f;
    m_fUpX = 0.0f;
    m_fUpY = 1.0f;
    m_fUpZ = 0.0f;
    kmMat4Identity(&m_lookupMatrix);
    m_bDirty = false;
}

void GXCamera::setEyeXYZ(float x, float y, float z) {
    noteChanged();
    m_fEyeX = x; m_fEyeY = y; m_fEyeZ = z;
    m_bDirty = true;
}

void GXCamera::setCenterXYZ(float x, float y, float z) {
    noteChanged();
    m_fCenterX = x; m_fCenterY = y; m_fCenterZ = z;
    m_bDirty = true;
}

void GXCamera::setUpXYZ(float x, float y, float z) {
    noteChanged();
    m_fUpX = x; m_fUpY = y; m_fUpZ = z;
    m_bDirty = true;
}

// The getters write through all three pointers untested, so none may be null.
void GXCamera::getEyeXYZ(float* x, float* y, float* z) const { *x = m_fEyeX; *y = m_fEyeY; *z = m_fEyeZ; }
void GXCamera::getCenterXYZ(float* x, float* y, float* z) const { *x = m_fCenterX; *y = m_fCenterY; *z = m_fCenterZ; }
void GXCamera::getUpXYZ(float* x, float* y, float* z) const { *x = m_fUpX; *y = m_fUpY; *z = m_fUpZ; }

void GXCamera::locate() {
    if (m_bDirty) {
        kmVec3 eye{m_fEyeX, m_fEyeY, m_fEyeZ}, center{m_fCenterX, m_fCenterY, m_fCenterZ}, up{m_fUpX, m_fUpY, m_fUpZ};
        kmMat4LookAt(&m_lookupMatrix, &eye, &center, &up);
        m_bDirty = false;
    }
    kmGLMultMatrix(&m_lookupMatrix);
}

float GXCamera::getZEye() { return 1.1920929e-7f; }

std::string GXCamera::description() const {
    return format("<GXCamera | center = (%.2f,%.2f,%.2f)>", m_fCenterX, m_fCenterY, m_fCenterZ);
}

} // namespace gx
