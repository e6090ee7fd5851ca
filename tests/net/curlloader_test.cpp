// libcurl is opened on first use: the program does not name it among the
// libraries it needs at start, and the clients' calls reach the library
// once it is open.
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/curlloader.h"
#include "net/curlsupport.h"

namespace {

// The DT_NEEDED names of an ELF file's dynamic section.
std::vector<std::string> NeededLibraries(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNAMIC)
            continue;
        const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        const auto* entry = reinterpret_cast<const Elf64_Dyn*>(image.data() + sections[i].sh_offset);
        for (; entry->d_tag != DT_NULL; ++entry)
            if (entry->d_tag == DT_NEEDED)
                names.emplace_back(strings + entry->d_un.d_val);
    }
    return names;
}

TEST(CurlLoaderTest, TheProgramStartsWithoutLibcurlAndOpensItOnFirstUse)
{
    const std::vector<std::string> needed = NeededLibraries("/proc/self/exe");
    ASSERT_FALSE(needed.empty());
    for (const std::string& name : needed)
        EXPECT_EQ(name.find("libcurl"), std::string::npos) << name;

    ASSERT_TRUE(CurlGlobalInit());
    EXPECT_TRUE(CurlLibraryLoaded()) << CurlLibraryFailure();
    EXPECT_STREQ(CurlLibraryFailure(), "");
    CURL* handle = CurlNewHandle();
    ASSERT_NE(handle, nullptr);
    // Options of each kind pass through: a long, a text, an off_t.
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 1500L), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(1) << 40), CURLE_OK);
    // An unknown option is refused by libcurl itself.
    EXPECT_NE(curl_easy_setopt(handle, static_cast<CURLoption>(99999), 0L), CURLE_OK);
    // The answer's place is written through: no answer yet is code 0.
    long code = -1;
    EXPECT_EQ(curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code), CURLE_OK);
    EXPECT_EQ(code, 0);
    curl_easy_cleanup(handle);
    EXPECT_STRNE(curl_easy_strerror(CURLE_COULDNT_CONNECT), "");
}

}  // namespace
