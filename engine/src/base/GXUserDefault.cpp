/*
 * Serves typed settings by key from one XML file in the writable path. Getters read the single
 * UserDefaultDocument, which holds the values in memory, while setters turn their value into text
 * and go through store, which also flushes it to the file. sharedUserDefault settles the path and
 * makes sure that the file exists before it hands out the instance. removeKey changes memory
 * alone, so its effect reaches the file with a later save.
 */
#include "gx/GXUserDefault.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXStream.h"
#include "gx/UserDefaultDocument.h"

#include <VRN/DurableFiles.h>

#include <tinyxml2.h>

#include <cstdio>

namespace gx {

GXUserDefault* GXUserDefault::m_spUserDefault = nullptr;
std::string GXUserDefault::m_sFilePath;
bool GXUserDefault::m_sbIsFilePathInitialized = false;
bool GXUserDefault::m_sIsFirstStart = false;

namespace {
UserDefaultDocument& doc() { return UserDefaultDocument::instance(); }
} // namespace

GXUserDefault::~GXUserDefault()
{
    // Writes what no flush has written yet, such as a removeKey; without a document, save returns
    // false and touches nothing.
    doc().save();
    if (m_spUserDefault == this)
        m_spUserDefault = nullptr;
}

WrittenFiles::File GXUserDefault::writtenFile()
{
    return {kFileName, kMaxFileBytes,
            [](const std::string& keptPath) { return UserDefaultDocument::salvageLargeFile(keptPath, kMaxFileBytes); }};
}

void GXUserDefault::setOwnKeys(std::vector<std::string> keys)
{
    UserDefaultDocument::setOwnKeys(std::move(keys));
}

void GXUserDefault::initXMLFilePath()
{
    // The steps below run once per path; invalidateUserDefault clears the flag, so the next call
    // repeats them.
    if (m_sbIsFilePathInitialized)
        return;
    GXFileUtils* fu = GXFileUtils::sharedFileUtils();
    m_sFilePath = fu->getWritablePath() + kFileName;
    m_sbIsFilePathInitialized = true;
    // What a process killed while writing the settings left beside them.
    VRN::removeStaleTemporariesOf(m_sFilePath);
    // Has to be asked before createXMLFile runs, since afterwards the file exists and a first
    // start could not be told from a later one.
    m_sIsFirstStart = !fu->isFileExist(m_sFilePath);
}

bool GXUserDefault::createXMLFile()
{
    auto document = UserDefaultDocument::newEmptyDocument();
    if (!document)
        return false;
    tinyxml2::XMLPrinter printer;
    document->Print(&printer);
    gx::ofstream out(m_sFilePath, std::ios_base::out);
    if (!out.is_open())
        return false;
    // CStrSize counts the closing NUL, which must not get into the file.
    out.write(printer.CStr(), printer.CStrSize() - 1);
    bool ok = out.good();
    out.close();
    return ok;
}

GXUserDefault* GXUserDefault::sharedUserDefault()
{
    initXMLFilePath();
    if (!m_spUserDefault)
        m_spUserDefault = new GXUserDefault();
    // On failure the caller gets null although the instance stays in place; the next call tries to
    // create the file again.
    if (!isXMLFileExist() && !createXMLFile())
        return nullptr;
    return m_spUserDefault;
}

void GXUserDefault::purgeSharedUserDefault()
{
    // Changes not yet saved are dropped here, not written.
    doc().reset();
    // With the document gone the destructor has nothing to write.
    GXUserDefault* p = m_spUserDefault;
    m_spUserDefault = nullptr;
    delete p;
}

void GXUserDefault::deleteSettingsFile()
{
    initXMLFilePath();
    // The values in memory go before the file does; otherwise the destructor's save could write
    // them back.
    doc().reset();
    purgeSharedUserDefault();
    sharedUserDefault();
    GXFileUtils::sharedFileUtils()->removeFile(m_sFilePath);
    doc().clearLoadStatus();
    // Makes initXMLFilePath look again while the file is gone, so m_sIsFirstStart becomes true
    // after a successful removal. Creating the new file has to wait until then.
    m_sbIsFilePathInitialized = false;
    initXMLFilePath();
    if (!m_spUserDefault)
        m_spUserDefault = new GXUserDefault();
    if (!isXMLFileExist())
        createXMLFile();
}

const std::string& GXUserDefault::getXMLFilePath()
{
    initXMLFilePath();
    return m_sFilePath;
}

bool GXUserDefault::isXMLFileExist() { return GXFileUtils::sharedFileUtils()->isFileExist(getXMLFilePath()); }
bool GXUserDefault::isFileCorrupted()
{
    // The answer needs the file to have been read.
    doc().ensureDocument();
    return doc().hasLoadError();
}
void GXUserDefault::invalidateUserDefault() { m_sbIsFilePathInitialized = false; }

bool GXUserDefault::getBoolForKey(const char* key) { return getBoolForKey(key, false); }
bool GXUserDefault::getBoolForKey(const char* key, bool def) { return key ? doc().getBool(key, def) : def; }
int GXUserDefault::getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }
int GXUserDefault::getIntegerForKey(const char* key, int def) { return key ? doc().getInteger(key, def) : def; }
float GXUserDefault::getFloatForKey(const char* key) { return getFloatForKey(key, 0.f); }
float GXUserDefault::getFloatForKey(const char* key, float def)
{
    return key ? static_cast<float>(doc().getDouble(key, def)) : def;
}
double GXUserDefault::getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }
double GXUserDefault::getDoubleForKey(const char* key, double def) { return key ? doc().getDouble(key, def) : def; }
std::string GXUserDefault::getStringForKey(const char* key) { return getStringForKey(key, std::string()); }
std::string GXUserDefault::getStringForKey(const char* key, const std::string& def)
{
    return key ? doc().getString(key, def) : def;
}

