// The received-message decoder on messages held in memory: header words,
// mailboxes, file names the sender chose, nesting, encodings and the files
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/headerdecode.h"
#include "exchange/pop3client.h"
#include "mail_test_util.h"
#include "platform/kernel/codepage.h"
#include "support/mail_servers.h"
#include "support/pg_cluster.h"

using namespace mailtest;
namespace fs = std::filesystem;

namespace {

// Runs the client's message decoder on text held in memory, with no server involved. A test builds
// a message as a string, Decode hands it to ParseMessage, and the outcome is read in three places:
// the returned bool, the code and text in result and status, and the files under dir. SetUp points
// the filter at a fresh temporary folder, so files of one test do not meet those of another.
class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::TempDir();
        filter.folder = dir.c_str();
        filter.flags = kPopPlainName;
        // The addresses of status and result are handed over once; after a failing Decode the
        // tests read the text and the code of the failure from these two members.
        client.SetProgressTargets(nullptr, nullptr, nullptr, nullptr, &status, &result);
    }

    bool Decode(const std::string& message)
    {
        // Several tests decode more than one message with the same fixture. Without Clear the next
        // message would be appended to the previous one.
        buffer.Clear();
        buffer.Append(message.data(), static_cast<int64_t>(message.size()));
        return client.ParseMessage(buffer, filter, 0);
    }

    std::string Saved(const std::string& name) const { return ReadFile(dir + "/" + Cp1251ToUtf8(name)); }

    std::string dir;
    Pop3MessageFilter filter;
    Pop3Client client;
    MailReplyBuffer buffer;
    CString status;
    // -3 stands here after a message that could not be decoded, -6 after a file that could not be
    // created. Tests that decode repeatedly set it back to 0 first, so a code left by an earlier
    // message cannot satisfy the check.
    int result = 0;
};

}  // namespace

TEST(HeaderWords, DecodeAndSplit)
{
    auto service = CreateMultiLanguage();
    // Blanks between two adjacent encoded words vanish: "8MHLxdQ=" gives the first word, and the
    // blank before the second comes from the "_" of its Q text. The charset name may be unknown,
    // in which case the bytes are kept, but an unterminated word or a bad escape such as "=Z1"
    // leaves the source text as it was.
    const struct {
        const char* text;
        const char* decoded;
    } words[] = {
        {"=?koi8-r?B?8MHLxdQ=?= =?koi8-r?Q?_=CF=C2=CD=C5=CE=C1?=", "Пакет обмена"},
        {"Re: =?utf-8?b?0J7RgtGH0ZHRgg==?= за март", "Re: Отчёт за март"},
        {"\"=?windows-1251?B?z+Xy8O7i?=\"", "Петров"},
        {"plain  words\tstay", "plain  words\tstay"},
        {"=?x-unknown?Q?abc?=", "abc"},
        {"=?utf-8?Q?broken", "=?utf-8?Q?broken"},
        {"=?utf-8?Q?bad=Z1?=", "=?utf-8?Q?bad=Z1?="},
    };
    for (const auto& w : words)
        EXPECT_STREQ(DecodeHeaderText(service.get(), w.text), w.decoded) << w.text;

    const struct {
        const char* value;
        const char* name;
        const char* address;
    } boxes[] = {
        {"office@head.test", "", "office@head.test"},
        {"<office@head.test>", "", "office@head.test"},
        {"Head Office <office@head.test>", "Head Office", "office@head.test"},
        {"\"Robot, \\\"the\\\" \\\\ one\" <robot@head.test>, other@x", "Robot, \"the\" \\ one", "robot@head.test"},
        {"=?koi8-r?b?6dfBziDwxdTSz9c=?= <ivan@branch.test>", "Иван Петров", "ivan@branch.test"},
        {"ivan@branch.test (Ivan Petrov)", "Ivan Petrov", "ivan@branch.test"},
    };
    for (const auto& b : boxes) {
        // Fresh strings for each row: the rows with an empty name would otherwise be checked
        // against what the previous row left behind.
        CString name, address;
        SplitMailbox(service.get(), b.value, name, address);
        EXPECT_STREQ(name, b.name) << b.value;
        EXPECT_STREQ(address, b.address) << b.value;
    }
}

