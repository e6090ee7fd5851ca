// PKCS #7 / CMS messages (OpenSSL), in place of the message functions of
// the Windows cryptography interface. Messages are DER bytes. Signatures
// use SHA-256 and carry the signer's chain; enveloped content is encrypted
// with AES-256-CBC for the recipient's RSA key. A peer's reader takes both
// algorithms from the message.
//
// Every function returns false on failure and leaves a text for
// CryptLastError (certstore.h).
#pragma once

#include <openssl/types.h>

#include <string>
#include <vector>

class CCertStore;

// Signed data of the content; with detached the message holds the
// signature alone. chain: the certificates to carry, the signer first.
bool CmsSign(X509* signer, EVP_PKEY* key, const std::vector<X509*>& chain, const std::string& content, bool detached,
             std::string* message);
// Enveloped data of the content for one recipient.
bool CmsEncrypt(X509* recipient, const std::string& content, std::string* message);
// The signed message enveloped for the recipient (here the signer).
bool CmsSignAndEncrypt(X509* signer, EVP_PKEY* key, const std::vector<X509*>& chain, const std::string& content,
                       std::string* message);

// Checks a signed message (or, with detachedContent, a detached signature
// of that content): the signature must match and the signer's certificate
// must chain, through the message's certificates and the intermediates, to
// one of the trusted certificates. The signed content goes to content when
// it is given.
bool CmsVerify(const std::string& message, const std::string* detachedContent, const std::vector<X509*>& trusted,
               const std::vector<X509*>& intermediates, std::string* content);
// Decrypts an enveloped message with the first certificate of the store
// that is a recipient and has its private key.
bool CmsDecrypt(const std::string& message, const CCertStore& store, std::string* content);