// Returns false for a null key, for a key or value the document refuses (an invalid element name,
// a carriage return or NUL, settings past their size bound) and for a failed write. After a failed
// write the value still stands in memory, and the next flush tries again.
bool GXUserDefault::store(const char* key, const std::string& value)
{
    if (!key)
        return false;
    if (!doc().setValueForKey(key, value))
        return false;
    return flush();
}

bool GXUserDefault::setBoolForKey(const char* key, bool value) { return store(key, value ? "1" : "0"); }
bool GXUserDefault::setIntegerForKey(const char* key, int value) { return store(key, format("%d", value)); }
bool GXUserDefault::setFloatForKey(const char* key, float value)
{
    // Six decimals are kept: 0.1234567 is stored as 0.123457, and 0.0000001 reads back as 0.
    return store(key, format("%f", static_cast<double>(value)));
}
bool GXUserDefault::setDoubleForKey(const char* key, double value) { return store(key, format("%f", value)); }
bool GXUserDefault::setStringForKey(const char* key, const std::string& value) { return store(key, value); }

bool GXUserDefault::hasKey(const char* key) { return key && doc().hasValue(key); }
// Also true for an element with nothing inside, for which hasKey is false and the getters return
// their default.
bool GXUserDefault::hasEntry(const char* key) { return key && doc().findNode(key) != nullptr; }
void GXUserDefault::removeKey(const char* key)
{
    if (key)
        doc().removeKey(key);
}

bool GXUserDefault::flush()
{
    // No document means that nothing has been read or set since the start or the last reset.
    if (!doc().hasDocument())
        return false;
    bool ok = doc().save();
    if (!ok)
        log(LogSeverity::error, "", "GXUserDefault::flush - cannot write " + m_sFilePath);
    return ok;
}

bool GXUserDefault::forceFlush()
{
    bool ok = flush();
    // flushVFS stands first so that it runs even when flush failed.
    return GXFileUtils::sharedFileUtils()->flushVFS() && ok;
}

} // namespace gx
