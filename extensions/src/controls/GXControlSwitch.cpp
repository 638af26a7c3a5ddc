/*
 * Draws an on/off switch as a sliding strip seen through a mask, and turns touches into its state.
 * The strip's position, 0 for on and normally negative for off, drives the picture: the layout
 * methods place the parts from it, renderStrip paints pictures and labels into a texture, and draw
 * combines that texture with the mask. setSliderPosition only stores the position, so needsLayout
 * has to follow it. Drags, animated slides through updateTweenAction and direct setOn calls take
 * this path. The control holds its own reference to the strip sprite.
 */
#include "gxext/controls/GXControlSwitch.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXGLProgram.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXRenderTexture.h"
#include "gx/GXTextureAtlas.h"
#include "gx/GXScene.h"
#include "gx/GXTexture2D.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>

namespace gx {
namespace extension {

namespace {
const gxColor3B kPressedThumb{166, 166, 166};
const gxColor3B kRestingThumb{255, 255, 255};

const char* const kVertexShader = "attribute vec4 a_position;\n"
                                  "attribute vec2 a_texCoord;\n"
                                  "attribute vec4 a_color;\n"
                                  "#ifdef GL_ES\n"
                                  "varying lowp vec4 v_fragmentColor;\n"
                                  "varying mediump vec2 v_texCoord;\n"
                                  "#else\n"
                                  "varying vec4 v_fragmentColor;\n"
                                  "varying vec2 v_texCoord;\n"
                                  "#endif\n"
                                  "void main() {\n"
                                  "    gl_Position = GX_MVPMatrix * a_position;\n"
                                  "    v_fragmentColor = a_color;\n"
                                  "    v_texCoord = a_texCoord;\n"
                                  "}\n";

// The strip's colour where the mask is opaque.
const char* const kMaskFragmentShader =
    "#ifdef GL_ES\n"
    "precision lowp float;\n"
    "#endif\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "uniform sampler2D u_mask;\n"
    "void main() {\n"
    "    vec4 texColor = texture2D(u_texture, v_texCoord);\n"
    "    vec4 maskColor = texture2D(u_mask, v_texCoord);\n"
    "    gl_FragColor = v_fragmentColor * vec4(texColor.rgb, maskColor.a * texColor.a);\n"
    "}\n";

template <class T>
void replaceSwitchPart(T*& member, T* value)
{
    if (member == value)
        return;
    if (value)
        value->retain();
    if (member)
        member->release();
    member = value;
}

GXSize sizeOf(GXNode* node) { return node ? node->getContentSize() : GXSize(); }
} // namespace

// ---- the strip sprite

GXControlSwitchSprite::~GXControlSwitchSprite()
{
    for (GXSprite* s : {_onSprite, _offSprite, _thumbSprite})
        if (s)
            s->release();
    if (_onLabel)
        _onLabel->release();
    if (_offLabel)
        _offLabel->release();
    if (_maskTexture)
        _maskTexture->release();
}

bool GXControlSwitchSprite::initWithMaskSprite(GXSprite* mask, GXSprite* on, GXSprite* off, GXSprite* thumb,
                                               GXLabelTTF* onLabel, GXLabelTTF* offLabel, bool vertical)
{
    if (!mask || !on || !off || !thumb || !initWithTexture(mask->getTexture()))
        return false;
    _isVertical = vertical;
    _onPosition = 0;
    // The layout puts the thumb centre at position + on length, and at the off end it should sit
    // half a thumb from the start. With an on sprite 60 wide and a thumb 20 wide the offset is 10
    // - 60 = -50, which puts the centre at 10.
    _offPosition = vertical ? thumb->getContentSize().height / 2 - on->getContentSize().height
                            : thumb->getContentSize().width / 2 - on->getContentSize().width;
    _sliderPosition = _onPosition;
    setOnSprite(on);
    setOffSprite(off);
    setThumbSprite(thumb);
    setOnLabel(onLabel);
    setOffLabel(offLabel);
    // Of the parts, only the thumb becomes a child, so it is drawn apart from the masked strip.
    // The on and off sprites and the labels are kept by reference and painted by renderStrip.
    addChild(thumb);
    setMaskTexture(mask->getTexture());
    if (!buildProgram())
        return false;
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

bool GXControlSwitchSprite::buildProgram()
{
    auto* program = new GXGLProgram();
    const bool ok = program->initWithVertexShaderByteArray(kVertexShader, kMaskFragmentShader);
    if (ok) {
        setShaderProgram(program);
        // OpenGL applies attribute bindings at link time, and uniform locations exist only after
        // it, so bindings, link and lookups have to stay in this order.
        program->addAttribute("a_position", kGXVertexAttrib_Position);
        program->addAttribute("a_color", kGXVertexAttrib_Color);
        program->addAttribute("a_texCoord", kGXVertexAttrib_TexCoords);
        program->link();
        program->updateUniforms();
        _textureLocation = static_cast<unsigned int>(program->getUniformLocationForName("u_texture"));
        _maskLocation = static_cast<unsigned int>(program->getUniformLocationForName("u_mask"));
    }
    program->release();
    return ok;
}

void GXControlSwitchSprite::setMaskTexture(GXTexture2D* texture) { replaceSwitchPart(_maskTexture, texture); }
void GXControlSwitchSprite::setOnSprite(GXSprite* s) { replaceSwitchPart(_onSprite, s); }
void GXControlSwitchSprite::setOffSprite(GXSprite* s) { replaceSwitchPart(_offSprite, s); }
void GXControlSwitchSprite::setThumbSprite(GXSprite* s) { replaceSwitchPart(_thumbSprite, s); }
void GXControlSwitchSprite::setOnLabel(GXLabelTTF* l) { replaceSwitchPart(_onLabel, l); }
void GXControlSwitchSprite::setOffLabel(GXLabelTTF* l) { replaceSwitchPart(_offLabel, l); }

void GXControlSwitchSprite::setSliderPosition(float position)
{
    // The inner std::min covers an on sprite shorter than half the thumb, where the off position
    // is above zero and std::clamp would get reversed bounds. With bounds of -50 and 0, a drag to
    // -70 stays at -50.
    _sliderPosition = std::clamp(position, std::min(_offPosition, _onPosition), _onPosition);
}

void GXControlSwitchSprite::updateTweenAction(float value, const std::string&)
{
    setSliderPosition(value);
    needsLayout();
}

void GXControlSwitchSprite::needsLayout()
{
    if (!_onSprite || !_offSprite || !_thumbSprite || !_maskTexture)
        return;
    if (_isVertical)
        layoutVertical();
    else
        layoutHorizontal();
    renderStrip();
}

void GXControlSwitchSprite::layoutHorizontal()
{
    const float p = _sliderPosition;
    const GXSize on = sizeOf(_onSprite), off = sizeOf(_offSprite), thumb = sizeOf(_thumbSprite);
    const GXSize mask = _maskTexture->getContentSize();
    // With p = -50 and on and off sprites 60 wide, the on centre lands at -20, the off centre at
    // 40 and the thumb at 10, over the seam between the two pictures.
    _onSprite->setPosition(GXPoint(on.width / 2 + p, on.height / 2));
    _offSprite->setPosition(GXPoint(off.width / 2 + on.width + p, off.height / 2));
    _thumbSprite->setPosition(GXPoint(p + on.width, mask.height / 2));
    // The labels move a sixth of the thumb width away from the seam, because the thumb covers half
    // its width of either picture.
    if (_onLabel)
        _onLabel->setPosition(GXPoint(_onSprite->getPositionX() - thumb.width / 6, on.height / 2));
    if (_offLabel)
        _offLabel->setPosition(GXPoint(_offSprite->getPositionX() + thumb.width / 6, off.height / 2));
}

void GXControlSwitchSprite::layoutVertical()
{
    const float p = _sliderPosition;
    const GXSize on = sizeOf(_onSprite), off = sizeOf(_offSprite), thumb = sizeOf(_thumbSprite);
    const GXSize mask = _maskTexture->getContentSize();
    _onSprite->setPosition(GXPoint(on.width / 2, on.height / 2 + p));
    _offSprite->setPosition(GXPoint(on.width / 2, off.height / 2 + off.height + p));
    _thumbSprite->setPosition(GXPoint(mask.width / 2, p + on.height));
    if (_onLabel)
        _onLabel->setPosition(GXPoint(on.width / 2, _onSprite->getPositionY() - thumb.height / 6));
    if (_offLabel)
        _offLabel->setPosition(GXPoint(off.width / 2, _offSprite->getPositionY() + thumb.height / 6));
}

void GXControlSwitchSprite::renderStrip()
{
    const GXSize mask = _maskTexture->getContentSize();
    // The texture is created anew on each layout and takes the mask's size, because the shader
    // samples both with the same coordinates. If none can be made, the strip keeps its previous
    // texture.
    GXRenderTexture* strip = GXRenderTexture::create(static_cast<int>(mask.width), static_cast<int>(mask.height));
    if (!strip)
        return;
    strip->beginWithClear(0, 0, 0, 0);
    // The labels are visited after the pictures so that they end up on top.
    for (GXNode* node : {static_cast<GXNode*>(_onSprite), static_cast<GXNode*>(_offSprite),
                         static_cast<GXNode*>(_onLabel), static_cast<GXNode*>(_offLabel)})
        if (node)
            node->visit();
    strip->end();
    setTexture(strip->getSprite()->getTexture());
    // OpenGL render targets hold their rows bottom up, so the sprite is flipped to show the strip
    // upright.
    setFlipY(true);
}

void GXControlSwitchSprite::draw()
{
    GXGLProgram* program = getShaderProgram();
    if (!program || !getTexture() || !_maskTexture)
        return;
    gxGLUseProgram(program->getProgram());
    program->setUniformsForBuiltins();
    gxGLEnableVertexAttribs(kGXVertexAttribFlag_PosColorTex);
    gxGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The strip goes to unit 0 and the mask to unit 1; each sampler uniform has to name the unit
    // its texture is bound to.
    gxGLBindTexture2DN(0, getTexture()->getName());
    program->setUniformLocationWith1i(static_cast<int>(_textureLocation), 0);
    gxGLBindTexture2DN(1, _maskTexture->getName());
    program->setUniformLocationWith1i(static_cast<int>(_maskLocation), 1);
    // With no buffer bound, OpenGL reads the attribute pointers as client memory; with one bound
    // it would take them as offsets. They point into the local quad, which has to live until
    // glDrawArrays returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const gxV3F_C4B_T2F_Quad quad = getQuad();
    const GLsizei stride = sizeof(gxV3F_C4B_T2F);
    const auto* base = reinterpret_cast<const unsigned char*>(&quad);
    glVertexAttribPointer(kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(gxV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(gxV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(gxV3F_C4B_T2F, colors));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
    glActiveTexture(GL_TEXTURE0);
}

// ---- the switch

GXControlSwitch::~GXControlSwitch()
{
    _fullSpeedLock.reset();
    if (_switchSprite)
        _switchSprite->release();
}

GXControlSwitch* GXControlSwitch::create(GXSprite* mask, GXSprite* on, GXSprite* off, GXSprite* thumb, bool vertical)
{
    auto* s = new GXControlSwitch();
    return gxKeepIfInitialised(s, s->initWithMaskSprite(mask, on, off, thumb, nullptr, nullptr, vertical));
}

bool GXControlSwitch::initWithMaskSprite(GXSprite* mask, GXSprite* on, GXSprite* off, GXSprite* thumb,
                                         GXLabelTTF* onLabel, GXLabelTTF* offLabel, bool vertical)
{
    if (!GXControl::init())
        return false;
    setTouchEnabled(true);
    // Matches the strip, which starts at its on position.
    _on = true;
    auto* sprite = new GXControlSwitchSprite();
    if (!sprite->initWithMaskSprite(mask, on, off, thumb, onLabel, offLabel, vertical)) {
        sprite->release();
        return false;
    }
    _switchSprite = sprite; // the creation reference is ours
    const GXSize size = sprite->getContentSize();
    sprite->setPosition(GXPoint(size.width / 2, size.height / 2));
    addChild(sprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(GXPoint(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void GXControlSwitch::setOn(bool on, bool animated)
{
    _on = on;
    const float target = on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
    if (animated) {
        // Stops a slide still under way, so that two tweens don't pull the position in different
        // directions.
        _switchSprite->stopAllActions();
        // The slide runs at full frame rate: the lock lives as long as the final call.
        auto lock = std::make_shared<FullSpeedFPSLock>();
        _switchSprite->runAction(GXSequence::createWithTwoActions(
            GXActionTween::create(kSlideDuration, "sliderPosition", _switchSprite->getSliderPosition(), target),
            GXCallLambda::create([lock] {})));
    } else {
        _switchSprite->setSliderPosition(target);
        _switchSprite->needsLayout();
    }
    // Sent at once, while an animated slide may still be running, and also when the state was
    // already the same.
    sendActions(GXControlEvent::ValueChanged);
}

void GXControlSwitch::setEnabled(bool enabled)
{
    storeEnabled(enabled);
    if (_switchSprite)
        _switchSprite->setOpacity(enabled ? 255 : 128);
}

void GXControlSwitch::activate()
{
    // Disabled controls ignore keyboard and gamepad activation, the switch too.
    if (!isEnabled())
        return;
    setOn(!_on, true);
}

float GXControlSwitch::along(GXTouch* touch)
{
    const GXPoint p = convertToNodeSpace(touch->getLocation());
    return _switchSprite->isVertical() ? p.y : p.x;
}

bool GXControlSwitch::gxTouchBegan(GXTouch* touch, GXEvent*)
{
    hideTooltips();
    if (!_switchSprite || !isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    if (!_fullSpeedLock)
        _fullSpeedLock = std::make_unique<FullSpeedFPSLock>();
    _moved = false;
    // Remembers where the strip was grabbed so that it doesn't jump to the finger: a touch at 45
    // with the strip at 0 stores 45, and a move to 25 then gives position -20.
    _initialTouchOffset = along(touch) - _switchSprite->getSliderPosition();
    _switchSprite->getThumbSprite()->setColor(kPressedThumb);
    _switchSprite->needsLayout();
    sendActions(GXControlEvent::TouchDown);
    return true;
}

void GXControlSwitch::gxTouchMoved(GXTouch* touch, GXEvent*)
{
    // One move event is enough to count as a drag; there is no minimum distance. _on stays
    // unchanged until finishTouch.
    _moved = true;
    _switchSprite->setSliderPosition(along(touch) - _initialTouchOffset);
    _switchSprite->needsLayout();
}

void GXControlSwitch::finishTouch(GXTouch* touch)
{
    _switchSprite->getThumbSprite()->setColor(kRestingThumb);
    bool on = !_on;
    // A tap flips the state; after a drag, the half in which the finger ends decides. On a strip
    // 70 long, 40 means on and 30 means off.
    if (_moved) {
        const GXSize size = _switchSprite->getContentSize();
        on = along(touch) >= (_switchSprite->isVertical() ? size.height : size.width) / 2;
    }
    // setOn takes its own lock for the slide before the drag's lock is dropped, so there is no gap
    // between the two.
    setOn(on, true);
    _fullSpeedLock.reset();
}

void GXControlSwitch::gxTouchEnded(GXTouch* touch, GXEvent*) { finishTouch(touch); }
// A cancelled touch settles the switch as a release would, including the flip when there was no
// move.
void GXControlSwitch::gxTouchCancelled(GXTouch* touch, GXEvent*) { finishTouch(touch); }

void GXControlSwitch::onExit()
{
    // Drops the lock of a drag in progress; the one for a slide is held by the action that setOn
    // started.
    _fullSpeedLock.reset();
    GXControl::onExit();
}

} // namespace extension
} // namespace gx
