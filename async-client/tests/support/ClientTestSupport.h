#pragma once
// What the client's IO thread records, for a test to wait on with a time
// limit, and the one set of certificates the test TLS server uses.
#include <testsupport/TestCertificates.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace asyncclient::test {

inline const testsupport::TestCertificates& sessionCertificates()
{
    static testsupport::TestCertificates made;
    return made;
}

// Records entries from the IO thread; waits have time limits.
class Log {
public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _entries.push_back(entry);
        _changed.notify_all();
    }
    bool waitFor(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, limit, [&]() { return _entries.size() >= n; });
    }
    std::vector<std::string> entries()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _entries;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _entries;
};

} // namespace asyncclient::test
