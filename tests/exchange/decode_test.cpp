// The received-message decoder on messages held in memory: header words,
// mailboxes, file names the sender chose, nesting, encodings and the files
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../core/python_peer.h"
#include "exchange/headerdecode.h"
#include "exchange/pop3client.h"
#include "mail_servers.h"
#include "mail_test_util.h"
#include "platform/kernel/codepage.h"
#include "support/pg_cluster.h"

using namespace mailtest;
namespace fs = std::filesystem;

namespace {

class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::TempDir();
        filter.folder = dir.c_str();
        filter.flags = kPopPlainName;
        client.SetProgressTargets(nullptr, nullptr, nullptr, nullptr, &status, &result);
    }

    bool Decode(const std::string& message)
    {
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
    int result = 0;
};

}  // namespace

TEST(HeaderWords, DecodeAndSplit)
{
    auto service = CreateMultiLanguage();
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
        CString name, address;
        SplitMailbox(service.get(), b.value, name, address);
        EXPECT_STREQ(name, b.name) << b.value;
        EXPECT_STREQ(address, b.address) << b.value;
    }
}

TEST_F(DecodeTest, PythonsPackageMessage)
{
    const std::string maildir = testsupport::TempDir() + "/Maildir";
    for (const char* sub : {"new", "cur", "tmp"})
        fs::create_directories(maildir + "/" + sub);
    std::string output;
    ASSERT_TRUE(python_peer::Run(ReadFile(DataDir() + "/servers/build_maildir.py"), maildir + "\npackage", output))
        << output;
    const fs::path file = *fs::directory_iterator(maildir + "/new");
    const std::string message = ReplaceAll(ReadFile(file.string()), "\n", "\r\n");
    ASSERT_TRUE(Decode(message)) << status;
    EXPECT_EQ(Saved("пакет.bz2").size(), 70000u);
}
