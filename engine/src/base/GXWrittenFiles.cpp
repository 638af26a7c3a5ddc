#include "gx/GXWrittenFiles.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace gx {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> byOwner;
};

Registry& registry()
{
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

void WrittenFiles::registerNames(const std::string& owner, std::vector<std::string> names)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.byOwner[owner] = std::move(names);
}

bool WrittenFiles::isWritten(const std::string& name)
{
    const std::string wanted = folded(name);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& owner : r.byOwner)
        for (const std::string& written : owner.second)
            if (folded(written) == wanted)
                return true;
    return false;
}

std::vector<std::string> WrittenFiles::names()
{
    std::vector<std::string> all;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const auto& owner : r.byOwner)
            all.insert(all.end(), owner.second.begin(), owner.second.end());
    }
    std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
    return all;
}

} // namespace gx