namespace {

// A multipart message of the given parts (each: its headers, a blank line,
// its body).
std::string Multipart(const std::vector<std::string>& parts, const std::string& boundary = "BND")
{
    std::string m = "From: Sender <s@x.test>\r\nSubject: parts\r\nContent-Type: multipart/mixed; boundary=\"" +
                    boundary + "\"\r\n\r\npreamble\r\n";
    // The line end added after a part belongs to the delimiter that follows, not to the part. A
    // part that should end in a line end must bring its own.
    for (const std::string& part : parts)
        m += "--" + boundary + "\r\n" + part + "\r\n";
    return m + "--" + boundary + "--\r\nepilogue\r\n";
}

// The name goes between the quotes unescaped, so backslashes and control characters reach the
// decoder as they stand. The second argument is already base64: "ZXZpbA==" decodes to "evil".
std::string Attachment(const std::string& name, const std::string& base64)
{
    return "Content-Type: application/octet-stream; name=\"" + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64;
}

}  // namespace

TEST_F(DecodeTest, NamesFromTheSenderStayInTheFolder)
{
    // The target is a subfolder of dir, so that a file written one level too high still falls
    // under the recursive count at the end.
    const std::string sub = dir + "/in";
    fs::create_directories(sub);
    filter.folder = sub.c_str();
    // The literal with the control character is split because a hexadecimal escape takes in every
    // hex digit that follows, and the "b" of "b.bin" is one.
    ASSERT_TRUE(Decode(Multipart({Attachment("../../evil.bin", "ZXZpbA=="), Attachment("/tmp/abs.bin", "YWJz"),
                                  Attachment("C:\\Windows\\x.dll", "eA=="), Attachment("..", "ZG90cw=="),
                                  Attachment("a\x01"
                                             "b.bin",
                                             "Y3RybA=="),
                                  Attachment("", "ZW1wdHk=")})))
        << status;
    EXPECT_EQ(ReadFile(sub + "/evil.bin"), "evil");
    EXPECT_EQ(ReadFile(sub + "/abs.bin"), "abs");
    EXPECT_EQ(ReadFile(sub + "/x.dll"), "x");
    // Unusable names fall back to the host-named file, appended to.
    const std::string fallback = ReadFile(sub + "/mail");
    // "dots", "ctrl" and "empty" are the payloads of the parts named "..", "a\x01b.bin" and "".
    // All three are looked for in the one fallback file.
    EXPECT_NE(fallback.find("dots"), std::string::npos);
    EXPECT_NE(fallback.find("ctrl"), std::string::npos);
    EXPECT_NE(fallback.find("empty"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/evil.bin"));
    // A count above five would mean that some part got a file of its own under a name that should
    // have been dropped.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 5u);  // in/ and its four files
}

TEST_F(DecodeTest, NestingEndsAtDepth32)
{
    // Builds from the inside out: the innermost multipart gets the boundary "B" plus the depth,
    // the outermost "B1". Since B1 is also the beginning of B10 to B19, a delimiter line has to be
    // matched in full, not by its prefix.
    auto nested = [](int depth) {
        std::string body = "Content-Type: text/plain\r\n\r\ninnermost\r\n";
        for (int i = depth; i > 0; --i) {
            const std::string b = "B" + std::to_string(i);
            body = "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b + "\r\n" + body + "\r\n--" +
                   b + "--\r\n";
        }
        // The two headers join the Content-Type line that already opens body, which makes one
        // header block for the outermost level.
        return "From: s@x.test\r\nSubject: deep\r\n" + body;
    };
    ASSERT_TRUE(Decode(nested(31))) << status;
    // A text part without a name is saved in mail.txt, while the octet-stream parts with unusable
    // names in the test above went to "mail".
    EXPECT_NE(ReadFile(dir + "/mail.txt").find("innermost"), std::string::npos);
    result = 0;
    EXPECT_FALSE(Decode(nested(40)));
    EXPECT_EQ(result, -3);
    EXPECT_STREQ(status, "Сообщение закодировано не поддерживаемой кодировкой.");
}

TEST_F(DecodeTest, EncodingsThatCannotBeRead)
{
    const struct {
        std::string message;
        bool ok;
    } cases[] = {
        // A one-part message in an encoding this decoder does not know.
        {"From: s@x.test\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: "
         "x-gzip64\r\n\r\nAA\r\n",
         false},
        // Malformed quoted-printable fails its part.
        {Multipart({"Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nbad =G1 here"}),
         false},
        // Inside a multipart body, a part without a content type in an
        // unknown encoding is passed over.
        {Multipart({"Content-Transfer-Encoding: x-unknown\r\n\r\nzzz", Attachment("ok.bin", "b2s=")}), true},
    };
    for (const auto& c : cases) {
        result = 0;
        EXPECT_EQ(Decode(c.message), c.ok) << c.message;
        if (!c.ok) {
            EXPECT_EQ(result, -3);
            EXPECT_STREQ(status, "Сообщение закодировано не поддерживаемой кодировкой.");
        }
    }
    // "b2s=" is "ok": passing over the first part must not cost the one after it.
    EXPECT_EQ(ReadFile(dir + "/ok.bin"), "ok");
}

TEST_F(DecodeTest, TextsAppendedWithSeparatorBlocks)
{
    // The subject's words join to "Пакет 1", its blank again coming from "_". The five body bytes
    // are "Текст" in koi8-r, so the expected file also proves the conversion to the code page of
    // the literals here.
    const std::string text =
        "From: =?windows-1251?B?yOLg7SDP5fLw7uI=?= <ivan@x.test>\r\nSubject: =?koi8-r?B?8MHLxdQ=?= "
        "=?koi8-r?Q?_1?=\r\nContent-Type: text/plain; charset=koi8-r\r\n\r\n\xF4\xC5\xCB\xD3\xD4\r\n";
    ASSERT_TRUE(Decode(text)) << status;
    ASSERT_TRUE(Decode(text)) << status;
    const std::string block = "--------------------------------------------------------\r\nИван Петров<ivan@x.test> "
                              "Пакет 1\r\n--------------------------------------------------------\r\nТекст\r\n";
    // The empty line stands between the two blocks only; the first text of a new file is not
    // preceded by one.
    EXPECT_EQ(ReadFile(dir + "/mail.txt"), block + "\r\n" + block);
}

TEST_F(DecodeTest, EmbeddedOnePartMessageEndsAtItsBoundary)
{
    ASSERT_TRUE(Decode(Multipart({"Content-Type: message/rfc822\r\n\r\nFrom: inner@x.test\r\nSubject: inner\r\n"
                                  "Content-Type: text/plain\r\n\r\ninner text\r\n",
                                  Attachment("after.bin", "YWZ0ZXI=")})))
        << status;
    const std::string saved = ReadFile(dir + "/mail.txt");
    // rfind finds the end of the last dashed line and 5 skips its "---\r\n", leaving the text
    // alone. The inner body was written with one line end and Multipart added another; just one
    // may remain, since the other belongs to the delimiter.
    EXPECT_EQ(saved.substr(saved.rfind("---\r\n") + 5), "inner text\r\n");
    EXPECT_EQ(ReadFile(dir + "/after.bin"), "after");
}

TEST_F(DecodeTest, FilesThatCannotBeWrittenAndRefusedParts)
{
    filter.folder = (dir + "/missing/folder").c_str();
    EXPECT_FALSE(Decode(Multipart({Attachment("x.bin", "eA==")})));
    EXPECT_EQ(result, -6);
    // Only the beginning of the text is fixed; the system's error code follows it, hence a search
    // instead of a comparison.
    EXPECT_NE(std::string(status).find("Не удалось создать файл для записи. Код ошибки: "), std::string::npos);

    filter.folder = dir.c_str();
    // A part is saved when the callback returns true. Refusing it writes no file and makes Decode
    // return false, as the second of the two messages below shows.
    client.SetPartAcceptor(
        [](const char* address, const char*, const char*, const char*, const char*, const char* name, void*) {
            // The address is compared as well, so the accepted part also proves that the sender's
            // address reached the callback.
            return std::string(address) == "s@x.test" && std::string(name) != "refused.bin";
        },
        nullptr);
    EXPECT_TRUE(Decode(Multipart({Attachment("taken.bin", "eA==")})));
    EXPECT_FALSE(Decode(Multipart({Attachment("refused.bin", "eA==")})));
    EXPECT_TRUE(fs::exists(dir + "/taken.bin"));
    EXPECT_FALSE(fs::exists(dir + "/refused.bin"));
}
