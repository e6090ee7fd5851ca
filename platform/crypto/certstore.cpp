/*
 * Loads certificates and private keys from the files of a store folder and answers questions about
 * them: identity digests, name text, validity dates, issuer chains. Open turns a store name into a
 * folder, and LoadFile parses the files in name order and pairs keys with certificates. The
 * entries own their OpenSSL objects until Clear runs, from Open or the destructor, so pointers
 * taken from a store, chains included, last no longer than that. Failure texts go to a per-thread
 * string that the message functions share.
 */
#include "platform/crypto/certstore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/crypto/digest.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/registry.h"

namespace {

// Kept per thread, so a failure elsewhere cannot replace the text before it is read. Success does
// not reset it, so it means something only right after a failure.
thread_local std::string t_lastError;

// No prompt for a pass phrase: an encrypted key is simply not read.
int NoPassword(char*, int, int, void*)
{
    // OpenSSL takes a negative length as failure. With no callback given, its default one would
    // ask at the terminal.
    return -1;
}

// Maps just A to Z, whatever the locale, so the bytes of other letters in a UTF-8 name pass
// unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : Lower(name.substr(dot + 1));
}

// A dot counts only after the last slash: "/a.d/site.pem" gives "/a.d/site", while "/a.d/site"
// stays whole.
std::string Stem(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// Appends to out, so callers pass an empty string. An empty file gives true and no bytes.
bool ReadWholeFile(const std::string& path, std::string* out)
{
    BIO* in = BIO_new_file(path.c_str(), "rb");
    if (!in)
        return false;
    char buffer[8192];
    int n = 0;
    while ((n = BIO_read(in, buffer, sizeof buffer)) > 0)
        out->append(buffer, static_cast<size_t>(n));
    BIO_free(in);
    return true;
}

// Goes over the bytes twice: the certificate reader passes over key blocks on its way, so one pass
// would lose them. The caller owns the objects appended.
void ReadPem(const std::string& bytes, std::vector<X509*>* certificates, std::vector<EVP_PKEY*>* keys)
{
    BIO* in = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    if (!in)
        return;
    // The aux reader takes both CERTIFICATE and TRUSTED CERTIFICATE blocks.
    while (X509* x = PEM_read_bio_X509_AUX(in, nullptr, NoPassword, nullptr))
        certificates->push_back(x);
    // The loop ends with an error queued even at the plain end of the data. Left there, it could
    // be reported as the reason for a later, unrelated failure.
    ERR_clear_error();
    BIO_free(in);
    in = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    if (!in)
        return;
    while (EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, NoPassword, nullptr))
        keys->push_back(key);
    ERR_clear_error();
    BIO_free(in);
}

void ReadPkcs12(const std::string& bytes, std::vector<X509*>* certificates, std::vector<EVP_PKEY*>* keys)
{
    // d2i_PKCS12 advances the pointer it is given, hence a separate variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    PKCS12* bundle = d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
    if (!bundle)
        return;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    if (PKCS12_parse(bundle, "", &key, &certificate, &others) == 1 ||
        PKCS12_parse(bundle, nullptr, &key, &certificate, &others) == 1) {
        if (certificate)
            certificates->push_back(certificate);
        if (key)
            keys->push_back(key);
        for (int i = 0; others && i < sk_X509_num(others); ++i)
            certificates->push_back(sk_X509_value(others, i));
        // Frees the stack but not its members, which now belong to the certificates list.
        sk_X509_free(others);
    }
    ERR_clear_error();
    PKCS12_free(bundle);
}

struct AttributeName {
    int nid;
    const char* name;
};

// The attribute names of X.500 text as the certificate dialogs show them.
constexpr AttributeName kAttributeNames[] = {
    {NID_commonName, "CN"},
    {NID_organizationName, "O"},
    {NID_organizationalUnitName, "OU"},
    {NID_countryName, "C"},
    {NID_localityName, "L"},
    {NID_stateOrProvinceName, "S"},
    {NID_pkcs9_emailAddress, "E"},
    {NID_streetAddress, "STREET"},
    {NID_serialNumber, "SERIALNUMBER"},
    {NID_title, "T"},
    {NID_givenName, "G"},
    {NID_surname, "SN"},
    {NID_initials, "I"},
    {NID_domainComponent, "DC"},
};

