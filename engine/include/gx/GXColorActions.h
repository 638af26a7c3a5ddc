#pragma once
// Interval actions on a node's colour and opacity: fades, tints, and the fixed
// fade that brings a node and its colour-and-opacity descendants to one opacity.
// Nodes without the colour protocol are left alone.

#include "gx/GXAction.h"
#include "gx/GXNode.h"
#include "gx/GXTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gx {

class GXRGBAProtocol;

class GXFadeIn : public GXActionInterval {
public:
    static GXFadeIn* create(float duration);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    std::string description() override;
};

class GXFadeOut : public GXActionInterval {
public:
    static GXFadeOut* create(float duration);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    std::string description() override;
};

class GXFadeTo : public GXActionInterval {
public:
    static GXFadeTo* create(float duration, unsigned char opacity);
    bool initWithDuration(float duration, unsigned char opacity);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    std::string description() override;

protected:
    unsigned char m_toOpacity = 0;
    unsigned char m_fromOpacity = 0;
};

class GXTintTo : public GXActionInterval {
public:
    static GXTintTo* create(float duration, unsigned char red, unsigned char green, unsigned char blue);
    bool initWithDuration(float duration, unsigned char red, unsigned char green, unsigned char blue);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    gxColor3B m_to{0, 0, 0};
    gxColor3B m_from{0, 0, 0};
};

class GXTintBy : public GXActionInterval {
public:
    static GXTintBy* create(float duration, std::int16_t deltaRed, std::int16_t deltaGreen, std::int16_t deltaBlue);
    bool initWithDuration(float duration, std::int16_t deltaRed, std::int16_t deltaGreen, std::int16_t deltaBlue);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;

protected:
    std::int16_t m_deltaR = 0, m_deltaG = 0, m_deltaB = 0;
    std::int16_t m_fromR = 0, m_fromG = 0, m_fromB = 0;
};

class GXFadeToFixed : public GXActionInterval {
public:
    static GXFadeToFixed* create(float duration, unsigned char opacity);
    bool initWithDuration(float duration, unsigned char opacity);
    GXObject* copyWithZone(GXZone* zone) override;
    // Fixes the list of nodes to fade: nodes added below later are not faded.
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    unsigned char m_toOpacity = 0;
    unsigned char m_fromOpacity = 0;
    // Not retained: a node destroyed during the fade is skipped through its sentinel.
    std::vector<std::pair<GXNode::WeakSentinel, GXRGBAProtocol*>> m_nodes;
};

// The colour-and-opacity nodes of a subtree, depth first in child order; the
// children of a node that cascades its opacity are left to that node.
std::vector<GXNode*> collectFadeNodes(GXNode* node);

} // namespace gx
