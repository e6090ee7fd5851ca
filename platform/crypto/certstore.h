// Certificate stores (OpenSSL), in place of the system certificate stores
// of the Windows cryptography interface.
//
// A store is a folder named after the store (upper case: MY, ROOT, CA,
// ...) under the store root: the string value StorePath of
// HKEY_LOCAL_MACHINE\SOFTWARE\TAVRO\CERTIFICATES, else the folder
// "certificates" beside the registry's files. A store that has no folder yet
// is empty. Every file of the folder, in the order of the file names, adds
// its certificates: PEM files (CERTIFICATE or TRUSTED CERTIFICATE blocks,
// whose alias is the certificate's friendly name), DER files, and PKCS #12
// files (.p12, .pfx) without a password. A private key goes with the
// certificate whose public key it matches: a PRIVATE KEY block in the same
// file, the key of a PKCS #12 file, or a file named after the certificate's
// file with the extension .key. Encrypted PEM keys are not read.
//
// Failures leave a text (code page 1251) for CryptLastError.
#pragma once

#include <openssl/types.h>

#include <string>
#include <vector>

inline constexpr const char* kCertificatesRegistryKey = "SOFTWARE\\TAVRO\\CERTIFICATES";

struct CStoreCertificate {
    X509* certificate = nullptr;  // owned
    EVP_PKEY* key = nullptr;      // owned; null when the store has no key for it
    std::string file;             // the file it came from (UTF-8 path)
};

struct CertificateDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

class CCertStore {
public:
    CCertStore() = default;
    ~CCertStore();
    CCertStore(const CCertStore&) = delete;
    CCertStore& operator=(const CCertStore&) = delete;

    // Opens the store of that name ("MY" when blank). False for a name that
    // is not a plain name (a path, "..") and for a store folder that cannot
    // be read.
    bool Open(const char* name);
    const std::string& Name() const { return m_name; }
    size_t Count() const { return m_certificates.size(); }
    const CStoreCertificate& At(size_t i) const { return m_certificates[i]; }
    // The certificate whose id (CertificateId) is these bytes; null when none.
    const CStoreCertificate* FindById(const std::string& id) const;
    // The entry of a certificate of this store, or null.
    const CStoreCertificate* Find(const X509* certificate) const;

    // The root of the stores, and the folder of one store ("" for a name
    // that is not a plain name).
    static std::string RootFolder();
    static std::string FolderOf(const char* name);

private:
    void Clear();
    void LoadFile(const std::string& path);

    std::string m_name;
    std::vector<CStoreCertificate> m_certificates;
};

// The certificate's id: the MD5 digest of its issuer name (DER) followed by
// its serial number in little-endian order, 16 bytes.
std::string CertificateId(const X509* certificate);
// The SHA-1 digest of the certificate (DER), 20 bytes.
std::string CertificateThumbprint(const X509* certificate);
// A name as X.500 text: one attribute (CN=..., O=..., C=...) per line, the
// most specific first, lines separated by CR LF; code page 1251.
std::string CertificateNameText(const X509_NAME* name);
std::string CertificateIssuer(const X509* certificate);
std::string CertificateSubject(const X509* certificate);
// The certificate's alias (friendly name), code page 1251; "" when none.
std::string CertificateFriendlyName(const X509* certificate);
// The calendar dates (UTC) of the validity period.
bool CertificateValidity(const X509* certificate, CertificateDate* notBefore, CertificateDate* notAfter);
// The chain of the certificate: the certificate, then its issuer, and so
// on while an issuer is found in the pools, up to a self-signed one. The
// pointers belong to the certificate and the pools.
std::vector<X509*> CertificateChain(X509* certificate, const std::vector<const CCertStore*>& pools);

// The text of the last failure of the certificate and message functions on
// this thread (code page 1251).
const std::string& CryptLastError();
void SetCryptLastError(const std::string& text);
// Sets the text followed by the reason OpenSSL gives, in parentheses, when
// it gives one; clears OpenSSL's error queue.
void SetCryptLastErrorWithReason(const std::string& text);
