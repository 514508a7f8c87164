/*
 * Makes throwaway TLS certificates by running the openssl program into this object's temporary
 * folder, and builds one stapled OCSP answer with the OpenSSL library. The constructor makes the
 * root key and certificate, which IssuedByRoot and StapleRevokedStatus then read back from
 * root.key and root.crt. SelfSigned and IssuedByRoot share one counter, so every identity gets its
 * own file base and each leaf gets its own serial. Any failing openssl command throws a
 * runtime_error through Run.
 */
#include "support/TestCertificates.h"

#include <openssl/ocsp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace nettest {

namespace {

    void Run(const std::string& command)
    {
        // Output is thrown away, so the thrown message carries only the command; any nonzero
        // status from the shell counts as failure.
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("openssl failed: " + command);
    }

    // Small and fast keys: the tests make several per case.
    const std::string NewKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "'" + std::string.
    std::string Quoted(const std::filesystem::path& path)
    {
        // The single quotes keep paths with spaces as one shell word.
        std::string quoted(1, '\'');
        quoted.append(path.string()).push_back('\'');
        return quoted;
    }

    // Adapts an OpenSSL free function to a unique_ptr deleter, so Owned objects are released at
    // scope end, also when a later step throws.
    template <typename T, void (*Free)(T*)> struct Releaser {
        void operator()(T* p) const { Free(p); }
    };
    template <typename T, void (*Free)(T*)> using Owned = std::unique_ptr<T, Releaser<T, Free>>;

    // PEM_read_X509 takes the first certificate in the file. The caller owns the result and must
    // free it. The file is closed before the null check, so it is closed on both paths.
    X509* ReadCertificate(const std::string& path)
    {
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            throw std::runtime_error("no certificate file " + path);
        X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
        std::fclose(file);
        if (!certificate)
            throw std::runtime_error("unreadable certificate " + path);
        return certificate;
    }

    EVP_PKEY* ReadKey(const std::string& path)
    {
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            throw std::runtime_error("no key file " + path);
        // No passphrase callback is given; the keys are written with -nodes, so they are
        // unencrypted.
        EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
        std::fclose(file);
        if (!key)
            throw std::runtime_error("unreadable key " + path);
        return key;
    }

} // namespace

// The root must exist before any leaf is issued or any OCSP answer is signed, since both read its
// files.
TestCertificates::TestCertificates() { MakeRoot(); }

void TestCertificates::MakeRoot()
{
    // CA:TRUE with keyCertSign lets this certificate sign the leaves of IssuedByRoot and the OCSP
    // answer of StapleRevokedStatus.
    Run("openssl req -x509 " + NewKey + " -days 2 -subj '/CN=Calyxo Test Root' -keyout "
        + Quoted(folder / "root.key") + " -out " + Quoted(folder / "root.crt")
        + " -addext basicConstraints=critical,CA:TRUE -addext "
          "keyUsage=critical,keyCertSign,cRLSign");
}

TlsIdentity TestCertificates::SelfSigned(const std::string& name, const std::string& altNames)
{
    // Pre-increment makes the first base self1. The counter is shared with IssuedByRoot, so names
    // never collide between the two kinds.
    auto base = folder / ("self" + std::to_string(++count));
    Run("openssl req -x509 " + NewKey + " -days 2 -subj '/CN=" + name + "' -keyout "
        + Quoted(base.string() + ".key") + " -out " + Quoted(base.string() + ".crt")
        + " -addext subjectAltName=" + altNames + " -addext basicConstraints=critical,CA:FALSE");
    // Here the chain file is the self-signed certificate alone; no root is appended.
    return TlsIdentity { base.string() + ".crt", base.string() + ".key", {} };
}

