// The MIME writer: the layout the system's receivers expect, read back by
// Python's email package (policy.default) as an independent reader.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../core/python_peer.h"
#include "exchange/mimemessage.h"
#include "mail_test_util.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/timeapi.h"
#include "support/mail_servers.h"
#include "support/pg_cluster.h"

using namespace mailtest;

namespace {

// The hexadecimal digits of a short text, or "sha256:" and its digest, as
// the Python reader prints payloads.
std::string Digest(const std::string& s);

// Matches the output of h() and the payload line in kReader, except for an empty text: that gives
// "" here and "-" in Python, so the tests write the "-" themselves.
std::string Hex(const std::string& s)
{
    // The limit must equal the 64 in the script's payload line. The script applies it to payloads
    // only and prints subjects and names in full, so an expected subject or name must stay under
    // 64 bytes.
    if (s.size() >= 64)
        return Digest(s);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        // The high half comes first, so byte 10 gives "0a". The loop variable is unsigned, as
        // bytes above 127 would otherwise give a negative index.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Gives the same lower-case form as Python's hexdigest(), so the two sides can be compared as
// plain text.
std::string Digest(const std::string& s)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), digest, &n, EVP_sha256(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string out = "sha256:";
    // EVP_Digest sets n to 32 for SHA-256, which makes 64 digits after the prefix.
    for (unsigned int i = 0; i < n; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

// Pins "now" and the time zone while a message is written.
class ClockAndZone {
public:
    // The instant is always the 15th at 09:30:05 UTC in 2025, and the month selects winter or
    // summer time. Clock and zone belong to the whole process, and the destructor clears the clock
    // instead of restoring an earlier one, so objects of this class must not be nested.
    ClockAndZone(const char* zone, WORD month)
    {
        const char* old = std::getenv("TZ");
        // Copied into a string at once, because the setenv below may invalidate the pointer getenv
        // returned.
        m_old = old ? old : "";
        m_had = old != nullptr;
        setenv("TZ", zone, 1);
        // Makes the C library take over the changed TZ; the destructor needs the same call after
        // putting the old value back.
        tzset();
        SYSTEMTIME utc{};
        utc.wYear = 2025;
        utc.wMonth = month;
        utc.wDay = 15;
        utc.wHour = 9;
        utc.wMinute = 30;
        utc.wSecond = 5;
        SetTestClock(utc);
    }
    ~ClockAndZone()
    {
        ClearTestClock();
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    // Tells an unset TZ from an empty one, since the two are restored differently.
    bool m_had = false;
};

// Runs the Python reader over "name path" lines and returns what it prints.
std::string PythonReads(const std::string& list, const char* script)
{
    std::string output;
    // A failed run shows the script's output in the test log. The text is still returned, so the
    // caller's own comparisons fail as well.
    EXPECT_TRUE(python_peer::Run(script, list, output)) << output;
    return output;
}

// Prints lines of the form "name key values". Subjects and names are printed as hexadecimal code
// page 1251 bytes, so spaces and Cyrillic cannot break the line format, and "-" stands for empty.
// walk() also enters an embedded message, so its text appears as a further "part" line after the
// "embedded" one. "longest" counts a line without its CR LF.
const char* const kReader = R"PY(
import email, email.policy, email.utils, hashlib, sys
from email.header import decode_header, make_header

def h(b):
    return b.hex() if b else "-"

def cp(text):
    return h(text.encode("cp1251"))

for line in open(sys.argv[1]):
    name, path = line.split()
    raw = open(path, "rb").read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    date = email.utils.parsedate_to_datetime(msg["Date"])
    print(name, "date", date.isoformat(), msg["Date"].split()[-1])
    print(name, "multipart", msg.is_multipart(), msg.get_content_type(), msg.get_param("charset") or "-")
    head = raw.split(b"\r\n\r\n")[0].decode("ascii", "replace").split("\r\n")
    subject = [l for l in head if l.startswith("Subject:")]
    print(name, "subject", cp(str(msg.get("Subject", ""))), "encoded", bool(subject and "=?" in subject[0]))
    for field in ("From", "To", "CC", "Bcc"):
        for display, address in email.utils.getaddresses(msg.get_all(field, [])):
            print(name, field.lower(), cp(display), address)
    for part in (msg.walk() if msg.is_multipart() else [msg]):
        if part.get_content_type() == "message/rfc822":
            inner = part.get_payload(0)
            print(name, "embedded", cp(part.get_filename() or ""), cp(str(inner["Subject"])))
            continue
        if part.is_multipart():
            print(name, "container", part.get_content_type(), part.get_boundary() or "-")
            continue
        payload = part.get_payload(decode=True) or b""
        print(name, "part", part.get_content_type(), part.get_param("charset") or "-",
              part.get("Content-Transfer-Encoding", "-"), cp(part.get_filename() or ""),
              h(payload) if len(payload) < 64 else "sha256:" + hashlib.sha256(payload).hexdigest())
    longest = max(len(l) for l in raw.split(b"\r\n"))
    print(name, "longest", longest)
)PY";

// Tests write messages with Write and then ask Lines about them. Python runs on the first question
// only, over all messages listed so far, and its output is kept until the next Write.
class MimeTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::TempDir(); }
    // One test switches the service off for the whole process, and the tests after it need it on.
    void TearDown() override { SetMultiLanguageAvailable(true); }

    // A file of the test folder; the name and the path returned are in code
    // page 1251, as the system passes them.
    std::string File(const std::string& name, const std::string& bytes)
    {
        // The file system gets the name in UTF-8, while the message gets the path in code page
        // 1251, hence the two opposite conversions.
        WriteBytes(dir + "/" + Cp1251ToUtf8(name), bytes);
        return Utf8ToCp1251(dir) + "/" + name;
    }

    // Writes the message to <name>.eml and adds it to the reader's list.
    void Write(CMimeMessage& message, const std::string& name)
    {
        const std::string path = dir + "/" + name + ".eml";
        wires[name] = WireText(message, path);
        // WireText returns an empty text when creating, writing or closing the file fails.
        EXPECT_FALSE(wires[name].empty()) << name;
        // The reader splits this line at white space, so neither the name nor the path may contain
        // any.
        list += name + " " + path + "\n";
        // Drops the kept output, so that the next Lines runs the reader again with this message
        // included.
        output.clear();
    }

    // The reader's lines about one message that start with a key.
    std::vector<std::string> Lines(const std::string& name, const std::string& key)
    {
        if (output.empty())
            output = PythonReads(list, kReader);
        std::vector<std::string> found;
        std::istringstream in(output);
        std::string line;
        // The closing space makes the key match as a whole word, so a key never matches a longer
        // one that begins with it.
        const std::string prefix = name + " " + key + " ";
        while (std::getline(in, line))
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line.substr(prefix.size()));
        return found;
    }

