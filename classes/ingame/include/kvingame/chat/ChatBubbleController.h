#pragma once
// The speech bubble that shows one received chat message, with its
// emoticon, next to the player who sent it. The player panels make it with
// one of the layouts "ChatBubbleUpController", "ChatBubbleDownController",
// "ChatBubbleLeftController", "ChatBubbleRightController".
//
// Contract:
// - create loads the layout (VRN::Exception when it cannot), fits the text
//   (font shrinking down to 10; only a text too long even then is cut at
//   the bubble's edges) and the emoticon "emoticon_%d_L.png" into a bubble
//   between the layout's "minBox" size and its own size, and places it in
//   the parent with the tail ("hotspot") on the target's centre, clamped
//   inside the parent, fading in, with the sound "plooop". Its root is named
//   "chatBubble".
// - An emoticon number of 0 or less, or one without a picture, shows none.
// - The bubble dismisses itself (0.1 s fade) after autoDismissDelay()
//   seconds (15), on a tap, or on its "close" button; remove() takes it away
//   at once and cancels the pending dismissal.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <string>

namespace gx {
class GXLabelTTF;
namespace extension {
class GXScale9Sprite;
}
} // namespace gx

namespace kvapp {

class ChatBubbleController : public gx::extension::NodeController {
public:
    static gx::GXObjectPtr<ChatBubbleController> create(const std::string& layoutName, gx::GXNode* parent,
                                                        gx::GXNode* target, const std::string& text, int emoticon);
    ~ChatBubbleController() override;

    void setContent(const std::string& text, int emoticon);
    void place(gx::GXNode* parent, gx::GXNode* target);
    void dismiss();
    void remove();
    void close(gx::GXObject* sender, unsigned int event);

    gx::GXNode* getEmoticonNode() const { return _emoticon; }
    gx::GXLabelTTF* getLabel() const;
    gx::GXNode* getHotspot() const { return _hotspot; }
    gx::GXNode* getCloseButton() const { return _closeButton; }
    bool isShown() const;

    // Seconds before a bubble goes by itself; a seam for tests.
    static float autoDismissDelay();
    static void setAutoDismissDelay(float seconds);

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    ChatBubbleController() = default;
    static float _margin(gx::GXNode* node);
    static void _setMargin(gx::GXNode* node, float margin);

    gx::GXNode* _hotspot = nullptr;
    gx::GXNode* _background = nullptr;
    gx::GXNode* _label = nullptr;
    gx::GXNode* _minBox = nullptr;
    gx::GXNode* _emoticon = nullptr;
    gx::GXNode* _closeButton = nullptr;
    gx::GXSize _minSize;
    gx::GXSize _maxSize;
    float _fontSize = 18.0f;
    float _labelMargin = 0, _emoticonMargin = 0, _hotspotMargin = 0, _closeButtonMargin = 0;
    float _closeButtonRight = 0;
};

} // namespace kvapp
