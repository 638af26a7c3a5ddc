/*
 * Wraps a vector of const token pointers with lookups by type, race or predicate, plus edits that
 * touch the list and not the tokens' lifetime. The short members forward straight to the vector,
 * so its rules apply: iterators, and the reference from list(), see later edits and may go stale
 * once the list grows or shrinks. Filters such as ofType and the set operations difference and
 * unionOf return new lists, while intersectWith and appendUnique change the list they are called
 * on.
 */
#pragma once
// A list of non-owning token pointers in insertion order (the game box owns
// every token).
#include <functional>
#include <string>
#include <vector>

namespace pb {
class Tokens;
}

namespace kvdm {

class Token;
class GameState;
class GameBox;
class Race;
class RaceToken;

class Tokens {
public:
    using List = std::vector<const Token*>;

    Tokens() = default;
    Tokens(std::initializer_list<const Token*> tokens) : _tokens(tokens) {}
    explicit Tokens(List tokens) : _tokens(std::move(tokens)) {}

    static const Tokens& emptyList();

    size_t size() const { return _tokens.size(); }
    bool empty() const { return _tokens.empty(); }
    const Token* operator[](size_t i) const { return _tokens[i]; }
    // Throws std::out_of_range past the end; operator[] makes no such check, so its index must be
    // below size().
    const Token* at(size_t i) const { return _tokens.at(i); }
    List::const_iterator begin() const { return _tokens.begin(); }
    List::const_iterator end() const { return _tokens.end(); }
    const List& list() const { return _tokens; }
    bool contains(const Token* token) const;
    // Order and duplicates count: {a, b} differs from {b, a}.
    bool operator==(const Tokens& other) const { return _tokens == other._tokens; }

    bool hasType(const std::string& typeName) const;
    Tokens ofType(const std::string& typeName) const;
    const Token* firstOfType(const std::string& typeName) const;
    bool anyOf(const std::function<bool(const Token*)>& predicate) const;
    bool anyOfEachType(const std::function<bool(const Token*)>& predicate) const;
    bool anyTypeGroup(const std::function<bool(const std::string&, const List&)>& predicate) const;
    int countRaceTokens() const;
    int countOtherTokens() const;
    int countTokensOfRace(GameState& state, const Race* race) const;
    void raceTokensOf(GameState& state, const Race* race, List& out) const;
    static Tokens difference(const Tokens& a, const Tokens& b);
    static Tokens unionOf(const Tokens& a, const Tokens& b);
    void saveTo(pb::Tokens& message) const;

    // Adds without looking for duplicates, so the same token can be listed twice.
    void add(const Token* token) { _tokens.push_back(token); }
    void append(const Tokens& other);
    void clear() { _tokens.clear(); }
    void remove(const Token* token);
    void removeType(const std::string& typeName);
    void appendUnique(const Tokens& other);
    void intersectWith(const Tokens& other);
    // Identifiers the box does not hold are refused with VRN::Exception and
    // leave the list unchanged.
    void loadFrom(const pb::Tokens& message, const GameBox& box);

private:
    List _tokens;
};

} // namespace kvdm
