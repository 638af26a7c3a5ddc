/*
 * Keeps an ordered list of token pointers and offers queries by type and race, set-like operations
 * and protobuf save and load. Membership tests compare pointers, while intersectWith and loadFrom
 * compare token ids. Duplicates are legal, so operations differ in how many copies they drop or
 * keep. Race queries take the GameState because a race token needs it to tell its race. Tokens are
 * not deleted here, so they must outlive the list.
 */
#include "kvdm/Tokens.h"

#include "kvdm/GameBox.h"
#include "kvdm/Token.h"

#include "Util.h"

#include <algorithm>
#include <map>

#include "gameObjects.pb.h"

namespace kvdm {

const Tokens& Tokens::emptyList()
{
    static const Tokens empty;
    return empty;
}

bool Tokens::contains(const Token* token) const
{
    return std::find(_tokens.begin(), _tokens.end(), token) != _tokens.end();
}

bool Tokens::hasType(const std::string& typeName) const
{
    return firstOfType(typeName) != nullptr;
}

Tokens Tokens::ofType(const std::string& typeName) const
{
    Tokens out;
    for (const Token* t : _tokens)
        if (t->typeName() == typeName)
            out.add(t);
    return out;
}

const Token* Tokens::firstOfType(const std::string& typeName) const
{
    for (const Token* t : _tokens)
        if (t->typeName() == typeName)
            return t;
    return nullptr;
}

bool Tokens::anyOf(const std::function<bool(const Token*)>& predicate) const
{
    for (const Token* t : _tokens)
        if (predicate(t))
            return true;
    return false;
}

// Calls the predicate on the first token of each type only, in list order, and stops at the first
// true.
bool Tokens::anyOfEachType(const std::function<bool(const Token*)>& predicate) const
{
    // Points at the tokens' own type names to avoid copying strings, which relies on typeName()
    // returning a reference that lasts for the whole loop.
    std::vector<const std::string*> seen;
    for (const Token* t : _tokens) {
        bool met = false;
        for (const std::string* s : seen)
            if (*s == t->typeName()) {
                met = true;
                break;
            }
        if (met)
            continue;
        seen.push_back(&t->typeName());
        if (predicate(t))
            return true;
    }
    return false;
}

bool Tokens::anyTypeGroup(const std::function<bool(const std::string&, const List&)>& predicate) const
{
    // The map hands the groups over in order of type name, not list order; inside a group the list
    // order is kept.
    std::map<std::string, List> groups;
    for (const Token* t : _tokens)
        groups[t->typeName()].push_back(t);
    for (const auto& g : groups)
        if (predicate(g.first, g.second))
            return true;
    return false;
}

int Tokens::countRaceTokens() const
{
    int n = 0;
    for (const Token* t : _tokens)
        if (t->isRaceToken())
            ++n;
    return n;
}

// Mountains fall in neither count, so the two counts need not add up to the size of the list.
int Tokens::countOtherTokens() const
{
    int n = 0;
    for (const Token* t : _tokens)
        if (!t->isRaceToken() && !t->isMountain())
            ++n;
    return n;
}

int Tokens::countTokensOfRace(GameState& state, const Race* race) const
{
    // Counted in place: no scratch list needed in the planners' inner loops.
    int n = 0;
    for (const Token* t : _tokens)
        if (t->isRaceToken() && static_cast<const RaceToken*>(t)->race(state) == race)
            ++n;
    return n;
}

void Tokens::raceTokensOf(GameState& state, const Race* race, List& out) const
{
    // Whatever the caller had in out is dropped, which lets one buffer serve many regions, as in
    // readyTroops.
    out.clear();
    for (const Token* t : _tokens)
        if (t->isRaceToken() && static_cast<const RaceToken*>(t)->race(state) == race)
            out.push_back(t);
}

Tokens Tokens::difference(const Tokens& a, const Tokens& b)
{
    // Each entry of b takes out one copy at most: {a, a, b} minus {a} leaves {a, b}.
    Tokens out = a;
    for (const Token* t : b._tokens) {
        auto it = std::find(out._tokens.begin(), out._tokens.end(), t);
        if (it != out._tokens.end())
            out._tokens.erase(it);
    }
    return out;
}

Tokens Tokens::unionOf(const Tokens& a, const Tokens& b)
{
    // Copies already in a stay, and b adds only what is absent: {a, a} with {a, b} gives {a, a,
    // b}.
    Tokens out = a;
    for (const Token* t : b._tokens)
        if (!out.contains(t))
            out.add(t);
    return out;
}

void Tokens::saveTo(pb::Tokens& message) const
{
    for (const Token* t : _tokens)
        tokenIdToPb(t->id(), *message.add_token());
}

void Tokens::append(const Tokens& other)
{
    _tokens.insert(_tokens.end(), other._tokens.begin(), other._tokens.end());
}

void Tokens::remove(const Token* token)
{
    // Drops every copy of the token, unlike difference.
    _tokens.erase(std::remove(_tokens.begin(), _tokens.end(), token), _tokens.end());
}

void Tokens::removeType(const std::string& typeName)
{
    _tokens.erase(std::remove_if(_tokens.begin(), _tokens.end(),
                                 [&](const Token* t) { return t->typeName() == typeName; }),
                  _tokens.end());
}

void Tokens::appendUnique(const Tokens& other)
{
    for (const Token* t : other._tokens)
        if (!contains(t))
            add(t);
}

void Tokens::intersectWith(const Tokens& other)
{
    // set_intersection needs both ranges sorted by the same key, so the result comes out in id
    // order and the list's former order is lost.
    auto byId = [](const Token* a, const Token* b) { return a->id() < b->id(); };
    List a = _tokens, b = other._tokens, out;
    std::sort(a.begin(), a.end(), byId);
    std::sort(b.begin(), b.end(), byId);
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), byId);
    _tokens = std::move(out);
}

void Tokens::loadFrom(const pb::Tokens& message, const GameBox& box)
{
    // When the ids already match in number and order, the present pointers stay and no lookup is
    // made. A null entry counts as a mismatch.
    if (_tokens.size() == static_cast<size_t>(message.token_size())) {
        bool same = true;
        for (size_t i = 0; i < _tokens.size() && same; ++i)
            same = _tokens[i] && _tokens[i]->id() == tokenIdFromPb(message.token(static_cast<int>(i)));
        if (same)
            return;
    }
    // Built aside, so an unknown id raises while the current list is still untouched.
    List loaded;
    loaded.reserve(static_cast<size_t>(message.token_size()));
    for (const auto& id : message.token()) {
        const Token* t = box.tokenById(tokenIdFromPb(id));
        if (!t)
            detail::raise(detail::format("unknown token %d", tokenIdFromPb(id)));
        loaded.push_back(t);
    }
    _tokens = std::move(loaded);
}

} // namespace kvdm
