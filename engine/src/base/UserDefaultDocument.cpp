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
#include <vector>

namespace gx {

namespace {
bool isNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isNameChar(unsigned char c) { return isNameStart(c) || std::isdigit(c) || c == '-' || c == '.'; }

// Copies into target every direct child of the broken document's root that
// parses on its own as an element holding only text.
void salvageEntries(const std::string& text, tinyxml2::XMLDocument& target)
{
    tinyxml2::XMLElement* root = target.RootElement();
    if (!root)
        return;
    std::size_t pos = 0;
    std::string rootName;
    // Find the root element's start tag.
    while ((pos = text.find('<', pos)) != std::string::npos) {
        if (pos + 1 < text.size() && (text[pos + 1] == '?' || text[pos + 1] == '!')) {
            pos = text.find('>', pos);
            if (pos == std::string::npos)
                return;
            continue;
        }
        std::size_t end = pos + 1;
        while (end < text.size() && isNameChar(static_cast<unsigned char>(text[end])))
            ++end;
        rootName = text.substr(pos + 1, end - pos - 1);
        pos = text.find('>', end);
        if (pos == std::string::npos || rootName.empty())
            return;
        ++pos;
        break;
    }
    if (rootName.empty())
        return;
    while ((pos = text.find('<', pos)) != std::string::npos) {
        if (text.compare(pos, 2 + rootName.size(), "</" + rootName) == 0)
            return;
        if (text.compare(pos, 4, "<!--") == 0) {
            std::size_t e = text.find("-->", pos);
            if (e == std::string::npos)
                return;
            pos = e + 3;
            continue;
        }
        std::size_t nameEnd = pos + 1;
        while (nameEnd < text.size() && isNameChar(static_cast<unsigned char>(text[nameEnd])))
            ++nameEnd;
        std::string name = text.substr(pos + 1, nameEnd - pos - 1);
        std::size_t lineEnd = text.find('\n', pos);
        std::size_t next = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        if (!name.empty() && UserDefaultDocument::isValidKey(name)) {
            std::string closing = "</" + name + ">";
            std::size_t close = text.find(closing, nameEnd);
            std::string fragment;
            if (close != std::string::npos)
                fragment = text.substr(pos, close + closing.size() - pos);
            else if (std::size_t sc = text.find("/>", nameEnd); sc != std::string::npos && sc < next)
                fragment = text.substr(pos, sc + 2 - pos);
            tinyxml2::XMLDocument piece;
            if (!fragment.empty() && piece.Parse(fragment.c_str(), fragment.size()) == tinyxml2::XML_SUCCESS) {
                tinyxml2::XMLElement* e = piece.RootElement();
                if (e && name == e->Name() && !e->FirstChildElement()) {
                    tinyxml2::XMLElement* copy = target.NewElement(name.c_str());
                    if (const char* t = e->GetText())
                        copy->LinkEndChild(target.NewText(t));
                    root->LinkEndChild(copy);
                    next = close != std::string::npos ? close + closing.size() : pos + fragment.size();
                }
            }
        }
        pos = next;
    }
}

// A file the program wrote holds far less; what lies further stays in the copy kept aside.
constexpr std::size_t kMaxSalvageScan = std::size_t(1) << 30;

// The lines of a settings file too large to hold, one at a time. The program
// writes one entry a line, and a value's further lines never open an element
// ('<' is written as "&lt;"): an entry is its opening line and the lines up to
// its closing tag, salvaged on its own when it fits the bound.
class LargeFileSalvage {
public:
    explicit LargeFileSalvage(std::size_t maxBytes)
        : _maxBytes(maxBytes), _document(UserDefaultDocument::newEmptyDocument())
    {}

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
        tinyxml2::XMLElement* root = _document->RootElement();
        std::string text = printed();
        while (root->LastChild() && text.size() > _maxBytes) {
            _document->DeleteNode(root->LastChild());
            text = printed();
        }
        return root->FirstChild() ? text : std::string();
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

    void finishEntry()
    {
        if (_inEntry && !_skipping && !_entry.empty() && _kept + _entry.size() <= _maxBytes) {
            const std::string root = _document->RootElement()->Name();
            salvageEntries("<" + root + ">\n" + _entry + "\n</" + root + ">", *_document);
            _kept += _entry.size();
        }
        _inEntry = _skipping = false;
        _entry.clear();
    }

    std::string printed() const
    {
        tinyxml2::XMLPrinter printer;
        _document->Print(&printer);
        return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
    }

    const std::size_t _maxBytes;
    std::unique_ptr<tinyxml2::XMLDocument> _document;
    std::string _entry, _closing;
    std::size_t _kept = 0;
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
    if (hasLoadError())
        replaceDamagedFile(path);
}

void UserDefaultDocument::replaceDamagedFile(const std::string& path)
{
    std::string error;
    const std::string aside = VRN::keepUnreadableAside(path, &error);
    if (aside.empty())
        log(LogSeverity::error, "", "UserDefaultDocument - " + error);
    else
        log(LogSeverity::warning, "", "UserDefaultDocument - damaged " + path + " kept as " + aside);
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
        salvageEntries(text, *doc);
        int kept = 0;
        for (auto* e = doc->RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            ++kept;
        log(LogSeverity::error, "",
            "UserDefaultDocument::load - " + path + " is damaged; kept " + std::to_string(kept) + " readable entries");
    }
    // Files written before the declaration was fixed get the real one at their next save.
    if (tinyxml2::XMLDeclaration* declaration = doc->FirstChild() ? doc->FirstChild()->ToDeclaration() : nullptr)
        if (std::string(declaration->Value()) == "1.0")
            declaration->SetValue("xml version=\"1.0\" encoding=\"UTF-8\"");
    m_document = std::move(doc);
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
    const std::size_t size = print().size();
    if (size <= GXUserDefault::kMaxFileBytes)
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
            std::to_string(size) + " bytes, past the " + std::to_string(GXUserDefault::kMaxFileBytes) +
            " their file holds");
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

std::string UserDefaultDocument::print() const
{
    if (!m_document)
        return std::string();
    tinyxml2::XMLPrinter printer;
    m_document->Print(&printer);
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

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
    m_savedText.clear();
}

} // namespace gx
