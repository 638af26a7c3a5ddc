#pragma once
// Persistent typed settings kept in "UserDefault.xml" in the writable folder.
// The file holds at most kMaxFileBytes as the program prints it, of which
// the keys other than the program's own (setOwnKeys) leave kOwnRoomBytes,
// and those with the program's key patterns leave kNamedRoomBytes to its
// named keys: a value that would break any is refused (logged, nothing
// stored, nothing written), and a file found past them at the start (read
// raw past kMaxFileBytes by the restore, or as printed once read) is kept
// aside with its entries salvaged, as a damaged one is: the program's named
// keys first.

#include "gx/GXWrittenFiles.h"

#include <cstddef>
#include <string>
#include <vector>

namespace gx {

class GXUserDefault {
public:
    static constexpr const char* kFileName = "UserDefault.xml";
    // The program's own entries take a few kilobytes; console and automation values are single lines.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;
    // What the program's own entries can always use, whatever the others take.
    static constexpr std::size_t kOwnRoomBytes = 64 * 1024;
    // Of it, what its named keys (the device identifier first) can always
    // use, whatever any entry of its key patterns takes: those any hand can
    // write in numbers, from a file or the console.
    static constexpr std::size_t kNamedRoomBytes = 32 * 1024;
    // The keys the program itself writes, names in the order a salvage keeps
    // them, '*' standing for any run of characters; set once before the
    // restore, by the application's one table.
    static void setOwnKeys(std::vector<std::string> keys);
    // The file as the restore knows the program's files: name, bound and the salvage of its entries.
    static WrittenFiles::File writtenFile();

    ~GXUserDefault();

    static GXUserDefault* sharedUserDefault();
    static void purgeSharedUserDefault();
    static void deleteSettingsFile();
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();
    static bool isFileCorrupted();
    static void invalidateUserDefault();

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    // Each store rewrites the file; false when the key is not a valid XML
    // element name or the value would take the file past its bounds
    // (nothing stored), or the file could not be written.
    bool setBoolForKey(const char* key, bool value);
    bool setIntegerForKey(const char* key, int value);
    bool setFloatForKey(const char* key, float value);
    bool setDoubleForKey(const char* key, double value);
    bool setStringForKey(const char* key, const std::string& value);

    // hasKey: the key holds a value (an empty element reads as unset).
    // hasEntry: the key is in the file at all, an empty element included
    // (what turns a service off on purpose).
    bool hasKey(const char* key);
    bool hasEntry(const char* key);
    void removeKey(const char* key);
    bool flush();
    // Also writes the virtual files to disk; false when anything failed.
    bool forceFlush();
    bool isFirstStart() const { return m_sIsFirstStart; }

private:
    GXUserDefault() = default;
    static bool createXMLFile();
    static void initXMLFilePath();
    bool store(const char* key, const std::string& value);

    static GXUserDefault* m_spUserDefault;
    static std::string m_sFilePath;
    static bool m_sbIsFilePathInitialized;
    static bool m_sIsFirstStart;
};

} // namespace gx
