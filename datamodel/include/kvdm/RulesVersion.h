#pragma once
// The set of rules corrections a game is played under.
#include <memory>

namespace google {
namespace protobuf {
class Message;
}
}

namespace pb {
class RulesVersion;
}

namespace kvdm {

class RulesVersion {
public:
    RulesVersion();                                   // every fix on
    RulesVersion(const RulesVersion& other);          // exact copy (absent reads false)
    RulesVersion& operator=(const RulesVersion& other);
    ~RulesVersion();

    static std::unique_ptr<RulesVersion> fromPb(const pb::RulesVersion& message);
    static const RulesVersion& current();
    void toPb(pb::RulesVersion& message) const;
    const pb::RulesVersion& message() const { return *_message; }

    bool fix4050() const;
    bool fix4037() const;
    bool fix4045() const;
    bool fix4051() const;
    bool fix4083() const;
    bool fix4275() const;
    bool fix4287() const;
    bool fix4280() const;
    bool fix4286() const;
    bool fix4265() const;

private:
    std::unique_ptr<pb::RulesVersion> _message;
};

bool hasNoUnknownFields(const google::protobuf::Message& message);

} // namespace kvdm
