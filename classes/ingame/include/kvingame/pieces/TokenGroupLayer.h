#pragma once
// One stack of tokens of one type: the token picture (its decline picture
// for a declined race), its shadow, a count label when it holds more than
// one, a scale and a rotation. It is also the dragged thing of drag and
// drop: touches on the picture go to its delegate (the token group layer
// manager), which lifts, moves and drops it.
//
// Contract:
// - The layer does not own its tokens (they belong to the game box) and
//   keeps the game by plain pointer: its owner keeps the game alive.
// - Touches are taken only over the token picture and its count badge, and
//   only while touch is enabled (the delegate refreshes that); a press that
//   does not move past the drag threshold is reported as a tap, one that
//   moved past it while the delegate would not begin its drag as a refused
//   drag.
// - split keeps the first n tokens; copy has the same tokens and looks.
// - The count label's node carries the assigned name "tokenCount"; it stays
//   upright at the stack's lower right on screen, however the layer turns.
// - The stack's own pictures (tokens, shadow, count, corner marker) are
//   rebuilt as its tokens or looks change; what others add to the layer
//   (a lifted stack, the die beside the hand) stays.
// - Drawn as one picture, a stack at an opacity between 0 and 255 is drawn
//   through a render texture at that opacity, so no token shows through the
//   one above it; otherwise each picture takes the opacity itself.
// - Drag notifications are posted through VRN::NotificationCenter, any sender.
// - Main thread only.
#include "gx/GXLayer.h"
#include "gx/GXTypes.h"

#include <VRN/NotificationCenter.h>

#include <functional>
#include <string>
#include <vector>

namespace gx {
class GXSmartLayer;
class GXSprite;
class GXTouch;
class GXEvent;
} // namespace gx
namespace kvdm {
class Game;
class Token;
class Location;
} // namespace kvdm

namespace kvapp {

class TokenGroupLayer;

extern const std::string TokenGroupLayerDidStartDrag;
extern const std::string TokenGroupLayerDidDrop;
extern const std::string TokenGroupLayerDidCancelDrag;

class TokenGroupLayerNotification : public VRN::Notification {
public:
    TokenGroupLayerNotification(const std::string& name, TokenGroupLayer* layer)
        : VRN::Notification(name, layer), _layer(layer)
    {}
    TokenGroupLayer* getLayer() const { return _layer; }

private:
    TokenGroupLayer* _layer;
};

class TokenGroupLayerDidDropNotification : public TokenGroupLayerNotification {
public:
    TokenGroupLayerDidDropNotification(TokenGroupLayer* layer, bool acceptedByTarget)
        : TokenGroupLayerNotification(TokenGroupLayerDidDrop, layer), _accepted(acceptedByTarget)
    {}
    // A drop target (not the map) took the layer.
    bool wasAcceptedByDropTarget() const { return _accepted; }

private:
    bool _accepted;
};

// The manager's side of a layer. Points are world points.
class TokenGroupLayerDelegate {
public:
    virtual ~TokenGroupLayerDelegate() = default;
    virtual gx::GXNode* getDragNode() = 0;
    virtual void refreshTouchState(TokenGroupLayer* layer) = 0;
    // True when a drag of this layer starts now.
    virtual bool tokenGroupLayerDragBegan(TokenGroupLayer* layer, const gx::GXPoint& point) = 0;
    virtual void tokenGroupLayerDragMoved(TokenGroupLayer* layer, const gx::GXPoint& point) = 0;
    virtual void tokenGroupLayerDragEnded(TokenGroupLayer* layer, const gx::GXPoint& point) = 0;
    virtual void tokenGroupLayerDragCancelled(TokenGroupLayer* layer) = 0;
    virtual void tokenGroupLayerTapped(TokenGroupLayer* layer, const gx::GXPoint& point) = 0;
    // A press that moved as a drag the delegate did not begin, let go at the point; a tap unless overridden.
    virtual void tokenGroupLayerDragRefused(TokenGroupLayer* layer, const gx::GXPoint& point)
    {
        tokenGroupLayerTapped(layer, point);
    }
    // Notices from drop targets; code 2: a target outside the map.
    virtual void tokenGroupLayerHover(TokenGroupLayer* layer, const kvdm::Location& location, int code) = 0;
    virtual void tokenGroupLayerDrop(TokenGroupLayer* layer, const kvdm::Location& location, int code) = 0;
};

class TokenGroupLayer : public gx::GXLayer {
public:
    using Tokens = std::vector<const kvdm::Token*>;
    using Completion = std::function<void(TokenGroupLayer*)>;
    static constexpr float kLiftSeconds = 0.15f;
    static constexpr float kFlightEaseRate = 1.5f;
    static constexpr int kActionTag = 10;

    static TokenGroupLayer* create(kvdm::Game* game, const std::string& typeName);
    std::string getType() const override { return "TokenGroupLayer"; }

