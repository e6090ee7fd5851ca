// The cryptography built-ins run through scripts: digests checked against
// md5sum and sha256sum, certificates of a store folder, and messages that
// the openssl program verifies and decrypts (and the other way round).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "core/text/base64.h"
#include "interp_helpers.h"
#include "platform/crypto/certstore.h"
#include "script/builtins/builtins_crypto.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::WriteFileBytes;

// The tool prints the digest, a space and then the file name, so the text before the first space
// is the reference digest.
std::string Sum(const std::string& tool, const std::string& bytes)
{
    const std::string file = testsupport::TempDir() + "/input";
    WriteFileBytes(file, bytes);
    std::string output;
    RunCommand(tool + " " + file, &output);
    return output.substr(0, output.find(' '));
}

// Gives lower-case hex, high half first (0xBA becomes "ba"), to match what the digest tools print.
// The loop variable is unsigned because a negative char would index outside kHex.
std::string Hex(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// The bytes of a binary value the script left in a variable.
std::string Bytes(CEvaluate& ev, const char* name)
{
    CEvalValue value;
    // The marker makes a comparison with real bytes fail readably instead of reading a value that
    // has no binary data.
    if (!ev.GetVariable(name, &value) || !value.IsBinary())
        return "<not binary>";
    const CBinary* b = value.GetBinary();
    // The length is passed explicitly because digests and DER messages may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(b->GetData()), static_cast<size_t>(b->GetLength()));
}

void SetBytes(CEvaluate& ev, const char* name, const std::string& bytes)
{
    CEvalValue value;
    value.SetBytes(bytes.data(), static_cast<int>(bytes.size()));
    ev.SetVariable(name, &value);
}

TEST(DigestBuiltins, AgreeWithTheCoreutils)
{
    CEvaluate ev;
    // Eval shows a result as a type number, a colon and the value: here 3 goes with an integer, 30
    // with a string and 11 with a truth value. The 32 bytes of the digest take 11 groups of 4
    // Base64 characters, hence 44.
    ASSERT_EQ(Eval(ev, "d = SHA256('abc'); LEN(TRANSLATE(d, 'ANSI', 'BASE64'))"), "3:44");
    EXPECT_EQ(Hex(Bytes(ev, "D")), Sum("sha256sum", "abc"));
    EXPECT_EQ(Eval(ev, "s = ХЭШ256('abc', 's'); s"), "30:" + Base64EncodeString(Bytes(ev, "D"), 2));
    // 32 bytes leave 2 over after ten groups of 3, so the text has to end in one padding
    // character.
    EXPECT_EQ(Eval(ev, "RIGHT(s, 1)"), "30:=");
    ASSERT_EQ(Eval(ev, "i = SHA256(1); 1"), "3:1");
    // SHA256 hashes an integer as its four bytes, lowest first, whereas MD5 below hashes the
    // number's text. The explicit 4 keeps the zero bytes, at which a plain C string would end.
    EXPECT_EQ(Hex(Bytes(ev, "I")), Sum("sha256sum", std::string("\x01\0\0\0", 4)));

    EXPECT_EQ(Eval(ev, "MD5('abc', 'S')"), "30:" + Sum("md5sum", "abc"));
    // Trailing blanks do not count for MD5. A text of blanks alone therefore equals the empty
    // text, and both give sixteen zero bytes rather than the MD5 of no input.
    EXPECT_EQ(Eval(ev, "MD5('abc  ', 'S') == MD5('abc', 'S')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "MD5(1.5, 'S')"), "30:" + Sum("md5sum", "1.50000000"));
    EXPECT_EQ(Eval(ev, "MD5(1, 'S')"), "30:" + Sum("md5sum", "1"));
    EXPECT_EQ(Eval(ev, "MD5('   ', 'S')"), "30:00000000000000000000000000000000");
    ASSERT_EQ(Eval(ev, "m = МД5('abc'); 1"), "3:1");
    EXPECT_EQ(Hex(Bytes(ev, "M")), Sum("md5sum", "abc"));
    ASSERT_EQ(Eval(ev, "z = MD5(''); 1"), "3:1");
    EXPECT_EQ(Bytes(ev, "Z"), std::string(16, '\0'));
    ExpectE003(std::initializer_list<const char*>{"SHA256()", "SHA256('a', 1)", "MD5('a', 'S', 1)", "MD5('a', 2)"});
}

// Stores under a registry folder of the test's own: MY holds the user's
// certificate with its key, ROOT the authority that issued it.
class CryptoScript : public ::testing::Test {
protected:
    // Must stay ahead of registry, whose initialiser reads it: members are initialised in the
    // order of declaration.
    std::string dir = testsupport::TempDir();
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", dir + "/registry"};
    CEvaluate ev;
    std::string id;  // the user certificate's id

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(testsupport::PrepareTestStores(dir, &error)) << error;
        CCertStore my;
        ASSERT_TRUE(my.Open("MY"));
        // Guards At(0) below, and lets the tests treat the user certificate as the single entry of
        // MY.
        ASSERT_EQ(my.Count(), 1u);
        // The same Base64 form that scripts see in certs.certid and pass to CRYPTOGRAPHY as the
        // first argument.
        id = Base64EncodeString(CertificateId(my.At(0).certificate), 2);
    }
    std::string Run(const std::string& text) { return Eval(ev, text.c_str()); }
    std::string Shell(const std::string& command)
    {
        std::string output;
        // EXPECT, since the ASSERT macros need a function returning void. A failed command is
        // reported with its output and the test goes on.
        EXPECT_EQ(RunCommand(command, &output), 0) << command << "\n" << output;
        return output;
    }
};

TEST_F(CryptoScript, CertificatesFillAContext)
{
    EXPECT_EQ(Run("CERTIFICATES('certs')"), "11:Истина");
    EXPECT_EQ(Run("certs.certid"), "30:" + id);
    EXPECT_EQ(id.size(), 24u);
    EXPECT_EQ(Run("certs.subject"), "30:CN=Кассир\r\nO=\"Shop, Ltd\"\r\nC=RU");
    EXPECT_EQ(Run("certs.issuer"), "30:CN=Test Root\r\nO=Test CA\r\nC=RU");
    EXPECT_EQ(Run("certs.name + '|' + certs.description"), "30:|");
    // "0x" and two hex digits for each of the 20 bytes of a SHA-1 digest: 2 + 40 = 42.
    EXPECT_EQ(Run("LEN(certs.thumbprint)"), "3:42");
    std::string fingerprint = Shell("openssl x509 -noout -fingerprint -sha1 -in " + dir + "/user.pem");
    std::string digits;
    // openssl prints a label, '=' and hex pairs parted by colons. Keeping the hex digits drops the
    // colons and the line end.
    for (char c : fingerprint.substr(fingerprint.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    EXPECT_EQ(Run("certs.thumbprint"), "30:0x" + digits);
    EXPECT_EQ(Run("certs.notafter > certs.notbefore"), "11:Истина");

    // Again on another store: the context is made anew.
    EXPECT_EQ(Run("СПИСОКСЕРТИФИКАТОВ('certs', 'ROOT')"), "11:Истина");
    EXPECT_EQ(Run("certs.subject"), "30:CN=Test Root\r\nO=Test CA\r\nC=RU");
    EXPECT_EQ(Run("CERTIFICATES('none', 'CA')"), "11:Истина");
    EXPECT_EQ(Run("CERTIFICATES('bad', '../MY')"), "11:Ложь");
    EXPECT_EQ(LastCode(ev), "E024");
    ExpectE003(std::initializer_list<const char*>{"CERTIFICATES()", "CERTIFICATES(1)"});
}

TEST_F(CryptoScript, SignedAndEncryptedMessagesMeetOpenssl)
{
    // Cyrillic bytes, a line end and a control byte show up any text conversion on the way. The
    // third argument of CRYPTOGRAPHY picks the operation: 1 signs, 2 encrypts, 3 does both; 4
    // verifies, 5 decrypts and 6 undoes 3. The first three are given the certificate's id, the
    // last three an empty one.
    SetBytes(ev, "DATA", "Накладная\r\n\x01");
    const std::string quoted = "'" + id + "'";
    // Sign, then verify here and with openssl.
    ASSERT_EQ(Run("s = CRYPTOGRAPHY(" + quoted + ", data, 1); LEN(TRANSLATE(s, 'ANSI', 'BASE64')) > 100"), "11:Истина");
    EXPECT_EQ(Run("CRYPTOGRAPHY('', s, 4)"), "11:Истина");
    WriteFileBytes(dir + "/signed.p7", Bytes(ev, "S"));
    Shell("openssl cms -verify -binary -inform DER -in " + dir + "/signed.p7 -CAfile " + dir + "/ca.pem -out " + dir +
          "/content");
    EXPECT_EQ(ReadFileBytes(dir + "/content"), "Накладная\r\n\x01");

    // Detached: the content travels apart.
    ASSERT_EQ(Run("d = ШИФРОВАНИЕ(" + quoted + ", data, 1, true); CRYPTOGRAPHY('', d, 4, true, data)"), "11:Истина");
    EXPECT_EQ(Run("CRYPTOGRAPHY('', d, 4, true, 'other')"), "11:Ложь");
    // rfind from position 0 can match at the start only, so this checks the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(LastText(ev).rfind("Ошибка криптографии 'Неправильная подпись.", 0), 0u) << LastText(ev);

    // Encrypt for the certificate; openssl and the store decrypt it.
    ASSERT_EQ(Run("e = CRYPTOGRAPHY(" + quoted + ", data, 2); TRANSLATE(CRYPTOGRAPHY('', e, 5), 'ANSI', 'BASE64')"),
              "30:" + Base64EncodeString("Накладная\r\n\x01", 2));
    WriteFileBytes(dir + "/enveloped.p7", Bytes(ev, "E"));
    Shell("openssl cms -decrypt -binary -inform DER -in " + dir + "/enveloped.p7 -recip " + dir + "/user.pem -inkey " +
          dir + "/user.key -out " + dir + "/plain");
    EXPECT_EQ(ReadFileBytes(dir + "/plain"), "Накладная\r\n\x01");

    // Signed and encrypted, back in one step.
    ASSERT_EQ(Run("b = CRYPTOGRAPHY(" + quoted + ", data, 3); c = CRYPTOGRAPHY('', b, 6); 1"), "3:1");
    EXPECT_EQ(Bytes(ev, "C"), "Накладная\r\n\x01");

    // What openssl signs and encrypts is read here.
    WriteFileBytes(dir + "/in", "from openssl");
    // -nodetach puts the content inside the message, which operation 4 needs when it is given no
    // separate content.
    Shell("openssl cms -sign -binary -nodetach -outform DER -in " + dir + "/in -signer " + dir + "/user.pem -inkey " +
          dir + "/user.key -out " + dir + "/theirs.p7");
    Shell("openssl cms -encrypt -binary -aes256 -outform DER -in " + dir + "/in -out " + dir + "/theirs.env " + dir +
          "/user.pem");
    SetBytes(ev, "THEIRS", ReadFileBytes(dir + "/theirs.p7"));
    SetBytes(ev, "ENV", ReadFileBytes(dir + "/theirs.env"));
    EXPECT_EQ(Run("CRYPTOGRAPHY('', theirs, 4)"), "11:Истина");
    ASSERT_EQ(Run("p = CRYPTOGRAPHY('', env, 5); 1"), "3:1");
    EXPECT_EQ(Bytes(ev, "P"), "from openssl");
    // The failed check of the detached signature ran in this same evaluator, so the later
    // successes must have left the code at 0.
    EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:0");
}

TEST_F(CryptoScript, FailuresReportE024)
{
    const struct {
        const char* call;
        const char* result;
        // The expected start of the message; null leaves the text unchecked.
        const char* message;
    } cases[] = {
        {"CRYPTOGRAPHY('AAAAAAAAAAAAAAAAAAAAAA==', 'x', 1)", "11:Ложь", "Ошибка криптографии 'Не найден сертификат'"},
        {"CRYPTOGRAPHY('', 'x', 1)", "11:Ложь",
         "Ошибка криптографии 'Окно выбора сертификата недоступно: укажите идентификатор сертификата'"},
        {"CRYPTOGRAPHY('', 'not a message', 4)", "11:Ложь",
         "Ошибка криптографии 'Неверный формат подписанного сообщения."},
        {"CRYPTOGRAPHY('', 'x', 1, false, '', '../ROOT')", "11:Ложь", nullptr},
    };
    for (const auto& c : cases) {
        // A new evaluator for each case, so that the code and the text can't be left over from the
        // case before.
        CEvaluate one;
        EXPECT_EQ(Eval(one, c.call), c.result) << c.call;
        EXPECT_EQ(LastCode(one), "E024") << c.call;
        EXPECT_EQ(Var(one, "_ERRORCODE"), "3:-24") << c.call;
        if (c.message) {
            EXPECT_EQ(LastText(one).rfind(c.message, 0), 0u) << c.call << ": " << LastText(one);
        }
    }
    // No operation: an empty binary value and no message.
    EXPECT_EQ(Run("LEN(TRANSLATE(CRYPTOGRAPHY('x', 'data'), 'ANSI', 'BASE64'))"), "3:0");
    EXPECT_EQ(LogCount(ev), 0);
    ExpectE003(std::initializer_list<const char*>{"CRYPTOGRAPHY(1, 'x', 1)", "CRYPTOGRAPHY('x')"});

    // A chooser picks the certificate for a blank id; cancelling reports nothing.
    SetCertificateChooser([](const CCertStore&, const char*, const char*) { return int32_t{0}; });
    EXPECT_EQ(Run("CRYPTOGRAPHY('', CRYPTOGRAPHY(' ', 'x', 1), 4)"), "11:Истина");
    SetCertificateChooser([](const CCertStore&, const char*, const char*) { return int32_t{-1}; });
    const int before = LogCount(ev);
    EXPECT_EQ(Run("CRYPTOGRAPHY('', 'x', 1)"), "11:Ложь");
    EXPECT_EQ(LogCount(ev), before);
    // The chooser is set outside the fixture and would otherwise stay in force for later tests.
    SetCertificateChooser(nullptr);
}

}  // namespace
