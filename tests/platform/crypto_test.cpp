// Certificate stores and CMS messages, checked against the openssl program:
// what the project signs or encrypts openssl verifies or decrypts, and the
// other way round.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/crypto/certstore.h"
#include "platform/crypto/cryptmsg.h"
#include "platform/crypto/digest.h"
#include "platform/kernel/codepage.h"

#include "support/pg_cluster.h"
#include "support/test_server.h"
#include <openssl/x509.h>

namespace {

using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::WriteFileBytes;

// Upper-case digits match the openssl fingerprint output. The loop variable is unsigned so that
// bytes from 0x80 up index the table correctly: 0xAB gives 'A' and 'B', where a signed char would
// shift to a negative index.
std::string Hex(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// ASSERT_EQ needs a function returning void, and it returns only from Shell. After a failed
// command the test itself goes on, so the first reported failure, which includes the command and
// its output, is the one to read.
void Shell(const std::string& command)
{
    std::string output;
    ASSERT_EQ(RunCommand(command, &output), 0) << command << "\n" << output;
}

// The openssl program takes its arguments as UTF-8.
std::string Utf8(const char* text)
{
    return Cp1251ToUtf8(text);
}

// A certificate authority in ROOT and a user certificate with its key in MY
// (one PEM file); each test has stores of its own under a registry folder of
// its own.
class Stores : public ::testing::Test {
protected:
    // The members below are built from dir, and members are initialised in the order of
    // declaration, so dir must stay first.
    std::string dir = testsupport::TempDir();
    // Points the registry folder at the temporary directory before SetUp runs and before a store
    // is opened.
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", dir + "/registry"};
    std::string my = dir + "/registry/certificates/MY";
    std::string root = dir + "/registry/certificates/ROOT";
    std::string work = dir;  // ca.pem, user.pem, user.key

    void SetUp() override
    {
        // The error text filled in on failure is printed with the assertion, because without these
        // files the tests cannot run.
        std::string error;
        ASSERT_TRUE(testsupport::PrepareTestStores(dir, &error)) << error;
    }
    std::string Content(const std::string& path) const { return ReadFileBytes(path); }
};

TEST(Digests, MatchTheCoreutils)
{
    const std::string text = "abc";
    uint8_t md5[kMd5Size];
    uint8_t sha256[kSha256Size];
    ASSERT_TRUE(Md5Digest(text.data(), text.size(), md5));
    ASSERT_TRUE(Sha256Digest(text.data(), text.size(), sha256));
    std::string output;
    // printf writes no newline, so exactly three bytes are hashed. The tool prints the digest
    // followed by a file name, hence the cut at 32 characters here and at 64 for SHA-256.
    RunCommand("printf abc | md5sum", &output);
    EXPECT_EQ(output.substr(0, 32), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(md5), kMd5Size)), "900150983CD24FB0D6963F7D28E17F72");
    RunCommand("printf abc | sha256sum", &output);
    // Hex gives upper case while sha256sum prints lower case, so the digits are converted before
    // comparing.
    std::string lower = Hex(std::string(reinterpret_cast<char*>(sha256), kSha256Size));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(output.substr(0, 64), lower);
}

