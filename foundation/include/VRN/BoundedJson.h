#pragma once
// JSON from outside (web answers, files the program keeps, automation lines)
// read with a bound on its nesting. Both readers in use, Boost's property
// tree and RapidJSON's document, recurse once per level, and so do the walks
// over what they build: a few hundred kilobytes of "[" would exhaust the
// stack. Every reader of outside bytes goes through these.
//
// Contract:
// - jsonNestsDeeperThan scans the text once, without recursion: arrays and
//   objects opened outside strings (escapes honoured) count as levels. It
//   tells nothing of whether the text is valid JSON.
// - readJsonTree reads like boost::property_tree::read_json; a text nested
//   deeper than kMaxJsonDepth throws json_parser_error ("nested deeper than
//   100 levels") before any parsing. The tree is untouched on any error.
// - parseJsonDocument parses into the document; false, with the reason in
//   error when given, when the text is nested too deeply or is not JSON.
#include <boost/property_tree/ptree_fwd.hpp>
#include <rapidjson/fwd.h>

#include <cstddef>
#include <istream>
#include <string>

namespace VRN {

// Far beyond any answer or file of ours, far below what the stack takes.
constexpr std::size_t kMaxJsonDepth = 100;

bool jsonNestsDeeperThan(const char* data, std::size_t size, std::size_t maxDepth);

void readJsonTree(const std::string& text, boost::property_tree::ptree& tree);
void readJsonTree(std::istream& in, boost::property_tree::ptree& tree);

bool parseJsonDocument(rapidjson::Document& document, const char* data, std::size_t size, std::string* error = nullptr);

} // namespace VRN
