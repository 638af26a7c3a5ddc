#include "testsupport/TestCertificates.h"

#include "testsupport/Processes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testsupport {
namespace {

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

} // namespace

TestCertificates::TestCertificates()
{
    char pattern[] = "/tmp/test-certs-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    _dir = pattern;
    const std::string d = "'" + _dir + "'";
    const std::vector<std::string> steps = {
        // Elliptic-curve keys: made at once, where RSA keys cost a second each.
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + d + "/ca.key -out " + d +
            "/ca.pem -days 2 -subj /CN=AsyncClientTestCA",
        "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + d + "/server.key",
        "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + d + "/second.key",
        issue(_dir, "server.key", "server", "DNS:localhost,IP:127.0.0.1", "2"),
        issue(_dir, "server.key", "otherhost", "DNS:other.example", "2"),
        issue(_dir, "server.key", "expired", "DNS:localhost,IP:127.0.0.1", "-1"),
        issue(_dir, "second.key", "second", "DNS:localhost,IP:127.0.0.1", "2"),
        // Signed by the CA, "localhost" only as the common name.
        "openssl req -new -key " + d + "/server.key -out " + d +
            "/cnonly.csr -subj /CN=localhost && openssl x509 -req -in " + d + "/cnonly.csr -CA " + d +
            "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial -days 2 -out " + d + "/cnonly.pem",
    };
    for (const auto& step : steps)
        if (testsupport::runCommand("(" + step + ") >/dev/null 2>&1") != 0)
            return;
    _ok = true;
}

TestCertificates::~TestCertificates()
{
    if (!_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }
}

} // namespace testsupport
