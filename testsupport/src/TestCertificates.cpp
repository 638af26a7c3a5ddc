#include "testsupport/TestCertificates.h"

#include "testsupport/Processes.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The CN names a host nobody connects to, so only subjectAltName can match.
std::string issue(const std::string& dir, const std::string& key, const std::string& name, const std::string& san,
                  const std::string& days)
{
    const std::string d = "'" + dir + "'";
    return "openssl req -new -key " + d + "/" + key + " -out " + d + "/" + name + ".csr -subj /CN=cn-only.invalid" +
           " && printf 'subjectAltName=" + san + "\\n' > " + d + "/" + name + ".ext" + " && openssl x509 -req -in " +
           d + "/" + name + ".csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial -days " + days +
           " -extfile " + d + "/" + name + ".ext -out " + d + "/" + name + ".pem";
}

// Makes every file in dir with the openssl tool; false when a step failed.
bool make(const std::string& dir)
{
    const std::string d = "'" + dir + "'";
    const std::vector<std::string> steps = {
        // Elliptic-curve keys: made at once, where RSA keys cost a second each.
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + d + "/ca.key -out " + d +
            "/ca.pem -days 2 -subj /CN=AsyncClientTestCA",
        "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + d + "/server.key",
        "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + d + "/second.key",
        issue(dir, "server.key", "server", "DNS:localhost,IP:127.0.0.1", "2"),
        issue(dir, "server.key", "otherhost", "DNS:other.example", "2"),
        issue(dir, "server.key", "expired", "DNS:localhost,IP:127.0.0.1", "-1"),
        issue(dir, "second.key", "second", "DNS:localhost,IP:127.0.0.1", "2"),
        // Signed by the CA, "localhost" only as the common name.
        "openssl req -new -key " + d + "/server.key -out " + d +
            "/cnonly.csr -subj /CN=localhost && openssl x509 -req -in " + d + "/cnonly.csr -CA " + d +
            "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial -days 2 -out " + d + "/cnonly.pem",
    };
    for (const auto& step : steps)
        if (runCommand("(" + step + ") >/dev/null 2>&1") != 0)
            return false;
    return true;
}

// Whether a set holds its last file: sets are moved into place whole.
bool whole(const fs::path& set)
{
    std::error_code error;
    return fs::is_regular_file(set / "cnonly.pem", error);
}

// Removes the sets made before yesterday (the half-made ones, named
// "<day>.new-*", belong to tests still making them).
void dropSetsBefore(const fs::path& root, long long day)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find('.') == std::string::npos && std::atoll(name.c_str()) < day - 1)
            fs::remove_all(entry.path(), error);
    }
}

// The build's set of the day (UTC): made by the first test that asks for it,
// moved into place whole, so a test sees a complete set or none. Thirteen
// runs of the tool cost a test half a second of a core, and hundreds of tests
// ask for certificates. A set is used only on the day it was made, so its
// certificates have a day or more to run and the expired one stays expired.
std::string setOfToday()
{
    const fs::path root = KV_TEST_CERTIFICATE_STORE;
    const long long day =
        std::chrono::duration_cast<std::chrono::hours>(std::chrono::system_clock::now().time_since_epoch()).count() /
        24;
    const fs::path set = root / std::to_string(day);
    if (whole(set))
        return set;
    std::error_code error;
    fs::create_directories(root, error);
    std::string making = (root / (std::to_string(day) + ".new-XXXXXX")).string();
    if (!::mkdtemp(making.data()))
        return {};
    if (make(making))
        fs::rename(making, set, error);
    // Failed, or another test moved its set in first.
    fs::remove_all(making, error);
    dropSetsBefore(root, day);
    return whole(set) ? set.string() : std::string();
}

} // namespace

TestCertificates::TestCertificates()
{
    char pattern[] = "/tmp/test-certs-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    _dir = pattern;
    const std::string set = setOfToday();
    if (set.empty())
        return;
    std::error_code error;
    fs::copy(set, _dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    _ok = !error;
}

TestCertificates::~TestCertificates()
{
    if (!_dir.empty()) {
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
    }
}

} // namespace testsupport
