/*
 * Keeps files in memory under string keys and hands callers raw byte ranges, while a save
 * component moves the whole map to and from storage. A writer gets a zero-filled buffer from _open
 * for a new file, enlarges it with _grow and trims it to the written length with _close. Removal
 * only marks the entry, which stays in the map. One mutex guards the map, and helpers that run
 * inside it take no lock themselves.
 */
#include "gx/VirtualFilesManager.h"

#include <stdexcept>

namespace gx {

namespace {
// Splits on both slash kinds and looks for a component that is exactly "..": "saves/../x" matches,
// "a..b" does not. The <= lets start equal size(), which compare() still accepts.
bool hasDotDotComponent(const std::string& path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}
} // namespace

VirtualFilesManager::VirtualFilesManager() : VirtualFilesManager(createPlatformSaveComponent()) {}

VirtualFilesManager::VirtualFilesManager(std::unique_ptr<SaveComponent> saveComponent)
    : m_files(8), m_saveComponent(std::move(saveComponent))
{
    m_files.max_load_factor(1.0f);
}

VirtualFilesManager::~VirtualFilesManager() { clear(); }

// The pointers go straight into the file's buffer, so whatever resizes or replaces that buffer
// makes the range stale.
VirtualDataRange VirtualFilesManager::rangeOf(VirtualFile& f)
{
    VirtualDataRange r;
    r.begin = f.data.data();
    r.end = r.begin + f.data.size();
    return r;
}

bool VirtualFilesManager::exists(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    return it != m_files.end() && !it->second.removed;
}

bool VirtualFilesManager::isRemoved(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    return it != m_files.end() && it->second.removed;
}

bool VirtualFilesManager::isOpen(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    return it != m_files.end() && !it->second.removed && it->second.open;
}

bool VirtualFilesManager::isWritableKey(const std::string& key) const
{
    // The ".." test comes first because a key such as folder + "../x" would pass the prefix
    // comparison below.
    if (key.empty() || hasDotDotComponent(key))
        return false;
    if (!isAbsolutePath(key))
        return true;
    std::string folder = getWritablePath();
    return !folder.empty() && key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0;
}

// Runs with m_mutex already held by _open and must not lock it again, because std::mutex is not
// recursive. A missing file opened for reading becomes an empty entry that is not marked open;
// without kRead it starts as kGrowSize zero bytes.
VirtualDataRange VirtualFilesManager::_create(const std::string& key, int mode)
{
    if (!isWritableKey(key))
        throw std::runtime_error("VirtualFilesManager::_create: refused path outside the save folder - " + key);
    VirtualFile f;
    f.open = (mode & kRead) == 0;
    f.removed = false;
    f.mode = mode;
    f.changed = (mode & kWrite) != 0;
    f.name = key;
    if ((mode & kRead) == 0)
        f.data.assign(kGrowSize, 0);
    // emplace keeps an existing entry, so a removed one with this key has to go first or its old
    // data would be returned.
    m_files.erase(key);
    return rangeOf(m_files.emplace(key, std::move(f)).first->second);
}

VirtualDataRange VirtualFilesManager::_open(const std::string& key, int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    if (it == m_files.end() || it->second.removed)
        return _create(key, mode);
    VirtualFile& f = it->second;
    // Several readers may share a file, but a writer on either side, already there or asking now,
    // is a conflict.
    if (f.open && ((f.mode & kWrite) || (mode & kWrite)))
        throw std::runtime_error(
            "VirtualFilesManager::_open: try to open an already open file - multiple write don't allowed");
    if ((mode & kWrite) && !isWritableKey(key))
        throw std::runtime_error("VirtualFilesManager::_open: refused path outside the save folder - " + key);
    f.open = true;
    f.mode = mode;
    if (mode & kWrite)
        f.changed = true;
    return rangeOf(f);
}

VirtualDataRange VirtualFilesManager::_grow(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    if (it == m_files.end())
        return {};
    VirtualFile& f = it->second;
    // Old bytes are kept and new ones are zero, but the buffer moves, so callers must switch to
    // the returned range.
    f.data.resize(f.data.capacity() + kGrowSize);
    return rangeOf(f);
}

VirtualDataRange VirtualFilesManager::_getData(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    if (it == m_files.end())
        return {};
    return rangeOf(it->second);
}

void VirtualFilesManager::_close(const std::string& key, std::size_t writtenSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    if (it == m_files.end() || it->second.removed)
        return;
    VirtualFile& f = it->second;
    // After 100 bytes written into a larger buffer the size becomes 100; a writtenSize beyond the
    // buffer is ignored.
    if (writtenSize <= f.data.size())
        f.data.resize(writtenSize);
    f.data.shrink_to_fit();
    f.open = false;
}

void VirtualFilesManager::_closeRead(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    if (it == m_files.end() || it->second.removed)
        return;
    it->second.open = false;
}

void VirtualFilesManager::removeFile(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_files.find(key);
    if (it == m_files.end() || it->second.open)
        return;
    it->second.removed = true;
}

void VirtualFilesManager::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.clear();
    m_files.rehash(8);
}

bool VirtualFilesManager::flush(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_saveComponent)
        return false;
    // The lock is held throughout, so the component must not call back into this manager's locking
    // methods.
    return m_saveComponent->saveAll(m_files, folder);
}

bool VirtualFilesManager::restore(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_saveComponent)
        return false;
    return m_saveComponent->restoreAll(m_files, folder);
}

void VirtualFilesManager::configure(const SaveConfiguration& settings)
{
    if (m_saveComponent)
        m_saveComponent->configure(settings);
}

// Without a save component each path counts as absolute, which makes isWritableKey demand a key
// under m_rootFolder.
bool VirtualFilesManager::isAbsolutePath(const std::string& path) const
{
    return m_saveComponent ? m_saveComponent->isAbsolutePath(path) : true;
}

std::string VirtualFilesManager::getWritablePath() const
{
    if (!m_rootFolder.empty())
        return m_rootFolder;
    return m_saveComponent ? m_saveComponent->getSaveFolder() : std::string();
}

} // namespace gx