TlsIdentity TestCertificates::IssuedByRoot(const std::string& name, const std::string& altNames)
{
    auto base = (folder / ("leaf" + std::to_string(++count))).string();
    {
        // The block closes the stream, so the extension file is flushed before openssl reads it.
        std::ofstream extensions(base + ".ext");
        extensions << "subjectAltName=" << altNames << "\nbasicConstraints=critical,CA:FALSE\n"
                   << "extendedKeyUsage=serverAuth\n";
    }
    Run("openssl req -new " + NewKey + " -subj '/CN=" + name + "' -keyout " + Quoted(base + ".key")
        + " -out " + Quoted(base + ".csr"));
    // The root signs the request. The serial is 1000 plus the counter, so a third identity gets
    // serial 1003. The OCSP certificate id of that leaf includes this serial.
    Run("openssl x509 -req -days 2 -in " + Quoted(base + ".csr") + " -CA "
        + Quoted(folder / "root.crt") + " -CAkey " + Quoted(folder / "root.key") + " -set_serial "
        + std::to_string(1000 + count) + " -extfile " + Quoted(base + ".ext") + " -out "
        + Quoted(base + ".crt"));
    {
        // Leaf first, then root. The block closes the chain file before its path is returned.
        std::ifstream leaf(base + ".crt");
        std::ifstream root(folder / "root.crt");
        std::ofstream chain(base + ".chain");
        chain << leaf.rdbuf() << root.rdbuf();
    }
    return TlsIdentity { base + ".chain", base + ".key", {} };
}

std::vector<std::uint8_t> TestCertificates::LeafDer(const TlsIdentity& identity) const
{
    // The DER file sits next to the chain file and is rewritten on each call.
    auto der = identity.chainFile + ".der";
    // The first certificate of the chain file is the leaf.
    Run("openssl x509 -in " + Quoted(identity.chainFile) + " -outform DER -out " + Quoted(der));
    std::ifstream in(der, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void TestCertificates::StapleRevokedStatus(TlsIdentity& identity) const
{
    // Reading the chain file yields its first certificate, the leaf.
    Owned<X509, X509_free> leaf(ReadCertificate(identity.chainFile));
    Owned<X509, X509_free> root(ReadCertificate(RootFile()));
    Owned<EVP_PKEY, EVP_PKEY_free> rootKey(ReadKey((folder / "root.key").string()));
    Owned<OCSP_BASICRESP, OCSP_BASICRESP_free> basic(OCSP_BASICRESP_new());
    // With no digest given, OpenSSL hashes the issuer name and key with SHA-1. The id is freed by
    // hand below, because the add1 call stores its own copy.
    OCSP_CERTID* id = OCSP_cert_to_id(nullptr, leaf.get(), root.get());
    Owned<ASN1_TIME, ASN1_TIME_free> now(X509_gmtime_adj(nullptr, 0));
    // thisUpdate and the revocation time are now; nextUpdate is 86400 seconds, one day, later.
    Owned<ASN1_TIME, ASN1_TIME_free> next(X509_gmtime_adj(nullptr, 86400));
    OCSP_basic_add1_status(basic.get(), id, V_OCSP_CERTSTATUS_REVOKED,
        OCSP_REVOKED_STATUS_KEYCOMPROMISE, now.get(), now.get(), next.get());
    OCSP_CERTID_free(id);
    // Signed with the root certificate and key using SHA-256. Flags 0 leave the signer certificate
    // in the answer.
    if (OCSP_basic_sign(basic.get(), root.get(), rootKey.get(), EVP_sha256(), nullptr, 0) != 1)
        throw std::runtime_error("the OCSP answer could not be signed");
    Owned<OCSP_RESPONSE, OCSP_RESPONSE_free> response(
        OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()));
    unsigned char* der = nullptr;
    // i2d allocates der and returns its length. The bytes are written out, then released with
    // OPENSSL_free.
    int length = i2d_OCSP_RESPONSE(response.get(), &der);
    // The caller's identity now names the stapled file.
    identity.stapledOcspFile = identity.chainFile + ".ocsp";
    std::ofstream(identity.stapledOcspFile, std::ios::binary)
        .write(reinterpret_cast<char*>(der), length);
    OPENSSL_free(der);
}

} // namespace nettest
