/*
 * Combines a node with the delegate interfaces for touches, accelerometer and keypad, each with
 * its own enabled flag that starts false. The enter and exit overrides tie this input to the
 * layer's time on stage, and touch mode and priority are kept in the layer. The multiplex layer
 * holds an array of layers and the number of the enabled one.
 */
#pragma once
// Layers: nodes that take touches and keys while they are on stage.

#include "gx/GXAccelerometer.h"
#include "gx/GXNode.h"
#include "gx/GXTouchDispatcher.h"

namespace gx {

// The name alone is enough here because the layer holds just a pointer; code that uses or deletes
// the entry needs the full type.
class GXTouchScriptHandlerEntry;
class GXScriptHandlerEntry;

enum gxTouchesMode { kGXTouchesAllAtOnce = 0, kGXTouchesOneByOne = 1 };

// With several base classes, a delegate pointer may differ in address from the GXNode pointer to
// the same layer, so convert with C++ casts and never through void*.
class GXLayer : public GXNode, public GXTouchDelegate, public GXAccelerometerDelegate, public GXKeypadDelegate {
public:
    GXLayer();
    ~GXLayer() override;
    static GXLayer* create();
    bool init() override;
    std::string getType() const override { return "GXLayer"; }

    virtual void registerWithTouchDispatcher();
    virtual void registerScriptTouchHandler(int handler, bool isMultiTouches = false, int priority = 0,
                                            bool swallowsTouches = false);
    virtual void unregisterScriptTouchHandler();
    virtual bool isTouchEnabled() const { return m_bTouchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(gxTouchesMode mode);
    // Returns int although setTouchMode takes the enum, so passing the result back needs a cast.
    virtual int getTouchMode() const { return m_eTouchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return m_nTouchPriority; }
    virtual bool isAccelerometerEnabled() const { return m_bAccelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeypadEnabled() const { return m_bKeypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

private:
    bool m_bTouchEnabled = false;
    bool m_bAccelerometerEnabled = false;
    bool m_bKeypadEnabled = false;
    GXTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry = nullptr;
    int m_nTouchPriority = 0;
    gxTouchesMode m_eTouchMode = kGXTouchesAllAtOnce;
};

class GXLayerMultiplex : public GXLayer {
public:
    ~GXLayerMultiplex() override;
    static GXLayerMultiplex* create();
    static GXLayerMultiplex* createWithLayer(GXLayer* layer);
    static GXLayerMultiplex* createWithArray(GXArray* layers);
    std::string getType() const override { return "GXLayerMultiplex"; }
    void addLayer(GXLayer* layer);
    void switchTo(unsigned int n);
    void switchToAndReleaseMe(unsigned int n);
    unsigned int getEnabledLayer() const { return m_nEnabledLayer; }

private:
    // Private, so outside code builds a multiplex through the static create functions.
    bool initWithArray(GXArray* layers);
    // In a newly constructed multiplex this is 0 while m_pLayers is still null, so 0 alone does
    // not show that a layer is enabled.
    unsigned int m_nEnabledLayer = 0;
    GXArray* m_pLayers = nullptr;
};

} // namespace gx
