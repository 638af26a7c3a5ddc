#pragma once
// Certificates for TLS tests, made at test time with the openssl tool once a
// day for the build (in its "test-certificates" folder) and copied into a
// fresh temporary folder for each object (removed with it): a test CA, a server
// certificate for "localhost" and 127.0.0.1 (named only in subjectAltName), one for
// another host, an expired one, one naming "localhost" only as its common
// name (no subjectAltName), and a second key pair for pin tests.
// Contract: ok() tells whether every file was made; paths are absolute.
#include <string>

namespace testsupport {

class TestCertificates {
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool ok() const { return _ok; }
    std::string caFile() const { return _dir + "/ca.pem"; }
    std::string serverKey() const { return _dir + "/server.key"; }
    std::string serverCert() const { return _dir + "/server.pem"; }
    std::string otherHostCert() const { return _dir + "/otherhost.pem"; }
    std::string expiredCert() const { return _dir + "/expired.pem"; }
    std::string commonNameOnlyCert() const { return _dir + "/cnonly.pem"; }
    std::string secondKey() const { return _dir + "/second.key"; }
    std::string secondCert() const { return _dir + "/second.pem"; }
    std::string dir() const { return _dir; }

private:
    std::string _dir;
    bool _ok = false;
};

} // namespace testsupport