TEST_F(Stores, CertificatesShowTheirProperties)
{
    // An alias is the friendly name; a PKCS #12 file brings its key along.
    const std::string m = work;
    // Writes the same authority certificate again under an alias, so ROOT holds two files and the
    // second one has a friendly name.
    Shell("openssl x509 -in " + m + "/ca.pem -setalias '" + Utf8("Корневой") + "' -out " + root + "/named.pem");
    // Packs the user's certificate and key as a second entry of MY. The checks below take it as
    // At(1) and the fixture's own PEM file as At(0).
    Shell("openssl pkcs12 -export -passout pass: -name Bundle -in " + m + "/user.pem -inkey " + m + "/user.key -out " +
          my + "/zz.p12");
    CCertStore store;
    // The lower-case name must open the MY folder.
    ASSERT_TRUE(store.Open("my"));
    ASSERT_EQ(store.Count(), 2u);
    const CStoreCertificate& user = store.At(0);
    EXPECT_NE(user.key, nullptr);
    EXPECT_NE(store.At(1).key, nullptr);
    EXPECT_EQ(CertificateFriendlyName(store.At(1).certificate), "Bundle");
    // One attribute stands on each line, parted by CR LF, and a value with a comma in it is
    // quoted.
    EXPECT_EQ(CertificateSubject(user.certificate), "CN=Кассир\r\nO=\"Shop, Ltd\"\r\nC=RU");
    EXPECT_EQ(CertificateIssuer(user.certificate), "CN=Test Root\r\nO=Test CA\r\nC=RU");

    std::string fingerprint;
    RunCommand("openssl x509 -noout -fingerprint -sha1 -in " + m + "/user.pem", &fingerprint);
    // openssl prints a label, '=' and byte pairs parted by colons. Only the hex digits after '='
    // are kept, which leaves the same form as Hex gives.
    std::string digits;
    for (char c : fingerprint.substr(fingerprint.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    EXPECT_EQ(Hex(CertificateThumbprint(user.certificate)), digits);

    CertificateDate from, to;
    ASSERT_TRUE(CertificateValidity(user.certificate, &from, &to));
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    // tm_year counts from 1900. The check expects a certificate whose validity began in the
    // current UTC year.
    EXPECT_EQ(from.year, today.tm_year + 1900);
    // The weights keep dates in order: 31 December gives 12 * 31 + 31 = 403, and 1 January of the
    // next year 400 + 31 + 1 = 432.
    EXPECT_GT(to.year * 400 + to.month * 31 + to.day, from.year * 400 + from.month * 31 + from.day);

    // The id: 16 bytes, found again, and the same certificate in another
    // file has the same id.
    const std::string id = CertificateId(user.certificate);
    EXPECT_EQ(id.size(), 16u);
    // Both entries of MY share this id, and the search must return the first, as a pointer to the
    // store's own entry.
    EXPECT_EQ(store.FindById(id), &store.At(0));
    EXPECT_EQ(CertificateId(store.At(1).certificate), id);
    EXPECT_EQ(store.FindById(std::string(16, 'x')), nullptr);

    CCertStore roots;
    ASSERT_TRUE(roots.Open("ROOT"));
    ASSERT_EQ(roots.Count(), 2u);
    EXPECT_EQ(CertificateFriendlyName(roots.At(1).certificate), "Корневой");
    // The chain starts with the user's certificate and ends with its issuer, found in the second
    // store. X509_cmp compares the certificates themselves, so the pointers need not be equal.
    const auto chain = CertificateChain(user.certificate, {&store, &roots});
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(X509_cmp(chain[1], roots.At(0).certificate), 0);
}

TEST_F(Stores, StoresAreNamesNeverPaths)
{
    CCertStore store;
    EXPECT_TRUE(store.Open("CA"));  // no folder yet: empty
    EXPECT_EQ(store.Count(), 0u);
    // Parent steps, either kind of slash and drive letters are refused by Open, and FolderOf gives
    // an empty path for them.
    for (const char* bad : {"../MY", "a/b", "..", "c:\\x"}) {
        EXPECT_FALSE(store.Open(bad)) << bad;
        EXPECT_EQ(CCertStore::FolderOf(bad), "") << bad;
    }
    // An empty name stands for MY.
    EXPECT_EQ(CCertStore::FolderOf(""), dir + "/registry/certificates/MY");
}

TEST_F(Stores, OpensslReadsWhatIsSignedAndEncryptedHere)
{
    CCertStore store, roots;
    ASSERT_TRUE(store.Open("MY"));
    ASSERT_TRUE(roots.Open("ROOT"));
    const CStoreCertificate& user = store.At(0);
    const auto chain = CertificateChain(user.certificate, {&store, &roots});
    // The content mixes letters above 0x7F, a CR LF, a zero byte and 0xFF, so text handling
    // anywhere on the way would change it. The explicit length below is needed because the zero
    // would otherwise end the literal.
    std::string content = "Накладная №5\r\n";
    content += std::string("\0\x01\xFF", 3);
    ASSERT_TRUE(WriteFileBytes(work + "/content.bin", content));

    std::string message;
    // With false the content travels inside the message, so openssl can write it out again. With
    // true, further down, the message holds only the signature and openssl is given content.bin
    // separately.
    ASSERT_TRUE(CmsSign(user.certificate, user.key, chain, content, false, &message)) << CryptLastError();
    ASSERT_TRUE(WriteFileBytes(work + "/signed.p7", message));
    // -binary keeps openssl from translating line ends, which would break the comparison of bytes.
    Shell("openssl cms -verify -binary -inform DER -in " + work + "/signed.p7 -CAfile " + work + "/ca.pem -out " +
          work + "/verified.bin");
    EXPECT_EQ(Content(work + "/verified.bin"), content);
    std::string printed;
    RunCommand("openssl cms -cmsout -print -inform DER -in " + work + "/signed.p7", &printed);
    EXPECT_NE(printed.find("sha256"), std::string::npos);

    ASSERT_TRUE(CmsSign(user.certificate, user.key, chain, content, true, &message));
    ASSERT_TRUE(WriteFileBytes(work + "/detached.p7", message));
    Shell("openssl cms -verify -binary -inform DER -in " + work + "/detached.p7 -content " + work +
          "/content.bin -CAfile " + work + "/ca.pem -out /dev/null");

    // Encrypting needs only the recipient's certificate; the private key comes in when openssl
    // decrypts.
    ASSERT_TRUE(CmsEncrypt(user.certificate, content, &message));
    ASSERT_TRUE(WriteFileBytes(work + "/enveloped.p7", message));
    Shell("openssl cms -decrypt -binary -inform DER -in " + work + "/enveloped.p7 -recip " + work +
          "/user.pem -inkey " + work + "/user.key -out " + work + "/decrypted.bin");
    EXPECT_EQ(Content(work + "/decrypted.bin"), content);

    // The signature is the inner layer: decrypting yields a complete signed message, inner.p7, and
    // verifying that yields the content.
    ASSERT_TRUE(CmsSignAndEncrypt(user.certificate, user.key, chain, content, &message));
    ASSERT_TRUE(WriteFileBytes(work + "/both.p7", message));
    Shell("openssl cms -decrypt -binary -inform DER -in " + work + "/both.p7 -recip " + work + "/user.pem -inkey " +
          work + "/user.key -out " + work + "/inner.p7");
    Shell("openssl cms -verify -binary -inform DER -in " + work + "/inner.p7 -CAfile " + work + "/ca.pem -out " + work +
          "/both.bin");
    EXPECT_EQ(Content(work + "/both.bin"), content);
}

TEST_F(Stores, WhatOpensslMakesIsVerifiedAndDecryptedHere)
{
    const std::string w = work + "/";
    ASSERT_TRUE(WriteFileBytes(w + "content.bin", "payload \x01\x02"));
    // -nodetach puts the content into the message. The next command omits it, and openssl then
    // makes a detached signature.
    Shell("openssl cms -sign -binary -nodetach -outform DER -in " + w + "content.bin -signer " + w +
          "user.pem -inkey " + w + "user.key -out " + w + "signed.p7");
    Shell("openssl cms -sign -binary -outform DER -in " + w + "content.bin -signer " + w + "user.pem -inkey " + w +
          "user.key -out " + w + "detached.p7");
    Shell("openssl cms -encrypt -binary -aes256 -outform DER -in " + w + "content.bin -out " + w + "enveloped.p7 " + w +
          "user.pem");
    CCertStore store, roots;
    ASSERT_TRUE(store.Open("MY"));
    ASSERT_TRUE(roots.Open("ROOT"));
    // The vector copies bare pointers and takes no reference of its own, so roots has to stay
    // alive while trusted is used.
    std::vector<X509*> trusted;
    for (size_t i = 0; i < roots.Count(); ++i)
        trusted.push_back(roots.At(i).certificate);

    std::string content;
    // A null second argument means that the content is inside the message; it is then returned
    // through the last one.
    ASSERT_TRUE(CmsVerify(Content(w + "signed.p7"), nullptr, trusted, {}, &content)) << CryptLastError();
    EXPECT_EQ(content, "payload \x01\x02");
    const std::string data = Content(w + "content.bin");
    EXPECT_TRUE(CmsVerify(Content(w + "detached.p7"), &data, trusted, {}, nullptr)) << CryptLastError();
    // Differs from the signed data in the last byte alone, which must be enough for refusal.
    const std::string other = "payload \x01\x03";
    EXPECT_FALSE(CmsVerify(Content(w + "detached.p7"), &other, trusted, {}, nullptr));
    // rfind from position 0 tests for a prefix, so the message may go on with details after this
    // sentence.
    EXPECT_EQ(CryptLastError().rfind("Неправильная подпись.", 0), 0u) << CryptLastError();
    // A signer that does not chain to a trusted root is refused.
    EXPECT_FALSE(CmsVerify(Content(w + "signed.p7"), nullptr, {}, {}, nullptr));
    EXPECT_EQ(CryptLastError().rfind("Цепочка сертификатов", 0), 0u) << CryptLastError();
    EXPECT_FALSE(CmsVerify("not a message", nullptr, trusted, {}, nullptr));

    // The store is searched for a recipient's certificate with its private key, so the caller does
    // not name one.
    ASSERT_TRUE(CmsDecrypt(Content(w + "enveloped.p7"), store, &content)) << CryptLastError();
    EXPECT_EQ(content, "payload \x01\x02");
    // ROOT has no entry with the key this message needs, and the error must say so.
    EXPECT_FALSE(CmsDecrypt(Content(w + "enveloped.p7"), roots, &content));
    EXPECT_EQ(CryptLastError(), "Не удается найти сертификат и закрытый ключ, необходимые для расшифровки.");
}

}  // namespace
