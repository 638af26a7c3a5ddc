/*
 * Wraps a protobuf message of rule switches behind plain getters. A default object has its
 * switches on, while one made by fromPb takes exactly what the message says, so a switch missing
 * there reads as the protobuf field default.
 */
#include "kvdm/RulesVersion.h"

#include "gameObjects.pb.h"

namespace kvdm {

RulesVersion::RulesVersion() : _message(std::make_unique<pb::RulesVersion>())
{
    _message->set_fix4050(true);
    _message->set_fix4037(true);
    _message->set_fix4045(true);
    _message->set_fix4051(true);
    _message->set_fix4083(true);
    _message->set_fix4275(true);
    _message->set_fix4287(true);
    _message->set_fix4280(true);
    _message->set_fix4286(true);
    _message->set_fix4265(true);
}

// Delegating allocates the message; the copy then replaces the values it was given.
RulesVersion::RulesVersion(const RulesVersion& other) : RulesVersion()
{
    _message->CopyFrom(*other._message);
}

RulesVersion& RulesVersion::operator=(const RulesVersion& other)
{
    // Copies the contents, so two objects do not share a message.
    _message->CopyFrom(*other._message);
    return *this;
}

RulesVersion::~RulesVersion() = default;

std::unique_ptr<RulesVersion> RulesVersion::fromPb(const pb::RulesVersion& message)
{
    auto version = std::make_unique<RulesVersion>();
    // CopyFrom clears the target first, so none of the switched-on defaults survive.
    version->_message->CopyFrom(message);
    return version;
}

const RulesVersion& RulesVersion::current()
{
    static const RulesVersion instance;
    return instance;
}

void RulesVersion::toPb(pb::RulesVersion& message) const
{
    message.CopyFrom(*_message);
}

bool RulesVersion::fix4050() const { return _message->fix4050(); }
bool RulesVersion::fix4037() const { return _message->fix4037(); }
bool RulesVersion::fix4045() const { return _message->fix4045(); }
bool RulesVersion::fix4051() const { return _message->fix4051(); }
bool RulesVersion::fix4083() const { return _message->fix4083(); }
bool RulesVersion::fix4275() const { return _message->fix4275(); }
bool RulesVersion::fix4287() const { return _message->fix4287(); }
bool RulesVersion::fix4280() const { return _message->fix4280(); }
bool RulesVersion::fix4286() const { return _message->fix4286(); }
bool RulesVersion::fix4265() const { return _message->fix4265(); }

bool hasNoUnknownFields(const google::protobuf::Message& message)
{
    // Looks at the top level only, since nested messages hold their unknown fields themselves.
    return message.GetReflection()->GetUnknownFields(message).empty();
}

} // namespace kvdm
