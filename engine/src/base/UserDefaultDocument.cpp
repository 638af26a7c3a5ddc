#include "gx/UserDefaultDocument.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXStream.h"
#include "gx/GXUserDefault.h"

#include <VRN/DurableFiles.h>

#include <tinyxml2.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gx {

namespace {
bool isNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isNameChar(unsigned char c) { return isNameStart(c) || std::isdigit(c) || c == '-' || c == '.'; }

using EntrySink = std::function<void(const tinyxml2::XMLElement&)>;

// The name of the root element whose start tag begins at or after pos; pos
// then stands just past that tag. Empty when there is none.
std::string rootStart(const std::string& text, std::size_t& pos)
{
    while ((pos = text.find('<', pos)) != std::string::npos) {
        if (pos + 1 < text.size() && (text[pos + 1] == '?' || text[pos + 1] == '!')) {
            pos = text.find('>', pos);
            if (pos == std::string::npos)
                return std::string();
            continue;
        }
        std::size_t end = pos + 1;
        while (end < text.size() && isNameChar(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string name = text.substr(pos + 1, end - pos - 1);
        pos = text.find('>', end);
        if (pos == std::string::npos)
            return std::string();
        ++pos;
        return name;
    }
    return std::string();
}

// The entry whose start tag opens at pos, given to take when it parses on its
// own as an element holding only text; returns the position past it, or 0.
// A value never holds '<' (the printer writes "&lt;"): the next '<' after the
// start tag is the entry's closing tag, so nothing further is searched.
std::size_t salvageEntry(const std::string& text, std::size_t pos, const EntrySink& take)
{
    std::size_t nameEnd = pos + 1;
    while (nameEnd < text.size() && isNameChar(static_cast<unsigned char>(text[nameEnd])))
        ++nameEnd;
    const std::string name = text.substr(pos + 1, nameEnd - pos - 1);
    const std::size_t tagEnd = text.find_first_of("<>", nameEnd);
    if (!UserDefaultDocument::isValidKey(name) || tagEnd == std::string::npos || text[tagEnd] == '<')
        return 0;
    std::size_t end = tagEnd + 1;
    if (text[tagEnd - 1] != '/') {
        const std::string closing = "</" + name + ">";
        const std::size_t close = text.find('<', tagEnd);
        if (close == std::string::npos || text.compare(close, closing.size(), closing) != 0)
            return 0;
        end = close + closing.size();
    }
    tinyxml2::XMLDocument piece;
    if (piece.Parse(text.c_str() + pos, end - pos) != tinyxml2::XML_SUCCESS)
        return 0;
    const tinyxml2::XMLElement* e = piece.RootElement();
    if (!e || name != e->Name() || e->FirstChildElement())
        return 0;
    take(*e);
    return end;
}

// Gives take every direct child of the broken document's root that parses on
// its own as an element holding only text, in one pass over the text; what
// else shares the line of one that does not is passed by with it.
void salvageEntries(const std::string& text, const EntrySink& take)
{
    std::size_t pos = 0;
    const std::string rootName = rootStart(text, pos);
    if (rootName.empty())
        return;
    const std::string rootClose = "</" + rootName;
    std::size_t lineEnd = 0;
    while (pos != std::string::npos && (pos = text.find('<', pos)) != std::string::npos) {
        if (text.compare(pos, rootClose.size(), rootClose) == 0)
            return;
        if (text.compare(pos, 4, "<!--") == 0) {
            const std::size_t e = text.find("-->", pos);
            pos = e == std::string::npos ? e : e + 3;
            continue;
        }
        if (const std::size_t end = salvageEntry(text, pos, take)) {
            pos = end;
            continue;
        }
        if (lineEnd <= pos)
            lineEnd = text.find('\n', pos);
        pos = lineEnd == std::string::npos ? lineEnd : lineEnd + 1;
    }
}

// Each '*' stands for any run of characters.
bool matchesPattern(const char* pattern, const char* key)
{
    const char *star = nullptr, *resume = nullptr;
    while (*key) {
        if (*pattern == '*') {
            star = pattern++;
            resume = key;
        } else if (*pattern == *key) {
            ++pattern;
            ++key;
        } else if (star) {
            pattern = star + 1;
            key = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return !*pattern;
}

struct OwnKeyTable {
    std::mutex mutex;
    std::vector<std::string> keys;
};

OwnKeyTable& ownKeyTable()
{
    static OwnKeyTable table;
    return table;
}

// The program's own keys as they stand, taken once for a walk over many keys.
class OwnKeys {
public:
    static constexpr int kPatterned = -1, kOther = -2;

    OwnKeys()
    {
        OwnKeyTable& table = ownKeyTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        for (const std::string& key : table.keys) {
            if (key.find('*') != std::string::npos)
                _patterns.push_back(key);
            else
                _named.emplace(key, static_cast<int>(_named.size()));
        }
    }

    // A named key's place in their order (the first is kept first); kPatterned for a key that only
    // matches a pattern, kOther for any other.
    int rank(const char* key) const
    {
        const auto named = _named.find(key);
        if (named != _named.end())
            return named->second;
        for (const std::string& pattern : _patterns)
            if (matchesPattern(pattern.c_str(), key))
                return kPatterned;
        return kOther;
    }

private:
    std::unordered_map<std::string, int> _named;
    std::vector<std::string> _patterns;
};

std::string printedText(const tinyxml2::XMLDocument& document)
{
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

// What an entry takes in the file as the printer lays it out. Printed alone it
// ends its line; in the file a line's end and four spaces of indent come before it.
std::size_t entryBytes(const tinyxml2::XMLElement& entry)
{
    tinyxml2::XMLPrinter printer;
    entry.Accept(&printer);
    return static_cast<std::size_t>(printer.CStrSize() - 1) + 4;
}

// The declaration and the root's tags of a file with entries.
std::size_t frameBytes()
{
    static const std::size_t bytes = [] {
        auto document = UserDefaultDocument::newEmptyDocument();
        tinyxml2::XMLElement* entry = document->NewElement("a");
        document->RootElement()->LinkEndChild(entry);
        return printedText(*document).size() - entryBytes(*entry);
    }();
    return bytes;
}

constexpr std::size_t kMaxOthersBytes = GXUserDefault::kMaxFileBytes - GXUserDefault::kOwnRoomBytes;
constexpr std::size_t kMaxUnnamedBytes = GXUserDefault::kMaxFileBytes - GXUserDefault::kNamedRoomBytes;

// The entries a salvage keeps, offered in file order: the first of each key; the program's named keys before any
// others, by their order; then the others, in file order while they leave the named keys their room, and those of
// no key pattern of the program also the room of all its own. Time and memory grow with what is kept, not with
// what is offered.
class KeptEntries {
public:
    // The kept copies hang under one element of the store: tinyxml2 looks a
    // node up among the unlinked ones whenever it is linked.
    KeptEntries() : _holder(_store.NewElement("kept")) { _store.LinkEndChild(_holder); }

    void offer(const tinyxml2::XMLElement& entry)
    {
        if (entry.FirstChildElement() || _names.count(entry.Name()))
            return;
        const std::size_t bytes = entryBytes(entry), frame = frameBytes();
        const int rank = _own.rank(entry.Name());
        if (rank >= 0) {
            if (frame + bytes <= GXUserDefault::kMaxFileBytes)
                keepNamed({rank, keep(entry), bytes});
            return;
        }
        const bool patterned = rank == OwnKeys::kPatterned;
        if (!wanted(patterned))
            return;
        if (frame + _unnamedBytes + bytes > kMaxUnnamedBytes) {
            _unnamedFull = true;
        } else if (!patterned && frame + _otherBytes + bytes > kMaxOthersBytes) {
            _othersFull = true;
        } else {
            _unnamed.push_back({rank, keep(entry), bytes});
            _unnamedBytes += bytes;
            _otherBytes += patterned ? 0 : bytes;
        }
    }

    std::size_t count() const { return _named.size() + _unnamed.size(); }

    // False when an entry of that key would not be kept, whatever it holds.
    bool wants(const std::string& key) const
    {
        const int rank = _own.rank(key.c_str());
        return !_names.count(key) && (rank >= 0 || wanted(rank == OwnKeys::kPatterned));
    }

    std::unique_ptr<tinyxml2::XMLDocument> document() const
    {
        auto document = UserDefaultDocument::newEmptyDocument();
        tinyxml2::XMLElement* root = document->RootElement();
        std::size_t total = frameBytes();
        std::vector<Kept> kept = _named;
        kept.insert(kept.end(), _unnamed.begin(), _unnamed.end());
        for (const Kept& entry : kept)
            if (total + entry.bytes <= GXUserDefault::kMaxFileBytes) {
                total += entry.bytes;
                root->LinkEndChild(entry.node->DeepClone(document.get()));
            }
        return document;
    }

private:
    struct Kept {
        int rank;
        tinyxml2::XMLNode* node;
        std::size_t bytes;
    };
    bool wanted(bool patterned) const { return !_unnamedFull && (patterned || !_othersFull); }
    // The named entries stay in their keys' order, each only beside the better ones that fit: the first named
    // key goes first wherever it stands, and what is held never passes the file's bound.
    void keepNamed(const Kept& entry)
    {
        _named.insert(std::upper_bound(_named.begin(), _named.end(), entry,
                                       [](const Kept& a, const Kept& b) { return a.rank < b.rank; }),
                      entry);
        std::size_t total = frameBytes();
        for (auto named = _named.begin(); named != _named.end();) {
            if (total + named->bytes <= GXUserDefault::kMaxFileBytes) {
                total += (named++)->bytes;
                continue;
            }
            _holder->DeleteChild(named->node);
            named = _named.erase(named);
        }
    }
    tinyxml2::XMLNode* keep(const tinyxml2::XMLElement& entry)
    {
        _names.insert(entry.Name());
        return _holder->LinkEndChild(entry.DeepClone(&_store));
    }

    const OwnKeys _own;
    tinyxml2::XMLDocument _store;
    tinyxml2::XMLElement* _holder;
    std::vector<Kept> _named, _unnamed;
    std::unordered_set<std::string> _names;
    std::size_t _unnamedBytes = 0, _otherBytes = 0;
    bool _unnamedFull = false, _othersFull = false;
};

// A file the program wrote holds far less; what lies further stays in the copy kept aside.
constexpr std::size_t kMaxSalvageScan = std::size_t(1) << 30;

// The lines of a settings file too large to hold, one at a time. The program
// writes one entry a line, and a value's further lines never open an element
// ('<' is written as "&lt;"): an entry is its opening line and the lines up to
// its closing tag, salvaged on its own when it fits the bound.
class LargeFileSalvage {
public:
    explicit LargeFileSalvage(std::size_t maxBytes) : _maxBytes(maxBytes) {}

    // overlong: the line was longer than the bound and text holds only its start.
    void line(const std::string& text, bool overlong)
    {
        const std::size_t open = text.find_first_not_of(" \t");
        if (open != std::string::npos && text[open] == '<' && open + 1 < text.size() &&
            isNameStart(static_cast<unsigned char>(text[open + 1]))) {
            finishEntry();
            startEntry(text.substr(open), overlong);
        } else if (_inEntry && !_skipping) {
            if (overlong || _entry.size() + 1 + text.size() > _maxBytes)
                skipEntry();
            else
                continueEntry(text);
        }
    }

    std::string result()
    {
        finishEntry();
        return _kept.count() ? printedText(*_kept.document()) : std::string();
    }

private:
    void startEntry(const std::string& text, bool overlong)
    {
        std::size_t end = 1;
        while (end < text.size() && isNameChar(static_cast<unsigned char>(text[end])))
            ++end;
        if (!_rootSeen) {
            // The root's own line may go on with entries (a file written compact).
            _rootSeen = true;
            _root = text.substr(1, end - 1);
            const std::size_t close = text.find('>', end);
            if (!overlong && close != std::string::npos && close + 1 < text.size())
                line(text.substr(close + 1), false);
            return;
        }
        _inEntry = true;
        _closing = "</" + text.substr(1, end - 1) + ">";
        const std::size_t close = text.find('>', end);
        if (overlong) {
            skipEntry();
            return;
        }
        _entry = text;
        if (text.find(_closing) != std::string::npos || (close != std::string::npos && text[close - 1] == '/'))
            finishEntry();
    }

    void continueEntry(const std::string& text)
    {
        _entry += "\n" + text;
        if (text.find(_closing) != std::string::npos)
            finishEntry();
    }

    void skipEntry()
    {
        _skipping = true;
        _entry.clear();
    }

    // An entry of one element (its start and closing tags) that would not be kept is not parsed.
    bool isWanted() const
    {
        if (std::count(_entry.begin(), _entry.end(), '<') > 2)
            return true;
        std::size_t end = 1;
        while (end < _entry.size() && isNameChar(static_cast<unsigned char>(_entry[end])))
            ++end;
        return _kept.wants(_entry.substr(1, end - 1));
    }

    void finishEntry()
    {
        if (_inEntry && !_skipping && !_entry.empty() && isWanted())
            salvageEntries("<" + _root + ">\n" + _entry + "\n</" + _root + ">",
                           [this](const tinyxml2::XMLElement& e) { _kept.offer(e); });
        _inEntry = _skipping = false;
        _entry.clear();
    }

    const std::size_t _maxBytes;
    KeptEntries _kept;
    std::string _entry, _closing, _root;
    bool _rootSeen = false, _inEntry = false, _skipping = false;
};

} // namespace

std::string UserDefaultDocument::salvageLargeFile(const std::string& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    LargeFileSalvage salvage(maxBytes);
    std::vector<char> buffer(64 * 1024);
    std::string line;
    bool overlong = false;
    std::size_t scanned = 0;
    ssize_t n = 0;
    while (scanned < kMaxSalvageScan && (n = ::read(fd, buffer.data(), buffer.size())) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        scanned += static_cast<std::size_t>(n);
        for (const char *at = buffer.data(), *end = at + n; at < end;) {
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            const char* stop = newline ? newline : end;
            const std::size_t room = maxBytes - std::min(maxBytes, line.size());
            line.append(at, std::min(room, static_cast<std::size_t>(stop - at)));
            overlong = overlong || static_cast<std::size_t>(stop - at) > room;
            if (newline) {
                salvage.line(line, overlong);
                line.clear();
                overlong = false;
            }
            at = newline ? newline + 1 : end;
        }
    }
    ::close(fd);
    salvage.line(line, overlong);
    return salvage.result();
}

void UserDefaultDocument::setOwnKeys(std::vector<std::string> keys)
{
    OwnKeyTable& table = ownKeyTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.keys = std::move(keys);
}

bool UserDefaultDocument::isNamedOwnKey(const std::string& key) { return OwnKeys().rank(key.c_str()) >= 0; }

UserDefaultDocument::Size UserDefaultDocument::measure() const
{
    Size size;
    if (!m_document)
        return size;
    size.total = print().size();
    const tinyxml2::XMLElement* root = m_document->FirstChildElement();
    const OwnKeys own;
    std::size_t named = 0, patterned = 0;
    for (const tinyxml2::XMLElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const int rank = own.rank(e->Name());
        if (rank >= 0)
            named += entryBytes(*e);
        else if (rank == OwnKeys::kPatterned)
            patterned += entryBytes(*e);
    }
    size.unnamed = size.total - std::min(named, size.total);
    size.others = size.unnamed - std::min(patterned, size.unnamed);
    return size;
}

bool UserDefaultDocument::Size::fits() const
{
    return total <= GXUserDefault::kMaxFileBytes && others <= kMaxOthersBytes && unnamed <= kMaxUnnamedBytes;
}

UserDefaultDocument& UserDefaultDocument::instance()
{
    static UserDefaultDocument doc;
    return doc;
}

UserDefaultDocument::~UserDefaultDocument() = default;

bool UserDefaultDocument::isValidKey(const std::string& key)
{
    if (key.empty() || !isNameStart(static_cast<unsigned char>(key[0])))
        return false;
    for (char c : key)
        if (!isNameChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::unique_ptr<tinyxml2::XMLDocument> UserDefaultDocument::newEmptyDocument()
{
    auto doc = std::make_unique<tinyxml2::XMLDocument>();
    // XML version 1.0: a bare "<?1.0?>" is no declaration, and XML tools refuse the file.
    doc->LinkEndChild(doc->NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
    doc->LinkEndChild(doc->NewElement("userDefaultRoot"));
    return doc;
}

void UserDefaultDocument::ensureDocument()
{
    if (m_document)
        return;
    m_document = newEmptyDocument();
    const std::string& path = GXUserDefault::getXMLFilePath();
    if (path.empty())
        return;
    load(path);
    if (hasLoadError() || m_pastBounds)
        replaceDamagedFile(path);
    m_pastBounds = false;
}

void UserDefaultDocument::replaceDamagedFile(const std::string& path)
{
    std::string error;
    const std::string aside = VRN::keepUnreadableAside(path, &error);
    if (aside.empty())
        log(LogSeverity::error, "", "UserDefaultDocument - " + error);
    else
        log(LogSeverity::warning, "",
            "UserDefaultDocument - " + std::string(m_pastBounds ? "oversized " : "damaged ") + path + " kept as " +
                aside);
    // The file is gone from its place: what was salvaged takes it now.
    if (!save() || !GXFileUtils::sharedFileUtils()->flushVFS())
        log(LogSeverity::error, "", "UserDefaultDocument - cannot write the salvaged entries to " + path);
}

void UserDefaultDocument::load(const std::string& path)
{
    gx::ifstream in(path, std::ios_base::in);
    if (!in.is_open())
        return;
    in.seekg(0, std::ios_base::end);
    std::streamoff length = in.tellg();
    in.seekg(0, std::ios_base::beg);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        in.read(&text[0], length);
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    in.close();
    m_savedText = text;
    if (text.empty())
        return;
    auto doc = std::make_unique<tinyxml2::XMLDocument>();
    m_status = doc->Parse(text.c_str(), text.size());
    if (m_status != tinyxml2::XML_SUCCESS) {
        // Keep every entry that is still readable instead of losing the whole file.
        doc = newEmptyDocument();
        tinyxml2::XMLElement* root = doc->RootElement();
        int kept = 0;
        salvageEntries(text, [&](const tinyxml2::XMLElement& e) {
            root->LinkEndChild(e.DeepClone(doc.get()));
            ++kept;
        });
        log(LogSeverity::error, "",
            "UserDefaultDocument::load - " + path + " is damaged; kept " + std::to_string(kept) + " readable entries");
    }
    // Files written before the declaration was fixed get the real one at their next save.
    if (tinyxml2::XMLDeclaration* declaration = doc->FirstChild() ? doc->FirstChild()->ToDeclaration() : nullptr)
        if (std::string(declaration->Value()) == "1.0")
            declaration->SetValue("xml version=\"1.0\" encoding=\"UTF-8\"");
    m_document = std::move(doc);
    keepWithinBounds(path);
}

void UserDefaultDocument::keepWithinBounds(const std::string& path)
{
    const Size size = measure();
    if (size.fits())
        return;
    // Written compact, or by another hand: as the program writes it, it would not fit. Its
    // first entries are kept as a salvage keeps them, the rest stays in the copy kept aside.
    KeptEntries kept;
    for (const tinyxml2::XMLElement* e = m_document->RootElement() ? m_document->RootElement()->FirstChildElement()
                                                                   : nullptr;
         e; e = e->NextSiblingElement())
        kept.offer(*e);
    m_document = kept.document();
    m_pastBounds = true;
    log(LogSeverity::warning, "",
        "UserDefaultDocument::load - " + path + " would take " + std::to_string(size.total) + " bytes, past the " +
            std::to_string(GXUserDefault::kMaxFileBytes) + " it holds (" + std::to_string(kMaxOthersBytes) +
            " for values other than the program's own); kept " + std::to_string(kept.count()) + " entries");
}

tinyxml2::XMLElement* UserDefaultDocument::findNode(const std::string& key)
{
    ensureDocument();
    tinyxml2::XMLElement* root = m_document ? m_document->FirstChildElement() : nullptr;
    if (!root || !isValidKey(key))
        return nullptr;
    return root->FirstChildElement(key.c_str());
}

bool UserDefaultDocument::valueText(const std::string& key, std::string& text)
{
    tinyxml2::XMLElement* node = findNode(key);
    if (!node || !node->FirstChild())
        return false;
    text = node->FirstChild()->Value() ? node->FirstChild()->Value() : "";
    return true;
}

bool UserDefaultDocument::isStorable(const std::string& key, const std::string& value)
{
    if (!isValidKey(key)) {
        log(LogSeverity::error, "",
            "UserDefaultDocument::setValueForKey - refused key '" + key + "': not a valid XML element name");
        return false;
    }
    // XML reads a carriage return back as a line feed, and the text ends at a NUL.
    if (value.find_first_of(std::string("\r\0", 2)) != std::string::npos) {
        log(LogSeverity::error, "",
            "UserDefaultDocument::setValueForKey - refused the value of '" + key +
                "': it holds a carriage return or a NUL, which the file cannot keep");
        return false;
    }
    return true;
}

namespace {
// Which bound of the file the settings of that size would break, and by how much.
std::string pastBoundText(const UserDefaultDocument::Size& size)
{
    const auto past = [](std::size_t bytes, const char* besides, std::size_t bound, const char* forWhat) {
        return std::to_string(bytes) + " bytes" + besides + ", past the " + std::to_string(bound) +
               " their file holds" + forWhat;
    };
    if (size.total > GXUserDefault::kMaxFileBytes)
        return past(size.total, "", GXUserDefault::kMaxFileBytes, "");
    if (size.others > kMaxOthersBytes)
        return past(size.others, " besides the program's own", kMaxOthersBytes, " for them");
    return past(size.unnamed, " besides the program's named keys", kMaxUnnamedBytes, " for them");
}
} // namespace

bool UserDefaultDocument::setValueForKey(const std::string& key, const std::string& value)
{
    if (!isStorable(key, value))
        return false;
    tinyxml2::XMLElement* node = findNode(key);
    tinyxml2::XMLElement* root = m_document ? m_document->FirstChildElement() : nullptr;
    if (!node && !root)
        return false;
    const bool added = !node, hadValue = node && node->FirstChild();
    const std::string before = hadValue ? node->FirstChild()->Value() : "";
    if (added)
        node = root->InsertEndChild(m_document->NewElement(key.c_str()))->ToElement();
    putValue(node, value);
    const Size size = measure();
    // The program's named values may take the room the others leave them.
    if (isNamedOwnKey(key) ? size.total <= GXUserDefault::kMaxFileBytes : size.fits())
        return true;
    // Past its bound the file would be kept aside at the next start: the value is not taken.
    if (added)
        m_document->DeleteNode(node);
    else if (hadValue)
        putValue(node, before);
    else
        node->DeleteChildren();
    log(LogSeverity::error, "",
        "UserDefaultDocument::setValueForKey - refused the value of '" + key + "': the settings would take " +
            pastBoundText(size));
    return false;
}

void UserDefaultDocument::putValue(tinyxml2::XMLElement* node, const std::string& value)
{
    if (node->FirstChild())
        node->FirstChild()->SetValue(value.c_str());
    else
        node->LinkEndChild(m_document->NewText(value.c_str()));
}

void UserDefaultDocument::removeKey(const std::string& key)
{
    tinyxml2::XMLElement* node = findNode(key);
    if (node && m_document)
        m_document->DeleteNode(node);
}

bool UserDefaultDocument::hasValue(const std::string& key)
{
    tinyxml2::XMLElement* node = findNode(key);
    return node && node->FirstChild();
}

bool UserDefaultDocument::getBool(const std::string& key, bool def)
{
    std::string t;
    if (!valueText(key, t))
        return def;
    return t == "1" || t == "true";
}

int UserDefaultDocument::getInteger(const std::string& key, int def)
{
    std::string t;
    return valueText(key, t) ? std::atoi(t.c_str()) : def;
}

double UserDefaultDocument::getDouble(const std::string& key, double def)
{
    std::string t;
    return valueText(key, t) ? std::atof(t.c_str()) : def;
}

std::string UserDefaultDocument::getString(const std::string& key, const std::string& def)
{
    std::string t;
    return valueText(key, t) ? t : def;
}

std::string UserDefaultDocument::print() const { return m_document ? printedText(*m_document) : std::string(); }

bool UserDefaultDocument::save()
{
    if (!m_document)
        return false;
    std::string text = print();
    // Unchanged settings are not written: a file edited or restored meanwhile stays.
    if (text == m_savedText)
        return true;
    gx::ofstream out(GXUserDefault::getXMLFilePath(), std::ios_base::out);
    if (!out.is_open())
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    bool ok = out.good();
    out.close();
    if (ok)
        m_savedText = std::move(text);
    return ok;
}

void UserDefaultDocument::reset()
{
    m_document.reset();
    m_pastBounds = false;
    m_savedText.clear();
}

} // namespace gx