    std::string dir;
    std::string list;
    std::string output;
    std::map<std::string, std::string> wires;
};

}  // namespace

TEST_F(MimeTest, DatesInThreeZones)
{
    // All rows show 09:30:05 UTC: 12:30:05 in Moscow, and in New York 04:30:05 in January but
    // 05:30:05 in July. The July row shows that the offset follows the message's date and is not
    // fixed for the zone.
    const struct {
        const char* zone;
        WORD month;
        const char* offset;
        const char* local;
    } zones[] = {
        {"Europe/Moscow", 1, "+0300", "2025-01-15T12:30:05+03:00"},
        {"America/New_York", 1, "-0500", "2025-01-15T04:30:05-05:00"},
        {"America/New_York", 7, "-0400", "2025-07-15T05:30:05-04:00"},
        {"UTC", 1, "+0000", "2025-01-15T09:30:05+00:00"},
    };
    int i = 0;
    for (const auto& z : zones) {
        // Lives for one pass of the loop, so each message must be written inside it. Reading later
        // is fine, as the date is already in the file.
        ClockAndZone pinned(z.zone, z.month);
        CMimeMessage message;
        message.SetSender("a@x.test");
        message.AddTextPart("text", -1, 1, 0);
        Write(message, "zone" + std::to_string(i++));
    }
    for (i = 0; i < 4; ++i) {
        const auto date = Lines("zone" + std::to_string(i), "date");
        ASSERT_EQ(date.size(), 1u);
        EXPECT_EQ(date[0], std::string(zones[i].local) + " " + zones[i].offset);
    }
    // The header is 37 characters long, and the 38th must be the CR: nothing follows the offset,
    // and Date is the first header.
    EXPECT_EQ(wires["zone0"].substr(0, 38), "Date: Wed, 15 Jan 2025 12:30:05 +0300\r");
}

