#pragma once
// Identity of one peer of a local game: the interface compared by value, and
// the generic 64-bit identifier with its 13-digit base-36 text form.
#include <cstdint>
#include <memory>
#include <string>

namespace VRN {

// Names one peer of a local game; two identifiers are the same peer when
// their 64-bit values are equal.
class LocalPeerID : public std::enable_shared_from_this<LocalPeerID> {
public:
    virtual ~LocalPeerID() = default;
    virtual std::string getDisplayName() const = 0;
    virtual bool isEqual(const std::shared_ptr<LocalPeerID>& other) const = 0;
};

class LocalPeerIDGeneric : public LocalPeerID {
public:
    // A new local identifier: 64 bits from the system's random source.
    static std::shared_ptr<LocalPeerIDGeneric> createRandom(const std::string& displayName);
    // From a connect record.
    static std::shared_ptr<LocalPeerIDGeneric> fromValue(const std::string& displayName, uint64_t value);
    // From an advertisement: the text is kept as advertised.
    static std::shared_ptr<LocalPeerIDGeneric> fromText(const std::string& displayName, const std::string& text);

    LocalPeerIDGeneric(std::string displayName, uint64_t value, std::string text);

    std::string getDisplayName() const override { return fDisplayName; }
    bool isEqual(const std::shared_ptr<LocalPeerID>& other) const override;

    uint64_t getValue() const { return fValue; }
    const std::string& getText() const { return fText; }

    // 13 base-36 digits, most significant first.
    static std::string encode(uint64_t value);
    static uint64_t decode(const std::string& text);

private:
    std::string fDisplayName;
    uint64_t fValue;
    std::string fText;
};

} // namespace VRN
