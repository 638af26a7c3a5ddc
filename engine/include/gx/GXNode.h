#pragma once
// The scene-graph node: children ordered by z-order and arrival, cached
// transforms, the enter/exit/cleanup life cycle and layout requests.

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"
#include "gx/GXScheduler.h"

#include <functional>
#include <string>

namespace gx {

class GXAction;
class GXActionManager;
class GXCamera;
class GXGLProgram;
class GXComponent;
class GXComponentContainer;
class GXArray;
class GXDictionary;
class GXGridBase;

struct PositionAttributes {
    PositionAttributes() = default;
    PositionAttributes(const GXPoint& v, int t) : value(v), type(t) {}
    GXPoint value;
    int type = 0;
    unsigned char flag = 0;
};

struct SizeAttributes {
    SizeAttributes() = default;
    SizeAttributes(const GXSize& v, int t) : value(v), type(t) {}
    GXSize value;
    int type = 0;
    unsigned char flag = 0;
};

class GXNode : public GXObject, public GXEnableSentinel<GXNode> {
public:
    GXNode();
    ~GXNode() override;
    static GXNode* create();
    virtual bool init();

    // z-order and arrival
    virtual void setZOrder(int z);
    virtual void _setZOrder(int z) { m_nZOrder = z; }
    virtual int getZOrder() const { return m_nZOrder; }
    virtual void setOrderOfArrival(unsigned int order) { m_uOrderOfArrival = order; }
    virtual unsigned int getOrderOfArrival() const { return m_uOrderOfArrival; }
    virtual void setVertexZ(float z)
    {
        if (z == m_fVertexZ)
            return;
        m_fVertexZ = z;
        notePlacementChanged();
    }
    virtual float getVertexZ() const { return m_fVertexZ; }

    // transform properties
    virtual void setScaleX(float s);
    virtual float getScaleX() const { return m_fScaleX; }
    virtual void setScaleY(float s);
    virtual float getScaleY() const { return m_fScaleY; }
    virtual void setScale(float s);
    virtual float getScale() const { return m_fScaleX; }
    virtual void setRotation(float degrees);
    virtual float getRotation() const { return m_fRotationX; }
    virtual void setRotationX(float degrees);
    virtual float getRotationX() const { return m_fRotationX; }
    virtual void setRotationY(float degrees);
    virtual float getRotationY() const { return m_fRotationY; }
    virtual void setSkewX(float degrees);
    virtual float getSkewX() const { return m_fSkewX; }
    virtual void setSkewY(float degrees);
    virtual float getSkewY() const { return m_fSkewY; }

