#include "gxext/layout/GXBRecords.h"

namespace gx {
namespace extension {

GXBValue* GXBValue::createInt(int value)
{
    auto* v = new GXBValue();
    v->_number.i = value;
    v->_type = kIntValue;
    return gxKeepIfInitialised(v, true);
}

GXBValue* GXBValue::createFloat(float value)
{
    auto* v = new GXBValue();
    v->_number.f = value;
    v->_type = kFloatValue;
    return gxKeepIfInitialised(v, true);
}

GXBValue* GXBValue::createBool(bool value)
{
    auto* v = new GXBValue();
    v->_number.i = value ? 1 : 0;
    v->_type = kBoolValue;
    return gxKeepIfInitialised(v, true);
}

GXBValue* GXBValue::createUnsignedChar(unsigned char value)
{
    auto* v = new GXBValue();
    v->_number.i = value;
    v->_type = kUnsignedCharValue;
    return gxKeepIfInitialised(v, true);
}

GXBValue* GXBValue::createString(const std::string& value)
{
    auto* v = new GXBValue();
    v->_text = value;
    v->_type = kStringValue;
    return gxKeepIfInitialised(v, true);
}

gxColor3BWapper* gxColor3BWapper::create(const gxColor3B& color)
{
    auto* w = new gxColor3BWapper();
    w->_color = color;
    return gxKeepIfInitialised(w, true);
}

GXBKeyframe::~GXBKeyframe()
{
    if (_value)
        _value->release();
}

GXBKeyframe* GXBKeyframe::create() { return gxKeepIfInitialised(new GXBKeyframe(), true); }

void GXBKeyframe::setValue(GXObject* value)
{
    if (value == _value)
        return;
    if (value)
        value->retain();
    if (_value)
        _value->release();
    _value = value;
}

GXBSequenceProperty::GXBSequenceProperty() { init(); }

GXBSequenceProperty::~GXBSequenceProperty()
{
    if (_keyframes)
        _keyframes->release();
}

GXBSequenceProperty* GXBSequenceProperty::create() { return gxKeepIfInitialised(new GXBSequenceProperty(), true); }

bool GXBSequenceProperty::init()
{
    if (_keyframes)
        _keyframes->release();
    _keyframes = new GXArray();
    return true;
}

GXBSequence::~GXBSequence()
{
    if (_callbackChannel)
        _callbackChannel->release();
    if (_soundChannel)
        _soundChannel->release();
}

GXBSequence* GXBSequence::create() { return gxKeepIfInitialised(new GXBSequence(), true); }

namespace {
void assignRetained(GXBSequenceProperty*& slot, GXBSequenceProperty* value)
{
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}
} // namespace

void GXBSequence::setCallbackChannel(GXBSequenceProperty* channel) { assignRetained(_callbackChannel, channel); }

void GXBSequence::setSoundChannel(GXBSequenceProperty* channel) { assignRetained(_soundChannel, channel); }

} // namespace extension
} // namespace gx
