/*
 * Builds a small tree of throwaway certificates by running openssl through the shell, and signs
 * test payloads with the keys. The constructor does all the key generation, and every file lands
 * in one temporary folder under a short name such as "leaf", which is how later calls refer to it.
 * A command that fails throws, so a constructed object has its full set of certificates.
 * Fingerprint and SignedInstaller write to fixed file names in that folder, so calls on one object
 * must not overlap.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/update/InstallerSignature.h"
#include "testsupport/TempDir.h"

namespace velk::test {

// A certificate authority tree made with the openssl command: a root with an intermediate and a
// code-signing leaf, a TLS server certificate for localhost under the same root, and a second
// root with a code-signing leaf of its own.
class UpdateTestPki {
public:
    UpdateTestPki() {
        WriteFileText(dir_ / "ext.cnf",
                      "[ca]\nbasicConstraints=critical,CA:TRUE\n"
                      "keyUsage=critical,keyCertSign,cRLSign\n"
                      "[codesign]\nbasicConstraints=CA:FALSE\n"
                      "keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n"
                      "[server]\nbasicConstraints=CA:FALSE\n"
                      "keyUsage=critical,digitalSignature,keyEncipherment\n"
                      "extendedKeyUsage=serverAuth\n"
                      "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        // Each issuer has to come before the certificates it signs, since signing reads the
        // issuer's certificate and key from disk. The serial numbers differ because a CMS
        // signature usually identifies its signer by issuer and serial.
        MakeRoot("root", "Test Vendor Root");
        MakeIssued("intermediate", "Test Vendor Intermediate", "root", "ca", 2);
        MakeIssued("leaf", "Test Vendor Code Signing", "intermediate", "codesign", 3);
        MakeIssued("server", "localhost", "root", "server", 4);
        // Nothing links this root to the first one: "other-leaf" is a proper signer, but its chain
        // ends at a different root.
        MakeRoot("other-root", "Other Root");
        MakeIssued("other-leaf", "Other Code Signing", "other-root", "codesign", 5);
    }

    std::filesystem::path Cert(const std::string& name) const { return dir_ / (name + ".pem"); }
    std::filesystem::path Key(const std::string& name) const { return dir_ / (name + ".key"); }
    std::string CertText(const std::string& name) const { return ReadFileText(Cert(name)); }

    // The SHA-1 fingerprint as openssl prints it: upper case with colons.
    std::string Fingerprint(const std::string& name) const {
        Run("x509 -in " + Quoted(Cert(name)) + " -noout -fingerprint -sha1 -out " +
            Quoted(dir_ / "fingerprint.txt"));
        const std::string line = ReadFileText(dir_ / "fingerprint.txt");
        // Keeps what follows the label, as in "...=AB:CD". Without an equals sign, npos + 1 wraps
        // to 0 and the whole text is returned.
        return line.substr(line.find('=') + 1);
    }

    // payload, then a detached CMS signature by the signer with the chain certificates bundled,
    // its length as 4 bytes big-endian, and the marker.
    std::string SignedInstaller(const std::string& payload, const std::string& signer,
                                const std::string& bundled) const {
        WriteFileText(dir_ / "payload.bin", payload);
        // Without -binary openssl would turn line ends into CRLF before signing, and the signature
        // would not match the payload's bytes.
        std::string command = "cms -sign -binary -md sha256 -in " + Quoted(dir_ / "payload.bin") +
                              " -signer " + Quoted(Cert(signer)) + " -inkey " +
                              Quoted(Key(signer)) + " -outform DER -out " +
                              Quoted(dir_ / "signature.der");
        // The signer's own certificate is included anyway; this adds one more, such as
        // "intermediate" for "leaf". An empty name leaves it out.
        if (!bundled.empty()) command += " -certfile " + Quoted(Cert(bundled));
        Run(command);
        return WithTrailer(payload, ReadFileText(dir_ / "signature.der"));
    }

    // Takes any bytes as the signature, so a trailer can also be built round one that openssl did
    // not make.
    static std::string WithTrailer(const std::string& payload, const std::string& signature) {
        const auto size = static_cast<std::uint32_t>(signature.size());
        std::string file = payload + signature;
        // Highest byte first: a signature of 1000 bytes (0x3E8) gives 00 00 03 E8. The length
        // counts neither itself nor the marker.
        for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>(size >> shift);
        return file + kInstallerSignatureMarker;
    }

private:
    // Single quotes keep spaces and dollar signs literal in the shell; the path itself must not
    // contain one.
    static std::string Quoted(const std::filesystem::path& path) {
        return "'" + path.string() + "'";
    }

    void Run(const std::string& arguments) const {
        // An unset or empty variable falls back to the openssl found on the PATH.
        const char* openssl = std::getenv("VELK_TEST_OPENSSL");
        const std::string command = std::string(openssl && *openssl ? openssl : "openssl") + " " +
                                    arguments + " >" + Quoted(dir_ / "openssl.log") + " 2>&1";
        // Each run overwrites the log, so the message carries the output of the failing command
        // alone.
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("openssl failed: " + arguments + "\n" +
                                     ReadFileText(dir_ / "openssl.log"));
        }
    }

    // The key is left unencrypted (-nodes) so that no later command stops to ask for a passphrase.
    void MakeRoot(const std::string& name, const std::string& subject) const {
        Run("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 -keyout " +
            Quoted(Key(name)) + " -out " + Quoted(Cert(name)) + " -subj '/CN=" + subject +
            "' -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign");
    }

    // Works in two steps: a new key with a request, then the issuer's signature over it. The
    // extensions come from the profile's section of ext.cnf, not from the request.
    void MakeIssued(const std::string& name, const std::string& subject, const std::string& issuer,
                    const std::string& profile, int serial) const {
        const std::filesystem::path request = dir_ / (name + ".csr");
        Run("req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
            Quoted(Key(name)) + " -out " + Quoted(request) + " -subj '/CN=" + subject + "'");
        Run("x509 -req -days 30 -in " + Quoted(request) + " -CA " + Quoted(Cert(issuer)) +
            " -CAkey " + Quoted(Key(issuer)) + " -set_serial " + std::to_string(serial) +
            " -extfile " + Quoted(dir_ / "ext.cnf") + " -extensions " + profile + " -out " +
            Quoted(Cert(name)));
    }

    TempDir dir_;
};

}  // namespace velk::test
