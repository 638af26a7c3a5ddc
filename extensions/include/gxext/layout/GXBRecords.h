#pragma once
// The records a layout's timelines are stored in while a layout file is read:
// value objects of keyframes and custom properties, keyframes, the keyframes
// of one animated property (or of a callback or sound channel) and the
// sequences (timelines) themselves.
//
// Contract:
// - Every record is a reference-counted engine object; the create functions
//   answer autoreleased objects.
// - GXBValue keeps one number (int or float) or a text and its type code;
//   getBoolValue answers whether the number equals 1.
// - A keyframe retains its value (which may be null).
#include "gx/GXArray.h"
#include "gx/GXObject.h"
#include "gx/GXTypes.h"

#include <string>

namespace gx {
namespace extension {

class GXBValue : public GXObject {
public:
    enum Type { kIntValue = 0, kFloatValue = 1, kBoolValue = 2, kUnsignedCharValue = 3, kStringValue = 4 };

    static GXBValue* createInt(int value);
    static GXBValue* createFloat(float value);
    static GXBValue* createBool(bool value);
    static GXBValue* createUnsignedChar(unsigned char value);
    static GXBValue* createString(const std::string& value);

    int getType() const { return _type; }
    int getIntValue() const { return _type == kFloatValue ? static_cast<int>(_number.f) : _number.i; }
    float getFloatValue() const { return _type == kFloatValue ? _number.f : static_cast<float>(_number.i); }
    bool getBoolValue() const { return _type == kFloatValue ? _number.f == 1.0f : _number.i == 1; }
    unsigned char getByteValue() const { return static_cast<unsigned char>(getIntValue()); }
    const std::string& getStringValue() const { return _text; }

private:
    union {
        int i;
        float f;
    } _number{0};
    std::string _text;
    int _type = kIntValue;
};

class gxColor3BWapper : public GXObject {
public:
    static gxColor3BWapper* create(const gxColor3B& color);
    const gxColor3B& getColor() const { return _color; }

private:
    gxColor3B _color{0, 0, 0};
};

class GXBKeyframe : public GXObject {
public:
    ~GXBKeyframe() override;
    static GXBKeyframe* create();

    GXObject* getValue() const { return _value; }
    void setValue(GXObject* value);
    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    int getEasingType() const { return _easingType; }
    void setEasingType(int type) { _easingType = type; }
    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float opt) { _easingOpt = opt; }

private:
    GXObject* _value = nullptr;
    float _time = 0;
    int _easingType = 0;
    float _easingOpt = 0;
};

class GXBSequenceProperty : public GXObject {
public:
    GXBSequenceProperty();
    ~GXBSequenceProperty() override;
    static GXBSequenceProperty* create();
    virtual bool init();

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getType() const { return _type; }
    void setType(int type) { _type = type; }
    GXArray* getKeyframes() const { return _keyframes; }

private:
    std::string _name;
    int _type = 0;
    GXArray* _keyframes = nullptr;
};

class GXBSequence : public GXObject {
public:
    ~GXBSequence() override;
    static GXBSequence* create();

    float getDuration() const { return _duration; }
    void setDuration(float d) { _duration = d; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int id) { _sequenceId = id; }
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int id) { _chainedSequenceId = id; }
    GXBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    void setCallbackChannel(GXBSequenceProperty* channel);
    GXBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(GXBSequenceProperty* channel);

private:
    float _duration = 0;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = -1;
    GXBSequenceProperty* _callbackChannel = nullptr;
    GXBSequenceProperty* _soundChannel = nullptr;
};

} // namespace extension
} // namespace gx
