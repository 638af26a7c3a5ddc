#pragma once
// The XML document behind the user defaults ("UserDefault.xml").

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace gx {

class UserDefaultDocument {
public:
    static constexpr int kNotLoaded = 19;

    static UserDefaultDocument& instance();
    ~UserDefaultDocument();

    // What the settings take as the file is printed: in all, besides the
    // program's named keys, and besides all of its own entries. The file fits
    // when the total is within GXUserDefault::kMaxFileBytes, the others leave
    // kOwnRoomBytes of it and, with the entries of the program's key
    // patterns, kNamedRoomBytes.
    struct Size {
        std::size_t total = 0, unnamed = 0, others = 0;
        bool fits() const;
    };

    // Reads the user defaults' file once. A damaged one, or one that as
    // printed would not fit, is kept aside ("UserDefault.xml.unreadable",
    // ...), logged, and replaced on disk at once by the entries salvaged from it.
    void ensureDocument();
    // A file that does not parse as a whole still gives every entry that does;
    // one that does not fit keeps the entries a salvage keeps.
    void load(const std::string& path);
    // The entries of a file too large to be read whole, read a line at a
    // time (at most its first GiB), in time linear in what is read: the
    // first of each key that parses as from a damaged file, no line longer
    // than maxBytes; the program's named keys kept before any others, in
    // their order; the others, the entries of its key patterns among them,
    // stop where they would leave less than their rooms. The settings text
    // they make, which fits; empty when none is found.
    static std::string salvageLargeFile(const std::string& path, std::size_t maxBytes);
    // The program's own keys: names, kept first by a salvage in this order
    // and whose values may use the room left for them, and patterns ('*'
    // for any run of characters), whose entries never take the named keys'
    // room but may take the rest of the program's.
    static void setOwnKeys(std::vector<std::string> keys);
    static bool isNamedOwnKey(const std::string& key);
    Size measure() const;
    tinyxml2::XMLElement* findNode(const std::string& key);
    bool valueText(const std::string& key, std::string& text);
    // False when the key is not a valid element name, the value holds a
    // carriage return or a NUL (the file would not read them back), the
    // file would no longer fit (its next start would keep it aside; the
    // program's named keys need only the total to fit), or there is no root;
    // the document is then as it was.
    // Every value it takes reads back the same after a reload.
    bool setValueForKey(const std::string& key, const std::string& value);
    void removeKey(const std::string& key);
    bool hasValue(const std::string& key);

    bool getBool(const std::string& key, bool def);
    int getInteger(const std::string& key, int def);
    double getDouble(const std::string& key, double def);
    std::string getString(const std::string& key, const std::string& def);

    // False when the text could not be written to the virtual file. Writes
    // nothing when the text is the one last read or written.
    bool save();
    void reset();
    bool hasLoadError() const { return m_status != 0 && m_status != kNotLoaded; }
    void clearLoadStatus() { m_status = kNotLoaded; }
    bool hasDocument() const { return m_document != nullptr; }
    std::string print() const;

    static bool isValidKey(const std::string& key);
    static std::unique_ptr<tinyxml2::XMLDocument> newEmptyDocument();

private:
    UserDefaultDocument() = default;
    void replaceDamagedFile(const std::string& path);
    // A loaded document that does not fit is trimmed as a salvage trims.
    void keepWithinBounds(const std::string& path);
    // A key and value the file can keep; false, logged, otherwise.
    static bool isStorable(const std::string& key, const std::string& value);
    void putValue(tinyxml2::XMLElement* node, const std::string& value);
    std::unique_ptr<tinyxml2::XMLDocument> m_document;
    int m_status = kNotLoaded;
    bool m_pastBounds = false; // the file as read did not fit
    std::string m_savedText;   // what the file holds as last read or written
};

} // namespace gx