std::string AttributeLabel(const ASN1_OBJECT* object)
{
    const int nid = OBJ_obj2nid(object);
    for (const AttributeName& a : kAttributeNames)
        if (a.nid == nid)
            return a.name;
    char oid[128] = {};
    // The last argument asks for the dotted number even where OpenSSL knows a name, so an
    // attribute outside the table reads like "OID.2.5.4.97".
    OBJ_obj2txt(oid, sizeof oid, object, 1);
    return std::string("OID.") + oid;
}

// A value that holds a separator or starts or ends with a blank is quoted,
// its quotes doubled.
std::string QuotedValue(const std::string& value)
{
    // For example, A "B" C becomes "A ""B"" C", while a plain A B is returned as it is.
    const bool quote = value.find_first_of(",+=\"\r\n<>#;") != std::string::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!quote)
        return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

bool DateOf(const ASN1_TIME* time, CertificateDate* date)
{
    tm parts{};
    // The null check matters: ASN1_TIME_to_tm takes a null time as the current time and would
    // report today's date.
    if (!time || !date || ASN1_TIME_to_tm(time, &parts) != 1)
        return false;
    // tm counts years from 1900 and months from 0, so 124, 0, 31 becomes 2024, 1, 31.
    date->year = parts.tm_year + 1900;
    date->month = parts.tm_mon + 1;
    date->day = parts.tm_mday;
    return true;
}

}  // namespace

const std::string& CryptLastError()
{
    return t_lastError;
}

void SetCryptLastError(const std::string& text)
{
    t_lastError = text;
}

void SetCryptLastErrorWithReason(const std::string& text)
{
    std::string reason;
    // Takes the newest entry of the queue and copies its reason before the queue is cleared. Text
    // A with reason B gives "A (B)"; an empty queue leaves A alone.
    if (unsigned long code = ERR_peek_last_error()) {
        if (const char* r = ERR_reason_error_string(code))
            reason = r;
    }
    ERR_clear_error();
    t_lastError = reason.empty() ? text : text + " (" + Utf8ToCp1251(reason) + ")";
}

CCertStore::~CCertStore()
{
    Clear();
}

// Frees both objects of an entry, so a key may sit in one entry only. The free functions accept
// null, which entries without a key rely on.
void CCertStore::Clear()
{
    for (CStoreCertificate& c : m_certificates) {
        X509_free(c.certificate);
        EVP_PKEY_free(c.key);
    }
    m_certificates.clear();
}

std::string CCertStore::RootFolder()
{
    std::string root;
    // An empty StorePath counts as a missing one and falls through to the default folder.
    if (RegReadString(HKEY_LOCAL_MACHINE, kCertificatesRegistryKey, "StorePath", &root) && !root.empty())
        return PathToNative(root.c_str());
    return RegistryFilesFolder() + "/certificates";
}

std::string CCertStore::FolderOf(const char* name)
{
    std::string store = name ? name : "";
    while (!store.empty() && (store.back() == ' ' || store.back() == '\t'))
        store.pop_back();
    // For an empty string find_first_not_of gives npos, which min brings down to the size, here 0.
    store.erase(0, std::min(store.find_first_not_of(" \t"), store.size()));
    if (store.empty())
        store = "MY";
    // A store is named, never reached by a path.
    if (store.find_first_of("/\\:") != std::string::npos || store.find("..") != std::string::npos)
        return "";
    // Only Latin letters are raised, so " root " leads to the folder ROOT. On a case-sensitive
    // file system the folder must be spelled that way to be found.
    for (char& c : store)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return RootFolder() + "/" + Cp1251ToUtf8(store);
}

bool CCertStore::Open(const char* name)
{
    // Clearing first means that a failed Open leaves an empty store, not the entries of the
    // previous one.
    Clear();
    m_name = name && *name ? name : "MY";
    const std::string folder = FolderOf(name);
    if (folder.empty()) {
        SetCryptLastError("Недопустимое имя хранилища сертификатов: " + m_name);
        return false;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return true;  // no folder yet: an empty store
    // Something that exists but is not a folder is a failure, unlike a missing folder.
    DIR* dir = S_ISDIR(info.st_mode) ? opendir(folder.c_str()) : nullptr;
    if (!dir) {
        SetCryptLastError("Не удается открыть хранилище сертификатов " + m_name);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        // The dot test also drops "." and "..". Key files are left out because LoadFile reads them
        // along with the certificate file they are named after.
        if (file.empty() || file[0] == '.' || Extension(file) == "key")
            continue;
        names.push_back(file);
    }
    closedir(dir);
    // readdir promises no order. Sorting makes the entry order repeatable, which matters because
    // the Find methods and CmsDecrypt settle on the first match.
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
        const std::string path = folder + "/" + file;
        // stat follows links, so a link to a regular file is loaded and subfolders are passed
        // over. A file without a readable certificate adds no entry and does not make Open fail.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            LoadFile(path);
    }
    return true;
}

