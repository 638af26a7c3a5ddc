#pragma once
// What the online client's connection trusts, apart from the connector
// itself, so that the headers that pass it on need no networking headers.
// Contract: host-name and chain checks cannot be switched off; configured
// pins are always checked, and a connection may ask for the pin check even
// when none is configured.
#include "asyncclient/Framing.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace async {

using PublicKeyDigest = std::array<unsigned char, 32>;

struct TlsSettings {
    // PEM file of trust anchors; empty means the system's store.
    std::string caFile;
    // SHA-256 digests of accepted SubjectPublicKeyInfo encodings. With the
    // pin check asked for and no pin configured every server is refused.
    std::vector<PublicKeyDigest> publicKeyPins;
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(15)};
    std::uint32_t maxFrameLength = kDefaultMaxFrameLength;
};

} // namespace async