    const std::string& getTypeName() const { return _typeName; }
    kvdm::Game* getGame() const { return _game; }
    void setTokens(const Tokens& tokens);
    const Tokens& getTokens() const { return _tokens; }
    // True when the same tokens now want another picture (their race went into decline).
    bool isPictureStale() const { return !_tokens.empty() && pictureName() != _pictureName; }
    const kvdm::Token* getFirstToken() const { return _tokens.empty() ? nullptr : _tokens.front(); }
    size_t count() const { return _tokens.size(); }

    void setDelegate(TokenGroupLayerDelegate* delegate);
    TokenGroupLayerDelegate* getDelegate() const { return _delegate; }
    gx::GXPoint getWorldPosition();
    void setColor(const gx::gxColor3B& color);
    gx::gxColor3B getColor() const { return _color; }
    void setGroupOpacity(unsigned char opacity);
    unsigned char getGroupOpacity() const { return _opacity; }
    void setDrawnAsOnePicture(bool onePicture);
    bool isDrawnAsOnePicture() const { return _onePicture; }
    void setTokenScale(float scale);
    float getTokenScale() const { return _tokenScale; }
    // Scale of the count label (the board's global count label scale).
    void setCountLabelScale(float scale);
    // The count beside the chip rather than over its corner: for chips too small to show under it.
    void setCountBesideToken(bool beside);
    // Empty: no shadow.
    void setShadowImage(const std::string& name);

    bool isMoving() const { return _moving; }
    void setMoving(bool moving) { _moving = moving; }
    bool isWholeStack() const { return _wholeStack; }
    void setWholeStack(bool wholeStack) { _wholeStack = wholeStack; }
    // The picture's size at the token scale: its touch area, the count badge's aside.
    gx::GXSize getTokenSize() const;
    // A picture in one top corner of the top token (empty name: none). It
    // stays through rebuilds and is not copied: it marks one lifted stack.
    void setCornerMarker(const std::string& image, bool rightSide);
    const std::string& getCornerMarker() const { return _cornerImage; }
    bool isCornerMarkerOnRight() const { return _cornerRight; }
    gx::GXSprite* getCornerMarkerSprite() const { return _corner; }
    // The top picture of the stack (none while the stack is empty).
    gx::GXSprite* getTopPicture() const { return _picture; }

    // Keeps the first n tokens; the rest go to a new layer of the same type
    // and looks (not added anywhere), or null when nothing is left over.
    TokenGroupLayer* split(size_t keep);
    TokenGroupLayer* copy() const;
    // Moves into the delegate's drag node keeping its place and rotation on
    // screen, then scales to `scale` over kLiftSeconds.
    void lift(float scale);
    // Moves to a point of its parent after a delay, eased in and out.
    void fly(float delay, float duration, const gx::GXPoint& to, const Completion& completion);
    void stop();

    // Desktop targets: a lifted layer stays centred under the pointer
    // (touch screens raise it above the finger).
    static void setDesktopPointerMode(bool on);
    static bool isDesktopPointerMode();

    // gx::GXLayer
    bool init() override;
    void setRotation(float degrees) override;
    void registerWithTouchDispatcher() override;
    bool gxTouchBegan(gx::GXTouch* touch, gx::GXEvent* event) override;
    void gxTouchMoved(gx::GXTouch* touch, gx::GXEvent* event) override;
    void gxTouchEnded(gx::GXTouch* touch, gx::GXEvent* event) override;
    void gxTouchCancelled(gx::GXTouch* touch, gx::GXEvent* event) override;

protected:
    TokenGroupLayer() = default;
    ~TokenGroupLayer() override;

private:
    void rebuild();
    void buildPictures();
    unsigned char pieceOpacity() const { return _onePicture ? 255 : _opacity; }
    void rebuildCount();
    void placeCount();
    void rebuildCorner();
    bool pictureContains(const gx::GXPoint& world);
    void refreshPicture();
    std::string pictureName() const;

    kvdm::Game* _game = nullptr;
    std::string _typeName;
    Tokens _tokens;
    TokenGroupLayerDelegate* _delegate = nullptr;
    gx::GXSmartLayer* _face = nullptr; // holds the stack's own pictures
    gx::GXSprite* _picture = nullptr;
    gx::GXSprite* _shadow = nullptr;
    gx::GXSprite* _corner = nullptr;
    std::string _cornerImage;
    bool _cornerRight = false;
    gx::GXNode* _countNode = nullptr;
    std::string _pictureName, _shadowName;
    gx::gxColor3B _color{255, 255, 255};
    unsigned char _opacity = 255;
    float _tokenScale = 1, _countLabelScale = 1;
    bool _countBeside = false;
    bool _moving = false, _wholeStack = false;
    bool _onePicture = false;
    // Touch in progress: pressed, then dragging once past the threshold.
    gx::GXTouch* _touch = nullptr;
    gx::GXPoint _touchStart;
    bool _dragging = false;
    bool _dragRefused = false; // this press asked for a drag the delegate did not begin
};

} // namespace kvapp
