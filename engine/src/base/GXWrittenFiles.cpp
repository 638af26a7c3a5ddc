/*
 * Keeps one process-wide list of the files each owner declares, guarded by a mutex, and answers
 * whether a name is on it. Names are compared in lower case.
 */
#include "gx/GXWrittenFiles.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace gx {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::vector<WrittenFiles::File>> byOwner;
};

Registry& registry()
{
    // Built on first use, so static initializers elsewhere can already register files.
    static Registry instance;
    return instance;
}

std::string folded(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

void WrittenFiles::registerFiles(const std::string& owner, std::vector<File> files)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Replaces the owner's earlier list as a whole; an empty one withdraws its files.
    r.byOwner[owner] = std::move(files);
}

bool WrittenFiles::isWritten(const std::string& name)
{
    const std::string wanted = folded(name);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& owner : r.byOwner)
        for (const File& written : owner.second)
            if (folded(written.name) == wanted)
                return true;
    return false;
}

std::vector<WrittenFiles::File> WrittenFiles::files()
{
    std::vector<File> all;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const auto& owner : r.byOwner)
            all.insert(all.end(), owner.second.begin(), owner.second.end());
    }
    // Works on the copy, after the lock is released. Files with equal folded names all stay, in
    // the order of their owners.
    std::stable_sort(all.begin(), all.end(),
                     [](const File& a, const File& b) { return folded(a.name) < folded(b.name); });
    return all;
}

} // namespace gx
