#include "gxext/layout/GXBRecords.h"

namespace gx {
namespace extension {

namespace {
template <class T>
T* autoreleased(T* object)
{
    object->autorelease();
    return object;
}
} // namespace

GXBValue* GXBValue::createInt(int value)
{
    auto* v = new GXBValue();
    v->_number.i = value;
    v->_type = kIntValue;
    return autoreleased(v);
}

GXBValue* GXBValue::createFloat(float value)
{
    auto* v = new GXBValue();
    v->_number.f = value;
    v->_type = kFloatValue;
    return autoreleased(v);
}

GXBValue* GXBValue::createBool(bool value)
{
    auto* v = new GXBValue();
    v->_number.i = value ? 1 : 0;
    v->_type = kBoolValue;
    return autoreleased(v);
}

GXBValue* GXBValue::createUnsignedChar(unsigned char value)
{
    auto* v = new GXBValue();
    v->_number.i = value;
    v->_type = kUnsignedCharValue;
    return autoreleased(v);
}

GXBValue* GXBValue::createString(const std::string& value)
{
    auto* v = new GXBValue();
    v->_text = value;
    v->_type = kStringValue;
    return autoreleased(v);
}

gxColor3BWapper* gxColor3BWapper::create(const gxColor3B& color)
{
    auto* w = new gxColor3BWapper();
    w->_color = color;
    return autoreleased(w);
}

GXBKeyframe::~GXBKeyframe()
{
    if (_value)
        _value->release();
}

GXBKeyframe* GXBKeyframe::create() { return autoreleased(new GXBKeyframe()); }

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

GXBSequenceProperty* GXBSequenceProperty::create() { return autoreleased(new GXBSequenceProperty()); }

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

GXBSequence* GXBSequence::create() { return autoreleased(new GXBSequence()); }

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
