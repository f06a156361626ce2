/*
 * Checks the signature appended to an installer file. The file is laid out as payload, CMS
 * signature in DER, four-byte signature length and marker, so ReadLayout works backwards from the
 * end. VerifySignedData then checks the signature over the payload, the signer's permitted usage,
 * the chain to a trusted root and, when one is expected, that root's thumbprint. The first step
 * that fails decides the status.
 */
#include "app/update/InstallerSignature.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QFile>
#include <cstring>
#include <memory>

#include "storage/FileDigest.h"

namespace velk {
namespace {

// Makes a C free function part of the pointer type, so the OpenSSL handles below are released on
// every early return and take no more room than a raw pointer.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;
void FreeCertificates(STACK_OF(X509) * certs) {
    // Frees the certificates together with the stack, as CMS_get1_certs hands out references that
    // the caller owns.
    sk_X509_pop_free(certs, X509_free);
}
// CMS_get0_signers hands out a stack whose certificates the CMS structure still owns.
void FreeStackOnly(STACK_OF(X509) * certs) {
    sk_X509_free(certs);
}
using CertStackPtr = std::unique_ptr<STACK_OF(X509), Deleter<FreeCertificates>>;
using SignerStackPtr = std::unique_ptr<STACK_OF(X509), Deleter<FreeStackOnly>>;

// One less than the array's size, because the terminating zero is not written to the file.
constexpr std::size_t kMarkerSize = sizeof(kInstallerSignatureMarker) - 1;
constexpr std::size_t kTrailerSize = 4 + kMarkerSize;

// Where the payload ends and the signature starts, read from the file's trailer.
struct SignatureLayout {
    // Trusted here says only that the trailer could be read; it is no verdict on the signature.
    InstallerSignatureStatus failure = InstallerSignatureStatus::Trusted;
    std::size_t payloadSize = 0;
    std::size_t signatureSize = 0;
};

SignatureLayout ReadLayout(const unsigned char* data, std::size_t size) {
    // The size test must come first: in a shorter file the subtraction would wrap and the
    // comparison would read outside the data.
    if (size < kTrailerSize ||
        std::memcmp(data + size - kMarkerSize, kInstallerSignatureMarker, kMarkerSize) != 0) {
        return {InstallerSignatureStatus::NotSigned};
    }
    const unsigned char* length = data + size - kTrailerSize;
    // Big-endian: the bytes 00 00 1A 2C give 0x1A2C, a signature of 6700 bytes.
    const std::size_t signatureSize = (std::size_t{length[0]} << 24) |
                                      (std::size_t{length[1]} << 16) |
                                      (std::size_t{length[2]} << 8) | std::size_t{length[3]};
    // The trailer is known to fit, so this subtraction cannot wrap, and the bound keeps the
    // payload size below from wrapping. A marker with an impossible length counts as unverifiable,
    // not as unsigned.
    if (signatureSize == 0 || signatureSize > size - kTrailerSize) {
        return {InstallerSignatureStatus::Unverifiable};
    }
    return {InstallerSignatureStatus::Trusted, size - kTrailerSize - signatureSize, signatureSize};
}

StorePtr MakeTrustStore(const QByteArray& trustedRootsPem) {
    StorePtr store(X509_STORE_new());
    // Starts from OpenSSL's default certificate locations; the given roots are added to those.
    if (!store || X509_STORE_set_default_paths(store.get()) != 1) return nullptr;
    if (!trustedRootsPem.isEmpty()) {
        BioPtr pem(BIO_new_mem_buf(trustedRootsPem.constData(), int(trustedRootsPem.size())));
        if (!pem) return nullptr;
        // Reads one certificate after another until none can be read, so the text may hold
        // several.
        while (X509* cert = PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store.get(), cert);
            // The store keeps its own reference, so the one returned by the reader is released
            // here.
            X509_free(cert);
        }
    }
    return store;
}

// OpenSSL 3.0 has no code-signing purpose, so the leaf's extended key usage is checked here:
// it must be present and name code signing, and a key usage, when present, must allow
// digital signatures.
bool IsCodeSigningCertificate(X509* cert) {
    const uint32_t flags = X509_get_extension_flags(cert);
    if (!(flags & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(cert) & XKU_CODE_SIGN)) {
        return false;
    }
    return !(flags & EXFLAG_KUSAGE) || (X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE);
}

QString RootThumbprint(STACK_OF(X509) * chain) {
    // The verified chain runs from the signer to the root, so the last entry is the root.
    const int count = chain ? sk_X509_num(chain) : 0;
    if (count <= 0) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-1 yields 20 bytes, which become 40 hex digits. An empty result means that no thumbprint
    // could be formed, and the caller treats it as a mismatch.
    if (X509_digest(sk_X509_value(chain, count - 1), EVP_sha1(), digest, &length) != 1 ||
        length != 20) {
        return {};
    }
    return QString::fromStdString(ToLowerHex(digest, length));
}

InstallerSignatureStatus VerifySignedData(const unsigned char* data, const SignatureLayout& layout,
                                          const QString& expectedThumbprint,
                                          const QByteArray& trustedRootsPem) {
    // The decoder advances the pointer it is given, so it gets this separate one and data keeps
    // pointing at the payload.
    const unsigned char* der = data + layout.payloadSize;
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &der, long(layout.signatureSize)));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        return InstallerSignatureStatus::Unverifiable;
    }
    StorePtr store = MakeTrustStore(trustedRootsPem);
    BioPtr payload(BIO_new_mem_buf(data, int(layout.payloadSize)));
    if (!store || !payload) return InstallerSignatureStatus::Unverifiable;

    // The signature over the payload first; the signer's chain is built below so that its root
    // can be read.
    if (CMS_verify(cms.get(), nullptr, nullptr, payload.get(), nullptr,
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        return InstallerSignatureStatus::InvalidSignature;
    }
    // Asked for only after CMS_verify succeeded, which is what links the signer entries to their
    // certificates.
    SignerStackPtr signers(CMS_get0_signers(cms.get()));
    if (!signers || sk_X509_num(signers.get()) < 1) return InstallerSignatureStatus::OtherSigner;
    X509* signer = sk_X509_value(signers.get(), 0);
    if (!IsCodeSigningCertificate(signer)) return InstallerSignatureStatus::InvalidSignature;

    // The certificates that came with the signature can fill gaps in the chain but are not trusted
    // for that; trust comes from the store. The context refers to both, so it is declared after
    // them and destroyed before them.
    CertStackPtr bundled(CMS_get1_certs(cms.get()));
    StoreCtxPtr context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), signer, bundled.get()) != 1) {
        return InstallerSignatureStatus::Unverifiable;
    }
    // The key usage of the leaf is checked above; the chain itself is checked for CA flags,
    // signatures and validity at the current time.
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_ANY);
    if (X509_verify_cert(context.get()) != 1) return InstallerSignatureStatus::InvalidSignature;

    // Without an expected thumbprint, a valid chain to a root in the store is enough.
    if (expectedThumbprint.isEmpty()) return InstallerSignatureStatus::Trusted;
    const QString root = RootThumbprint(X509_STORE_CTX_get0_chain(context.get()));
    // The expected text is normalised because it may be written with colons, spaces or capitals,
    // while the computed one has none.
    return !root.isEmpty() && root == NormalizeThumbprint(expectedThumbprint)
               ? InstallerSignatureStatus::Trusted
               : InstallerSignatureStatus::OtherSigner;
}

}  // namespace

