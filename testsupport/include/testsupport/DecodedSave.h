#pragma once
// Reading a saved game as `protoc --decode=pb.Game` prints it: the blocks and
// token types that screen and program checks compare before and after a move.
//
// Contract:
// - Every function takes protoc's text form and reads it as printed (two
//   spaces per level); a block that is absent gives an empty answer.
// - playerBlock is the "players" block of that local id, without its
//   closing brace.
#include <map>
#include <set>
#include <string>

namespace testsupport {

std::string playerBlock(const std::string& decoded, int localId);
// Every token type id written in the text.
std::multiset<int> tokenTypes(const std::string& text);
std::multiset<int> handTokenTypes(const std::string& decoded, int localId);
// Region index -> the token type ids of its region state.
std::map<int, std::multiset<int>> regionTokenTypes(const std::string& decoded);

} // namespace testsupport
