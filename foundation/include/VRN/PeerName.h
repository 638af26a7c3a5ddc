#pragma once
// Names that arrive from other machines, made fit to keep, send on and show:
// on the local network a player's hello name and "PlayerName", the names in
// the seat table and in outgame news, the host's advertised name; online the
// names of players, partner accounts and games the game server sends.
//
// Contract:
// - The result is valid UTF-8 of at most kMaxPeerNameCharacters code points:
//   each byte that starts no valid sequence becomes U+FFFD; control
//   characters (C0, DEL, C1, NUL among them), line and paragraph separators
//   and the invisible format characters of the Basic Multilingual Plane are
//   dropped: the byte-order mark, the zero-width space and non-joiner, the
//   word joiner and invisible operators, the soft hyphen, and the
//   bidirectional marks, embeddings, overrides and isolates (U+061C,
//   U+200E-200F, U+202A-202E, U+2066-206F). The zero-width joiner stays:
//   joined emoji need it.
// - Sanitising a sanitised name changes nothing. The local host applies it
//   before storing or sending a name on, every client before a name reaches
//   a screen.
#include <cstddef>
#include <string>

namespace VRN {

// The longest name shown, as in the list of joinable games.
inline constexpr std::size_t kMaxPeerNameCharacters = 64;

std::string sanitizePeerName(const std::string& name, std::size_t maxCharacters = kMaxPeerNameCharacters);

} // namespace VRN
