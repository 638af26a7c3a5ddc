/*
 * Makes peer identifiers from random bits, a number or text, holding each as a 64-bit value beside
 * its base-36 text. Equality rests on the value, so display names and differing spellings of the
 * same number play no part.
 */
#include "vrnlocal/LocalPeerID.h"

#include <cstdlib>
#include <random>

namespace VRN {

LocalPeerIDGeneric::LocalPeerIDGeneric(std::string displayName, uint64_t value, std::string text)
    : fDisplayName(std::move(displayName)), fValue(value), fText(std::move(text))
{
}

std::shared_ptr<LocalPeerIDGeneric> LocalPeerIDGeneric::createRandom(const std::string& displayName)
{
    std::random_device device;
    const uint64_t high = static_cast<uint32_t>(device());
    const uint64_t low = static_cast<uint32_t>(device());
    const uint64_t value = (high << 32) | low;
    return std::make_shared<LocalPeerIDGeneric>(displayName, value, encode(value));
}

std::shared_ptr<LocalPeerIDGeneric> LocalPeerIDGeneric::fromValue(const std::string& displayName, uint64_t value)
{
    return std::make_shared<LocalPeerIDGeneric>(displayName, value, encode(value));
}

std::shared_ptr<LocalPeerIDGeneric> LocalPeerIDGeneric::fromText(const std::string& displayName,
                                                                 const std::string& text)
{
    return std::make_shared<LocalPeerIDGeneric>(displayName, decode(text), text);
}

bool LocalPeerIDGeneric::isEqual(const std::shared_ptr<LocalPeerID>& other) const
{
    auto generic = std::dynamic_pointer_cast<LocalPeerIDGeneric>(other);
    return generic && generic->fValue == fValue;
}

// Thirteen digits are needed because 36^12 is below 2^64 and 36^13 above it. Filled from the
// right, 36 becomes eleven zeros followed by "10".
std::string LocalPeerIDGeneric::encode(uint64_t value)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text(13, '0');
    for (int i = 12; i >= 0; --i) {
        text[i] = kDigits[value % 36];
        value /= 36;
    }
    return text;
}

// Parsing stops at the first character that is not a base-36 digit; text with no digits gives 0
// and an overflow gives the largest value.
uint64_t LocalPeerIDGeneric::decode(const std::string& text)
{
    return std::strtoull(text.c_str(), nullptr, 36);
}

} // namespace VRN