TEST_F(MimeTest, OnePartMessageIsNotMultipart)
{
    CMimeMessage message;
    message.SetSender("branch@x.test");
    ASSERT_TRUE(message.AddTextPart("Данные для загрузки находятся в прикрепленном файле.", -1, 1, 0));
    Write(message, "one");
    const std::string& wire = wires["one"];
    EXPECT_EQ(wire.find("boundary"), std::string::npos);
    // Pins the order of these headers and the empty line after them. With a single part, its
    // content headers stand in the message's own head.
    EXPECT_NE(wire.find("X-Priority: 3\r\nMIME-Version: 1.0\r\nX-Mailer: Tavro mail 1.0\r\nContent-Type: text/plain; "
                        "charset=windows-1251\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(Lines("one", "multipart"), std::vector<std::string>{"False text/plain windows-1251"});
    // The payload is exactly the text; the line break that follows a text inside a multipart
    // message is not added here.
    EXPECT_EQ(Lines("one", "part"),
              std::vector<std::string>{"text/plain windows-1251 8bit - " +
                                       Hex("Данные для загрузки находятся в прикрепленном файле.")});
}

TEST_F(MimeTest, HeadersPartsAndAttachments)
{
    // The sizes exercise the encoders: a uuencoded line holds 45 bytes, so 4501 bytes make 100
    // full lines and one of a single byte. The third file has an equals sign, a line starting with
    // a dot and raw bytes for quoted-printable to carry.
    const std::string binary = File("pkg.bz2", RandomBytes(20000, 5));
    const std::string uu = File("data.bin", RandomBytes(4501, 6));
    const std::string qp = File("notes.txt", "Строка = один\r\n.точка\r\n" + RandomBytes(9000, 7));
    const std::string bare = File("README", "no extension");
    const std::string russian = File("опись.dat", "опись");

    CMimeMessage message;
    message.SetSender("branch001@tavro.test");
    ASSERT_TRUE(message.SetSenderName("Филиал № 1", 0));
    ASSERT_TRUE(message.SetSubject("Пакет обмена", 0));
    // The first name needs its quotes and backslash escaped; the comma in the second must not
    // split it into two addresses.
    ASSERT_TRUE(message.AddAddress(MimeAddressList::kTo, "office@tavro.test", "Head \"office\" \\ one", 0));
    ASSERT_TRUE(message.AddAddress(MimeAddressList::kTo, "second@tavro.test", "Второй, адресат", 0));
    ASSERT_TRUE(message.AddAddress(MimeAddressList::kCc, "audit@tavro.test", nullptr, 0));
    ASSERT_TRUE(message.AddAddress(MimeAddressList::kBcc, "hidden@tavro.test", "Hidden", 0));
    // A line break in an address would start a header of its own, so the address is refused. The
    // checks of To and Bcc below confirm that nothing of it was kept.
    EXPECT_FALSE(message.AddAddress(MimeAddressList::kTo, "evil@x\r\nBcc: y@z", nullptr, 0));
    EXPECT_FALSE(message.AddAddress(MimeAddressList::kTo, nullptr, nullptr, 0));
    ASSERT_TRUE(message.AddFileAttachment(binary.c_str(), nullptr, kMimeBase64, 0));
    ASSERT_TRUE(message.AddFileAttachment(uu.c_str(), nullptr, kMimeUuencode, 0));
    ASSERT_TRUE(message.AddFileAttachment(qp.c_str(), nullptr, kMimeQuotedPrintable, 0));
    ASSERT_TRUE(message.AddFileAttachment(bare.c_str(), nullptr, kMimeBase64, 0));
    ASSERT_TRUE(message.AddFileAttachment(russian.c_str(), "application/x-list", kMimeBase64, 20866));
    // These three calls are refused for encoding 3, a path of 261 characters and code page 932.
    // The part count below shows that they leave nothing behind.
    EXPECT_FALSE(message.AddFileAttachment(bare.c_str(), nullptr, 3, 0));
    EXPECT_FALSE(message.AddFileAttachment(std::string(261, 'p').c_str(), nullptr, kMimeBase64, 0));
    EXPECT_FALSE(message.AddFileAttachment(bare.c_str(), nullptr, kMimeBase64, 932));
    // Added last, the text is put first.
    ASSERT_TRUE(message.AddTextPart("Текст письма.\r\n", -1, 1, 0));
    // The hidden recipient is in this list for delivery, while the written message must not name
    // it.
    EXPECT_STREQ(message.CollectRecipients(), "office@tavro.test,second@tavro.test,audit@tavro.test,hidden@tavro.test");

    auto embedded = std::make_unique<CMimeMessage>();
    embedded->SetSubject("Вложенное", 0);
    embedded->AddTextPart("inner", -1, 1, 0);
    embedded->SetDisplayName("inner.eml");
    // release() gives up the test's ownership of the embedded message along with the pointer.
    message.AddPart(embedded.release());
    Write(message, "full");

    const std::string& wire = wires["full"];
    EXPECT_NE(
        wire.find("\r\nX-Priority: 3\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"------="
                  "_Next_Part_"),
        std::string::npos);
    EXPECT_EQ(BoundaryOf(wire).size(), 32u);
    EXPECT_NE(wire.find("Content-Type: message/rfc822;\r\n\tname=\"inner.eml\""), std::string::npos);
    EXPECT_NE(wire.find("begin 666 data.bin\r\n"), std::string::npos);
    EXPECT_EQ(wire.find("hidden@"), std::string::npos);
    EXPECT_EQ(wire.find("\r\nBcc"), std::string::npos);
    // Each further address goes on a continuation line starting with a tab, and a Russian name is
    // written as an encoded word.
    EXPECT_NE(wire.find("\r\nTo: \"Head \\\"office\\\" \\\\ one\" <office@tavro.test>,\r\n\t=?windows-1251?"),
              std::string::npos);

    EXPECT_EQ(Lines("full", "subject"), std::vector<std::string>{Hex("Пакет обмена") + " encoded True"});
    EXPECT_EQ(Lines("full", "from"), std::vector<std::string>{Hex("Филиал № 1") + " branch001@tavro.test"});
    EXPECT_EQ(Lines("full", "to"), (std::vector<std::string>{Hex("Head \"office\" \\ one") + " office@tavro.test",
                                                             Hex("Второй, адресат") + " second@tavro.test"}));
    EXPECT_EQ(Lines("full", "cc"), std::vector<std::string>{"- audit@tavro.test"});
    EXPECT_TRUE(Lines("full", "bcc").empty());
    EXPECT_EQ(Lines("full", "container"), std::vector<std::string>{"multipart/mixed " + BoundaryOf(wire)});
    const auto parts = Lines("full", "part");
    // A part's body ends with the line break before the next boundary line's
    // empty line, as the receivers of this layout expect.
    ASSERT_EQ(parts.size(), 7u);
    // The text already ends with a line break, and the writer adds one more.
    EXPECT_EQ(parts[0], "text/plain windows-1251 8bit - " + Hex("Текст письма.\r\n\r\n"));
    EXPECT_EQ(parts[1], "application/octet-stream windows-1251 base64 " + Hex("pkg.bz2") + " " +
                            Hex(ReadFile(Cp1251ToUtf8(binary))));
    EXPECT_EQ(parts[2], "application/octet-stream windows-1251 uuencode " + Hex("data.bin") + " " +
                            Hex(ReadFile(Cp1251ToUtf8(uu))));
    // In quoted-printable the added line break counts as content, whereas the base64 and uuencode
    // payloads decode to exactly the file's bytes.
    EXPECT_EQ(parts[3], "text/plain windows-1251 quoted-printable " + Hex("notes.txt") + " " +
                            Hex(ReadFile(Cp1251ToUtf8(qp)) + "\r\n"));
    EXPECT_EQ(parts[4], "application/octet-stream windows-1251 base64 " + Hex("README") + " " + Hex("no extension"));
    // Code page 20866 changes the charset label to koi8-r, but the file's bytes arrive
    // unconverted.
    EXPECT_EQ(parts[5], "application/x-list koi8-r base64 " + Hex("опись.dat") + " " + Hex("опись"));
    EXPECT_EQ(parts[6], "text/plain windows-1251 8bit - " + Hex("inner\r\n"));
    EXPECT_EQ(Lines("full", "embedded"), std::vector<std::string>{Hex("inner.eml") + " " + Hex("Вложенное")});
}

TEST_F(MimeTest, WordsLinesAndTheMissingService)
{
    // A Latin subject with one Russian word of five letters among 40
    // characters: a Q word; Latin alone stays as it is.
    CMimeMessage q;
    ASSERT_TRUE(q.SetSubject("Monthly report for the branch, март 2025", 0));
    // 3000 letters without a break force the writer to split the line. The 60 recipients do the
    // same to the To header.
    q.AddTextPart(std::string(3000, 'x').c_str(), -1, 1, 0);
    for (int i = 0; i < 60; ++i)
        q.AddAddress(MimeAddressList::kTo, ("user" + std::to_string(i) + "@tavro.test").c_str(), "Name Surname", 0);
    Write(q, "q");
    EXPECT_NE(wires["q"].find("Subject: =?windows-1251?Q?Monthly=20report"), std::string::npos);
    EXPECT_EQ(Lines("q", "subject"),
              std::vector<std::string>{Hex("Monthly report for the branch, март 2025") + " encoded True"});
    EXPECT_EQ(Lines("q", "to").size(), 60u);
    // 998 is the longest line the mail standard allows without its CR LF. The reader measures
    // every line, so this covers the headers too.
    EXPECT_EQ(Lines("q", "longest"), std::vector<std::string>{"998"});

    CMimeMessage latin;
    ASSERT_TRUE(latin.SetSubject("Plain\r\nBcc: injected@x.test", 0));
    latin.AddTextPart("t", -1, 1, 0);
    Write(latin, "latin");
    // CR and LF each become a space, hence the two spaces, and the injected Bcc stays part of the
    // subject.
    EXPECT_NE(wires["latin"].find("Subject: Plain  Bcc: injected@x.test\r\n"), std::string::npos);
    EXPECT_TRUE(Lines("latin", "bcc").empty());

    // Without the service, display names and a text in code page 1251 are refused, while code
    // pages 0 and 28591 still work.
    SetMultiLanguageAvailable(false);
    CMimeMessage bare;
    EXPECT_FALSE(bare.SetSenderName("Name", 0));
    EXPECT_FALSE(bare.AddAddress(MimeAddressList::kTo, "a@x.test", "Name", 0));
    EXPECT_FALSE(bare.AddTextPart("text", -1, 1, 1251));
    ASSERT_TRUE(bare.AddTextPart("Текст", -1, 1, 0));
    ASSERT_TRUE(bare.AddTextPart("second", -1, 5, 28591));
    // The refused text was not added, so "second" has index 1.
    EXPECT_EQ(bare.GetPartCount(), 2);
    EXPECT_STREQ(static_cast<CMimeText*>(bare.GetPart(1))->GetText(), "second");
    Write(bare, "bare");
    const auto parts = Lines("bare", "part");
    ASSERT_EQ(parts.size(), 2u);
    // Code page 0 is labelled iso-8859-1 while the service is missing, against windows-1251
    // otherwise. The text's bytes are written as given.
    EXPECT_EQ(parts[0], "text/plain iso-8859-1 8bit - " + Hex("Текст\r\n"));
}

TEST_F(MimeTest, CloneWritesTheSameMessage)
{
    // Both messages are written under one fixed clock, as their Date headers could otherwise
    // differ by a second.
    ClockAndZone pinned("UTC", 1);
    CMimeMessage message;
    message.SetSender("a@x.test");
    message.SetSubject("Тема", 0);
    message.AddAddress(MimeAddressList::kTo, "b@x.test", "Получатель", 0);
    message.AddTextPart("one", -1, 1, 0);
    message.AddFileAttachment(File("f.bin", "data").c_str(), nullptr, kMimeBase64, 0);
    // Clone returns a new object through a pointer to the base class, so the test owns it and must
    // cast it back to write it.
    std::unique_ptr<CMimeBodyPart> copy(message.Clone());
    const std::string a = WireText(message, dir + "/a.eml");
    const std::string b = WireText(*static_cast<CMimeMessage*>(copy.get()), dir + "/b.eml");
    // The boundary may differ from one writing to the next, so it is replaced by the same letter
    // in both texts; all the rest must match byte for byte.
    EXPECT_EQ(ReplaceAll(a, BoundaryOf(a), "B"), ReplaceAll(b, BoundaryOf(b), "B"));
}