    // position, anchor and size
    virtual void setPositionAttributes(const PositionAttributes& attributes);
    const PositionAttributes& getPositionAttributes() const { return m_positionAttributes; }
    virtual void setPosition(const GXPoint& p);
    virtual void setPosition(float x, float y) { setPosition(GXPoint(x, y)); }
    virtual const GXPoint& getPosition() const { return m_obPosition; }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(GXPoint(x, m_obPosition.y)); }
    virtual float getPositionX() const { return m_obPosition.x; }
    virtual void setPositionY(float y) { setPosition(GXPoint(m_obPosition.x, y)); }
    virtual float getPositionY() const { return m_obPosition.y; }
    virtual void setAnchorPoint(const GXPoint& p);
    virtual const GXPoint& getAnchorPoint() const { return m_obAnchorPoint; }
    virtual const GXPoint& getAnchorPointInPoints() const { return m_obAnchorPointInPoints; }
    virtual void setContentSizeAttributes(const SizeAttributes& attributes);
    const SizeAttributes& getContentSizeAttributes() const { return m_contentSizeAttributes; }
    virtual void setContentSize(const GXSize& size);
    virtual const GXSize& getContentSize() const { return m_obContentSize; }
    virtual GXSize setConstrainedContentSize(const GXSize& size, GXSize::Dimension dimension);
    virtual void onPositionChanged(const GXPoint& oldPosition);
    virtual void onSizeChanged(const GXSize& oldSize);
    virtual void onAnchorChanged(const GXPoint& oldAnchor);
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorPointForPosition; }
    // Shown or hidden, a node that shows nothing (showsNothing()) changes no
    // pixel: nothing is noted and no frame is asked for.
    virtual void setVisible(bool visible);
    // Whether, shown, it leaves every pixel as it is (a sprite of no
    // children at no opacity). False unless it can tell.
    virtual bool showsNothing() const { return false; }
    virtual bool isVisible() const { return m_bVisible; }

    // children
    virtual void addChild(GXNode* child, int zOrder, int tag);
    virtual void addChild(GXNode* child, int zOrder);
    virtual void addChild(GXNode* child);
    virtual GXArray* getChildren() const { return m_pChildren; }
    unsigned int getChildrenCount() const;
    GXNode* getChildByTag(int tag) const;
    GXNode* getFirstDescendantByTag(int tag) const;
    bool isAncestor(const GXNode* node) const;
    virtual void setParent(GXNode* parent);
    virtual GXNode* getParent() const { return m_pParent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(GXNode* child, bool cleanup);
    virtual void removeChild(GXNode* child);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(GXNode* child, int zOrder);
    virtual void sortAllChildren();
    virtual void reorderChildrenByHierarchy();
    // While the grid is active the node and its subtree are drawn through it.
    virtual GXGridBase* getGrid() const { return m_pGrid; }
    virtual void setGrid(GXGridBase* grid);

    virtual int getTag() const { return m_nTag; }
    virtual void setTag(int tag) { m_nTag = tag; }
    virtual void* getUserData() const { return m_pUserData; }
    virtual void setUserData(void* data) { m_pUserData = data; }
    void setUserDataDeleter(std::function<void(void*)> deleter) { m_userDataDeleter = std::move(deleter); }
    virtual GXObject* getUserObject() const { return m_pUserObject; }
    virtual void setUserObject(GXObject* object);

    // life cycle
    virtual bool isRunning() const { return m_bRunning; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();
    virtual void draw() {}
    virtual void visit();
    virtual GXRect boundingBox();

    // scheduling
    virtual void setScheduler(GXScheduler* scheduler);
    virtual GXScheduler* getScheduler() const { return m_pScheduler; }
    bool isScheduled(SEL_SCHEDULE selector) const;
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();
    void update(float dt) override;

    // Made on first use; applied when the node is drawn.
    virtual GXCamera* getCamera();
    virtual GXGLProgram* getShaderProgram() const { return m_pShaderProgram; }
    virtual void setShaderProgram(GXGLProgram* program);
    virtual void setGLServerState(int state) { m_eGLServerState = state; }
    virtual int getGLServerState() const { return m_eGLServerState; }

    // components
    virtual bool addComponent(GXComponent* component);
    virtual bool removeComponent(const char* name);
    virtual void removeAllComponents();
    GXComponent* getComponent(const char* name) const;

    // actions
    virtual void setActionManager(GXActionManager* manager);
    virtual GXActionManager* getActionManager() const { return m_pActionManager; }
    GXAction* runAction(GXAction* action);
    void stopAllActions();
    void stopAction(GXAction* action);
    void stopActionByTag(int tag);
    GXAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    // transforms
    virtual void updateTransform();
    virtual GXAffineTransform nodeToParentTransform();
    virtual GXAffineTransform parentToNodeTransform();
    virtual GXAffineTransform nodeToWorldTransform();
    virtual GXAffineTransform worldToNodeTransform();
    void setAdditionalTransform(const GXAffineTransform& t);
    void transform();
    void transformAncestors();

    // space conversions and placement (world: the scene root's space)
    GXPoint convertToNodeSpace(const GXPoint& worldPoint);
    GXRect convertToNodeSpace(const GXRect& worldRect);
    GXPoint convertToNodeSpaceAR(const GXPoint& worldPoint);
    GXPoint convertToWorldSpace(const GXPoint& nodePoint);
    GXRect convertToWorldSpace(const GXRect& nodeRect);
    GXPoint convertToWorldSpaceAR(const GXPoint& nodePoint);
    GXPoint convertToWindowSpace(const GXPoint& nodePoint);
    GXPoint convertTouchToNodeSpace(class GXTouch* touch);
    GXPoint convertTouchToNodeSpaceAR(class GXTouch* touch);
    static GXPoint convertToNodeSpace(GXNode* node, GXNode* from, const GXPoint& point);
    static GXRect convertToNodeSpace(GXNode* node, GXNode* from, const GXRect& rect);
    static GXSize convertToNodeSpace(GXNode* node, GXNode* from, const GXSize& size);
    GXRect worldBoundingBox();
    void worldOrientedBoundingBox(GXPoint& bottomLeft, GXPoint& bottomRight, GXPoint& topLeft, GXPoint& topRight);
    GXPoint center();
    float globalRotation();
    GXSize globalScale();
    GXPoint globalPosition();
    bool isVisibleOnScreen();
    GXPoint positionFromBottomLeftOfBoundingBox(const GXPoint& p);
    GXPoint positionFromTopLeftOfBoundingBox(const GXPoint& p);
    void setBottomLeftOfBoundingBox(const GXPoint& p);
    void setTopLeftOfBoundingBox(const GXPoint& p);
    float scaleForBoundingBoxWidth(float w);
    float scaleForBoundingBoxHeight(float h);
    void setBoundingBoxWidth(float w);
    void setBoundingBoxHeight(float h);
    void copyTransformFrom(GXNode* other);
    void addChildByPreservingGlobalTransform(GXNode* child, int zOrder, int tag);
    // Clips drawing to this node's bounds until the view's popScissorInPoints.
    void pushScissorFittingMyBounds();

    // layout
    void setFitInParent(bool fit);
    bool fitInParent() const { return m_bFitInParent; }
    void setCenterInParent(bool center);
    bool centerInParent() const { return m_bCenterInParent; }
    void adjustmentsFromParent();
    void setKeepActions(bool keep) { m_bKeepActions = keep; }
    virtual bool isLayoutEnabled() { return false; }
    virtual void enableLayout(bool) {}
    virtual void updateLayout(bool) {}

    void addExtraProperties(GXObject* object, const std::string& name);
    GXDictionary* getExtraProperties() const { return m_pExtraProperties; }
    bool hasExtraProperties() const { return m_pExtraProperties != nullptr; }
    void setAssignedName(const std::string& name) { m_assignedName = name; }
    const std::string& getAssignedName() const { return m_assignedName; }
    bool hasAssignedName() const { return !m_assignedName.empty(); }
    void setDebugged(bool d) { m_bDebugged = d; }
    bool isDebugged() const { return m_bDebugged; }
    void setCanMaskProperty(int v) { m_nCanMask = v; }
    int getCanMaskProperty() const { return m_nCanMask; }

    virtual std::string description();
    virtual std::string getType() const { return "GXNode"; }
    virtual std::string getExtraDescription() const { return std::string(); }

    // Window size and content scale used when a node has no parent; the director installs them.
    static void setRootContainerProvider(std::function<GXSize()> windowSize, std::function<float()> contentScale);
    // The scheduler new nodes take; the director installs its own.
    static void setDefaultScheduler(GXScheduler* scheduler);
    static GXScheduler* defaultScheduler();
    static void setDefaultActionManager(GXActionManager* manager);

    // Changes to what a frame shows. Every change counts in one process-wide
    // count (the director draws only when it moved, or while a full-speed lock
    // is held); a node's stamp is that count at the last change of its own
    // picture or of anything drawn under it, so a picture cached from the
    // subtree stays good while the stamp stays. A node's own placement
    // (position, scale, visibility...) changes its parent's picture, not its own.
    static unsigned long long visualChangeCount();
    // A change no node knows of (a texture's pixels, a drawing read from a model).
    static void noteVisualChange();
    unsigned long long contentStamp() const { return m_uContentStamp; }
    void noteContentChanged();
    void notePlacementChanged();
    // A change of the node's colour or opacity alone: it covers the pixels it
    // covered, so a frame may redraw just those (GXDamage).
    void notePaintChanged();
    // Work left to just before the next frame (pieces laid out after a
    // resize): settle() runs when the director starts that frame, so what it
    // changes is known before the frame is planned, not found while it draws.
    void settleBeforeDrawing();
    static void settlePending();

    // Where the node was last drawn on the window (GXDamage): its content
    // rectangle, and with its descendants, in window pixels.
    struct DrawnBox {
        GXRect own, subtree;
        unsigned long long epoch = 0;
        // GXDamage::geometryUnder() when noted: under a kept animation layer
        // the box holds while nothing drawn before the layer moves.
        unsigned long long underEpoch = 0;
        // GXDamage::geometryUnder() when the node was last drawn: a subtree
        // left out as held has its underEpoch moved on, not this.
        unsigned long long notedUnder = 0;
        // GXDamage::geometryUnder() when a change before the layer, listed
        // for a frame over the kept window, lay in this subtree.
        unsigned long long changedUnder = 0;
        bool subtreeKnown = false;
        // Its own draw() issued no draw call when last visited (a mere container).
        bool blank = false;
        // What the visible part of the subtree drew (hidden descendants left
        // out), and whether all of it is known.
        GXRect drawn;
        bool drawnKnown = false;
        // Drawn from a picture of its own, its children not visited.
        bool pictured = false;
        // The node's space to window pixels, when that was a flat map.
        GXAffineTransform toWindow{};
        bool flat = false;
        // GXDamage::addedMark() when it was last added to a parent.
        unsigned long long addedMark = ~0ull;
        // The cover search that found it drawn under the limited frame's cover.
        unsigned long long coveredMark = 0;
        // The scissor its ancestors held its drawing to when it was noted
        // (GXDamage::heldScissor), in window pixels.
        GXRect scissor;
        bool scissored = false;
    };
    const DrawnBox& drawnBox() const { return m_drawnBox; }
    // Adds the window box of what the visible subtree drew in this frame,
    // noted in the current epoch; false when some of it is not known.
    virtual bool addDrawnBox(GXRect& pixels) const;
    // Whether draw() stays inside the content rectangle. A node that draws
    // elsewhere (lines, particles, whole-window effects) answers false.
    virtual bool drawsInsideContentBox() const { return true; }
    // Whether its own drawing in this frame (draw(); a batch's, its sprites'
    // quads) fills every pixel of the window rectangle with opaque colour, as
    // far as its boxes that still hold tell (GXDamage::holdsNow). False unless it can tell.
    virtual bool ownDrawingCovers(const GXRect& /*pixels*/) const { return false; }
    // The node whose drawn box holds this node's pixels: itself, or the batch that draws it.
    virtual GXNode* drawingNode() { return this; }
    // The rectangle of its own space that draw() covers, when it can tell:
    // the content rectangle, unless it draws elsewhere.
    virtual bool drawnRect(GXRect& local) const;
    // A layer whose subtree changes often over a still window (coins flying
    // over the board): while nothing drawn before it changes, the director
    // puts that part of the window back from a copy and draws from the layer on.
    void setAnimationLayer(bool layer);
    bool isAnimationLayer() const { return m_bAnimationLayer; }

protected:
    virtual void settle() {}
    // A frame redrawing part of the window leaves out a subtree drawn elsewhere.
    bool outsideLimitedFrame();
    // After the subtree was drawn: its box, from its own and its children's.
    void noteDrawnSubtree();
    // After a visit that drew the subtree from a picture of it: what it drew.
    void noteDrawnPicture(const GXRect& pixels);
    // draw(), noting whether it drew anything.
    void drawNotingBlank();
    // Sets the stamp here and on every ancestor, and tells GXDamage where the change was.
    // `changed` is the node whose pixels changed (null: none known), `moved`
    // whether it only moved with its subtree, `added` whether it was just
    // added as a child; `removed` a child taken from `changed`.
    void stampUp(unsigned long long stamp, bool geometry, GXNode* changed = nullptr, bool moved = false,
                 bool added = false, const GXNode* removed = nullptr);
    void childrenAlloc();
    void detachChild(GXNode* child, bool doCleanup);
    void insertChild(GXNode* child, int z);

    bool m_bKeepActions = false;
    bool m_bFitInParent = false;
    bool m_bCenterInParent = false;
    float m_fRotationX = 0, m_fRotationY = 0;
    float m_fScaleX = 1, m_fScaleY = 1;
    float m_fVertexZ = 0;
    PositionAttributes m_positionAttributes;
    GXPoint m_obPosition;
    float m_fSkewX = 0, m_fSkewY = 0;
    GXPoint m_obAnchorPointInPoints;
    GXPoint m_obAnchorPoint;
    SizeAttributes m_contentSizeAttributes;
    GXSize m_obContentSize;
    GXAffineTransform m_sAdditionalTransform;
    GXAffineTransform m_sTransform;
    GXAffineTransform m_sInverse;
    int m_nZOrder = 0;
    GXArray* m_pChildren = nullptr;
    GXNode* m_pParent = nullptr;
    int m_nTag = -1;
    std::function<void(void*)> m_userDataDeleter;
    void* m_pUserData = nullptr;
    GXObject* m_pUserObject = nullptr;
    unsigned int m_uOrderOfArrival = 0;
    GXScheduler* m_pScheduler = nullptr;
    GXActionManager* m_pActionManager = nullptr;
    bool m_bRunning = false;
    bool m_bTransformDirty = true;
    bool m_bInverseDirty = true;
    bool m_bAdditionalTransformDirty = false;
    bool m_bVisible = true;
    bool m_bReorderChildDirty = false;
    GXCamera* m_pCamera = nullptr;
    GXGLProgram* m_pShaderProgram = nullptr;
    int m_eGLServerState = 0;
    GXComponentContainer* m_pComponentContainer = nullptr;
    GXDictionary* m_pExtraProperties = nullptr;
    std::string m_assignedName;
    bool m_bDebugged = false;
    int m_nCanMask = 2;
    bool m_bIgnoreAnchorPointForPosition = false;
    GXGridBase* m_pGrid = nullptr;
    unsigned long long m_uContentStamp = 0;
    DrawnBox m_drawnBox;
    bool m_bPainted = false;
    bool m_bChangeListed = false;
    bool m_bSettlePending = false;
    bool m_bAnimationLayer = false;
    friend class GXDamage;
};

namespace extension {
GXPoint getAbsolutePosition(const GXPoint& p, int type, GXNode* parent, const GXSize& container, float scale);
GXSize getAbsoluteSize(const GXSize& s, int type, const GXSize& container, float scale);
void setScaleToFit(GXNode* node, float factor, const GXSize& size);
void centerNodeInParent(GXNode* node, GXNode* parent);
} // namespace extension

} // namespace gx
