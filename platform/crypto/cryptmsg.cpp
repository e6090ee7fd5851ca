/*
 * Signs, encrypts, verifies and decrypts CMS messages held as DER strings, working on OpenSSL
 * memory BIOs that smart pointers free. Input enters through MemoryOf or Decode and results leave
 * through BytesOf or Encode, while failures leave a text for CryptLastError. Certificates and keys
 * stay the caller's; CmsDecrypt looks for its key in an opened CCertStore. CmsSignAndEncrypt puts
 * the signed message inside the envelope, so a reader must decrypt first and verify second.
 */
#include "platform/crypto/cryptmsg.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

#include "platform/crypto/certstore.h"

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
// Frees the stack alone: the certificates in it are borrowed, and freeing them too would release
// them twice.
struct StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using StackPtr = std::unique_ptr<STACK_OF(X509), StackFree>;

// The BIO reads the string's own memory without copying it, so the string must outlive the BIO and
// stay unchanged.
BioPtr MemoryOf(const std::string& bytes)
{
    return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

std::string BytesOf(BIO* bio)
{
    char* data = nullptr;
    // The pointer leads into the BIO's buffer, so the bytes are copied out before the BIO is
    // freed.
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 && data ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// A stack that borrows the certificates.
StackPtr StackOf(const std::vector<X509*>& certificates)
{
    StackPtr stack(sk_X509_new_null());
    for (X509* x : certificates)
        if (stack && x)
            sk_X509_push(stack.get(), x);
    return stack;
}

bool Encode(CMS_ContentInfo* cms, std::string* message)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || i2d_CMS_bio(out.get(), cms) != 1)
        return false;
    *message = BytesOf(out.get());
    return true;
}

// Gives null when the bytes do not parse; OpenSSL's reason stays queued for Fail to pick up.
CmsPtr Decode(const std::string& message)
{
    BioPtr in = MemoryOf(message);
    return CmsPtr(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
}

bool Fail(const char* text)
{
    SetCryptLastErrorWithReason(text);
    return false;
}

}  // namespace

bool CmsSign(X509* signer, EVP_PKEY* key, const std::vector<X509*>& chain, const std::string& content, bool detached,
             std::string* message)
{
    if (!signer || !key || !message)
        return Fail("Набор ключей не существует.");
    BioPtr in = MemoryOf(content);
    std::vector<X509*> extra;
    // CMS_add1_signer adds the signer's certificate itself, so just the others are passed on. The
    // test compares pointers.
    for (X509* x : chain)
        if (x != signer)
            extra.push_back(x);
    StackPtr certificates = StackOf(extra);
    // CMS_PARTIAL keeps CMS_sign from finishing before the SHA-256 signer is added; CMS_final then
    // digests the content and signs. CMS_BINARY prevents line end translation, which would change
    // the signed bytes.
    const unsigned flags = CMS_BINARY | CMS_PARTIAL | (detached ? CMS_DETACHED : 0);
    CmsPtr cms(CMS_sign(nullptr, nullptr, certificates.get(), in.get(), flags));
    // Each step runs only if the one before succeeded. Encode comes last, so a failure leaves
    // message untouched.
    if (!cms || !CMS_add1_signer(cms.get(), signer, key, EVP_sha256(), flags) ||
        CMS_final(cms.get(), in.get(), nullptr, flags) != 1 || !Encode(cms.get(), message))
        return Fail("Ошибка при подписи данных.");
    return true;
}

bool CmsEncrypt(X509* recipient, const std::string& content, std::string* message)
{
    if (!recipient || !message)
        return Fail("Не найден сертификат получателя.");
    BioPtr in = MemoryOf(content);
    StackPtr recipients = StackOf({recipient});
    // OpenSSL draws a new AES key for the message and encrypts it for the recipient, so equal
    // contents give different messages.
    CmsPtr cms(CMS_encrypt(recipients.get(), in.get(), EVP_aes_256_cbc(), CMS_BINARY));
    if (!cms || !Encode(cms.get(), message))
        return Fail("Ошибка при шифровании данных.");
    return true;
}

bool CmsSignAndEncrypt(X509* signer, EVP_PKEY* key, const std::vector<X509*>& chain, const std::string& content,
                       std::string* message)
{
    std::string signedMessage;
    // The signer is also the recipient, so the private key that signed is the one that opens the
    // result.
    return CmsSign(signer, key, chain, content, false, &signedMessage) && CmsEncrypt(signer, signedMessage, message);
}

bool CmsVerify(const std::string& message, const std::string* detachedContent, const std::vector<X509*>& trusted,
               const std::vector<X509*>& intermediates, std::string* content)
{
    CmsPtr cms = Decode(message);
    if (!cms)
        return Fail("Неверный формат подписанного сообщения.");
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store)
        return Fail("Недостаточно памяти.");
    for (X509* x : trusted)
        X509_STORE_add_cert(store.get(), x);
    // The signer's certificate is checked for its chain of trust, not for
    // a particular purpose.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    // These certificates can fill gaps in the chain but do not make it trusted.
    StackPtr untrusted = StackOf(intermediates);
    // With a null data BIO, CMS_verify takes the content from the message itself.
    BioPtr data = detachedContent ? MemoryOf(*detachedContent) : BioPtr();
    BioPtr out(BIO_new(BIO_s_mem()));
    if (CMS_verify(cms.get(), untrusted.get(), store.get(), data.get(), out.get(), CMS_BINARY) != 1) {
        // The code must be read before Fail, which empties the queue.
        const unsigned long code = ERR_peek_last_error();
        if (ERR_GET_REASON(code) == CMS_R_CERTIFICATE_VERIFY_ERROR)
            return Fail("Цепочка сертификатов подписавшего не ведет к доверенному корневому сертификату.");
        if (ERR_GET_REASON(code) == CMS_R_NO_CONTENT)
            return Fail("Нет подписанных данных для проверки отсоединенной подписи.");
        return Fail("Неправильная подпись.");
    }
    if (content)
        *content = BytesOf(out.get());
    return true;
}

bool CmsDecrypt(const std::string& message, const CCertStore& store, std::string* content)
{
    CmsPtr cms = Decode(message);
    if (!cms)
        return Fail("Неверный формат зашифрованного сообщения.");
    for (size_t i = 0; i < store.Count(); ++i) {
        const CStoreCertificate& entry = store.At(i);
        if (!entry.key)
            continue;
        // A new BIO for each attempt keeps the output of an earlier one out of the result.
        BioPtr out(BIO_new(BIO_s_mem()));
        if (CMS_decrypt(cms.get(), entry.key, entry.certificate, nullptr, out.get(), CMS_BINARY) == 1) {
            ERR_clear_error();
            if (content)
                *content = BytesOf(out.get());
            return true;
        }
        const unsigned long code = ERR_peek_last_error();
        // Only a message not addressed to this certificate moves the search on. Any other error
        // ends it, even if later entries have keys.
        if (ERR_GET_REASON(code) != CMS_R_NO_MATCHING_RECIPIENT)
            return Fail("Ошибка при расшифровке данных.");
        ERR_clear_error();
    }
    // The queue was cleared after each mismatch, so there is no OpenSSL reason to add.
    SetCryptLastError("Не удается найти сертификат и закрытый ключ, необходимые для расшифровки.");
    return false;
}