InstallerSignatureStatus VerifyInstallerSignature(const QString& path,
                                                  const QString& expectedThumbprint,
                                                  const QByteArray& trustedRootsPem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return InstallerSignatureStatus::Unverifiable;
    const qint64 size = file.size();
    // Also keeps an empty file from reaching the mapping below.
    if (size < qint64(kTrailerSize)) return InstallerSignatureStatus::NotSigned;
    // Mapped rather than read: the payload can be hundreds of megabytes.
    const uchar* data = file.map(0, size);
    if (!data) return InstallerSignatureStatus::Unverifiable;
    const SignatureLayout layout = ReadLayout(data, std::size_t(size));
    if (layout.failure != InstallerSignatureStatus::Trusted) return layout.failure;
    // The mapping belongs to the local file object, so data is valid only until this function
    // returns; the status carries no pointer into it.
    return VerifySignedData(data, layout, expectedThumbprint, trustedRootsPem);
}

// Keeps the hex digits in lower case and drops everything else: "AB:CD 12" becomes "abcd12".
QString NormalizeThumbprint(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        const QChar lower = c.toLower();
        if ((lower >= QLatin1Char('0') && lower <= QLatin1Char('9')) ||
            (lower >= QLatin1Char('a') && lower <= QLatin1Char('f'))) {
            digits.append(lower);
        }
    }
    return digits;
}

// The texts are fragments without a capital or full stop, because the download places them inside
// its rejection message.
const char* SignatureVerdictText(InstallerSignatureStatus status) {
    switch (status) {
        case InstallerSignatureStatus::Trusted:
            return "signed by Velk";
        case InstallerSignatureStatus::NotSigned:
            return "not signed";
        case InstallerSignatureStatus::InvalidSignature:
            return "signature did not verify";
        case InstallerSignatureStatus::OtherSigner:
            return "signed by a different authority";
        case InstallerSignatureStatus::Unverifiable:
            return "signature could not be checked";
    }
    return "unknown";
}

}  // namespace velk