// Gathers the certificates and keys of a file first and pairs them afterwards, so their order
// within the file does not matter.
void CCertStore::LoadFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, &bytes))
        return;
    std::vector<X509*> certificates;
    std::vector<EVP_PKEY*> keys;
    const std::string extension = Extension(path);
    if (extension == "p12" || extension == "pfx") {
        ReadPkcs12(bytes, &certificates, &keys);
    } else {
        ReadPem(bytes, &certificates, &keys);
        // DER is recognized by trial, not by extension: any file without a PEM certificate is
        // tried as one DER certificate.
        if (certificates.empty()) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
            if (X509* x = d2i_X509(nullptr, &p, static_cast<long>(bytes.size())))
                certificates.push_back(x);
            ERR_clear_error();
        }
        std::string keyBytes;
        // For "site.pem" this looks for "site.key". The file is optional, and it is not looked for
        // when no certificate was found.
        if (!certificates.empty() && ReadWholeFile(Stem(path) + ".key", &keyBytes)) {
            std::vector<X509*> none;
            ReadPem(keyBytes, &none, &keys);
            // Certificates inside a key file do not join the store, and nothing else would free
            // them.
            for (X509* x : none)
                X509_free(x);
        }
    }
    for (X509* x : certificates) {
        CStoreCertificate entry;
        entry.certificate = x;
        entry.file = path;
        for (EVP_PKEY*& key : keys) {
            // The first certificate that matches takes the key over. The reference lets the slot
            // be set to null, so that no later certificate takes the same key and the final loop
            // does not free it.
            if (key && X509_check_private_key(x, key) == 1) {
                entry.key = key;
                key = nullptr;
                break;
            }
        }
        // A key that does not match leaves an error in OpenSSL's queue, though it is no failure
        // here.
        ERR_clear_error();
        m_certificates.push_back(entry);
    }
    // Keys without a certificate are still owned here; slots already taken are null, which
    // EVP_PKEY_free ignores.
    for (EVP_PKEY* key : keys)
        EVP_PKEY_free(key);
}

// Computes the ids anew on each call, and the first entry wins when a certificate is present
// twice.
const CStoreCertificate* CCertStore::FindById(const std::string& id) const
{
    for (const CStoreCertificate& c : m_certificates)
        if (CertificateId(c.certificate) == id)
            return &c;
    return nullptr;
}

// X509_cmp compares content, not pointers, so a copy read from elsewhere also leads to the entry
// and its key.
const CStoreCertificate* CCertStore::Find(const X509* certificate) const
{
    for (const CStoreCertificate& c : m_certificates)
        if (X509_cmp(c.certificate, certificate) == 0)
            return &c;
    return nullptr;
}

std::string CertificateId(const X509* certificate)
{
    unsigned char* issuer = nullptr;
    const int issuerLength = i2d_X509_NAME(X509_get_issuer_name(certificate), &issuer);
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    if (issuerLength <= 0 || !serial) {
        OPENSSL_free(issuer);
        return "";
    }
    std::string bytes(reinterpret_cast<const char*>(issuer), static_cast<size_t>(issuerLength));
    OPENSSL_free(issuer);
    // The serial number as the DER integer's content octets, least
    // significant byte first.
    unsigned char* encoded = nullptr;
    const int encodedLength = i2d_ASN1_INTEGER(serial, &encoded);
    if (encodedLength > 2) {
        // Skip the tag and the length octets.
        int header = 2;
        // The high bit marks the long form, whose low seven bits count further length octets: 0x81
        // makes the header 3 bytes instead of 2.
        if (encoded[1] & 0x80)
            header += encoded[1] & 0x7F;
        // Serial 0x1234 is encoded as 02 02 12 34, so 34 12 is appended to the issuer. A leading
        // zero octet that DER adds for the sign is kept and ends up last.
        std::string content(reinterpret_cast<const char*>(encoded) + header,
                            static_cast<size_t>(encodedLength - header));
        std::reverse(content.begin(), content.end());
        bytes += content;
    }
    OPENSSL_free(encoded);
    uint8_t digest[kMd5Size];
    if (!Md5Digest(bytes.data(), bytes.size(), digest))
        return "";
    // These are raw bytes, not hex text, and may include zeros, so the id must not be handled as a
    // C string.
    return std::string(reinterpret_cast<const char*>(digest), kMd5Size);
}

