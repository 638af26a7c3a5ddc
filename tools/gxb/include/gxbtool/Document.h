// In-memory form of one layout file, record for record as the file holds
// it: the script flag, the timelines with their callback and sound
// channels, the auto-play id and the node tree. Strings are kept as text;
// the string table is built by the encoder and resolved by the decoder.
// Values are lists of atoms laid out as valueFields/keyframeFields say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gxbtool {

// One field of a value: a float, an integer (signed, unsigned, bool, byte
// or event bits) or a text, as its Field says.
struct Atom {
    float f = 0;
    int64_t i = 0;
    std::string s;
};

struct Property {
    int type = 0;
    std::string name;
    uint8_t platform = 0;
    std::vector<Atom> value;
};

struct Keyframe {
    float time = 0;
    uint32_t easing = 0;
    float easingOption = 0; // only for easings with an option
    std::vector<Atom> value;
};

struct AnimatedProperty {
    std::string name;
    int type = 0;
    std::vector<Keyframe> keyframes;
};

struct AnimatedSequence {
    uint32_t sequenceId = 0;
    std::vector<AnimatedProperty> properties;
};

struct CallbackKey {
    float time = 0;
    std::string name;
    uint32_t target = 0;
};

struct SoundKey {
    float time = 0;
    std::string file;
    float pitch = 1, pan = 0, gain = 1;
};

struct Sequence {
    float duration = 0;
    std::string name;
    uint32_t id = 0;
    int32_t chained = -1;
    std::vector<CallbackKey> callbacks;
    std::vector<SoundKey> sounds;
};

struct Node {
    std::string className;
    std::string controller; // only written when the file is script controlled
    uint32_t memberTarget = 0;
    std::string memberName; // only written when memberTarget is not 0
    std::vector<AnimatedSequence> animated;
    std::vector<Property> properties;
    std::vector<Property> extra;
    std::vector<Node> children;
};

struct Layout {
    bool scriptControlled = false;
    std::vector<Sequence> sequences;
    int32_t autoPlay = -1;
    Node root;
};

} // namespace gxbtool
