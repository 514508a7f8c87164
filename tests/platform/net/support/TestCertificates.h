#pragma once

// Certificates made at test time with the openssl program, in a temporary folder that goes
// away with the object.

#include "fixtures/TemporaryFolder.h"
#include "support/LoopbackServer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nettest {

class TestCertificates {
public:
    TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // A certificate for the given subjectAltName list ("DNS:localhost,IP:127.0.0.1"), either
    // self-signed or issued by this object's root. The chain file holds the leaf, then the root.
    TlsIdentity SelfSigned(const std::string& name, const std::string& altNames);
    TlsIdentity IssuedByRoot(const std::string& name, const std::string& altNames);

    // The root to hand to the client as an extra trusted file.
    std::string RootFile() const { return (folder / "root.crt").string(); }

    // The leaf of an identity in DER, read from its file.
    std::vector<std::uint8_t> LeafDer(const TlsIdentity& identity) const;

    // Adds to identity a stapled OCSP answer, signed by the root, that says its leaf is revoked.
    void StapleRevokedStatus(TlsIdentity& identity) const;

private:
    void MakeRoot();
    fixtures::TemporaryFolder folder { "calyxo-net" };
    int count = 0;
};

} // namespace nettest