// Hashes the whole encoded certificate, so two certificates with the same issuer and serial number
// still differ here, unlike in CertificateId. Gives "" when encoding or hashing fails.
std::string CertificateThumbprint(const X509* certificate)
{
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    uint8_t digest[kSha1Size];
    const bool ok = length > 0 && Sha1Digest(der, static_cast<size_t>(length), digest);
    OPENSSL_free(der);
    return ok ? std::string(reinterpret_cast<const char*>(digest), kSha1Size) : "";
}

std::string CertificateNameText(const X509_NAME* name)
{
    std::string text;
    if (!name)
        return text;
    // Names are usually encoded from the general to the specific, so walking backwards turns C, O,
    // CN into CN, O, C.
    for (int i = X509_NAME_entry_count(name) - 1; i >= 0; --i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        unsigned char* utf8 = nullptr;
        // Brings the various ASN.1 string types to UTF-8. When that fails the length is negative,
        // and the attribute is still listed, with an empty value.
        const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        std::string value =
            length > 0 ? std::string(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length)) : std::string();
        OPENSSL_free(utf8);
        if (!text.empty())
            text += "\r\n";
        text += AttributeLabel(X509_NAME_ENTRY_get_object(entry)) + "=" + QuotedValue(Utf8ToCp1251(value));
    }
    ERR_clear_error();
    return text;
}

std::string CertificateIssuer(const X509* certificate)
{
    return CertificateNameText(X509_get_issuer_name(certificate));
}

std::string CertificateSubject(const X509* certificate)
{
    return CertificateNameText(X509_get_subject_name(certificate));
}

std::string CertificateFriendlyName(const X509* certificate)
{
    int length = 0;
    // The alias is not part of the signed certificate: it comes from the extra data of a TRUSTED
    // CERTIFICATE block or from a PKCS #12 friendly name. It is measured by length, with no
    // reliance on a closing zero.
    const unsigned char* alias = X509_alias_get0(const_cast<X509*>(certificate), &length);
    if (!alias || length <= 0)
        return "";
    return Utf8ToCp1251(std::string(reinterpret_cast<const char*>(alias), static_cast<size_t>(length)));
}

bool CertificateValidity(const X509* certificate, CertificateDate* notBefore, CertificateDate* notAfter)
{
    // When the first date cannot be read, notAfter is left untouched.
    return DateOf(X509_get0_notBefore(certificate), notBefore) && DateOf(X509_get0_notAfter(certificate), notAfter);
}

std::vector<X509*> CertificateChain(X509* certificate, const std::vector<const CCertStore*>& pools)
{
    std::vector<X509*> chain;
    X509* current = certificate;
    // The repeat check below compares pointers, so copies of one certificate from different files
    // count as distinct; the limit of 16 bounds the walk in that case too. A null certificate
    // gives an empty chain.
    while (current && chain.size() < 16) {
        chain.push_back(current);
        if (X509_check_issued(current, current) == X509_V_OK)
            break;  // self-signed: the root
        X509* issuer = nullptr;
        for (const CCertStore* pool : pools) {
            for (size_t i = 0; pool && i < pool->Count() && !issuer; ++i) {
                X509* candidate = pool->At(i).certificate;
                // X509_check_issued compares names, key identifiers and key usage but verifies no
                // signature. Earlier pools take precedence, and when no issuer turns up the chain
                // is returned as far as it got.
                if (X509_check_issued(candidate, current) == X509_V_OK &&
                    std::find(chain.begin(), chain.end(), candidate) == chain.end())
                    issuer = candidate;
            }
            if (issuer)
                break;
        }
        current = issuer;
    }
    return chain;
}
