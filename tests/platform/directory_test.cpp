// Texts that go into the directory's search filters, and the search for
// users and groups against a slapd of the test's own.
#include <gtest/gtest.h>

#include "platform/directory/directory.h"
#include "support/ldap_server.h"

// Checks how texts become parts of an LDAP filter, which needs no server, then runs real searches
// against the slapd of the test support. The search test first adds four entries, then connects
// with the administrator's account and compares the names found as one string, so their order
// counts as well as their presence. It ends by repeating a search with a wrong password.
TEST(DirectoryFilters, ValuesAreEscapedAndGuidsChecked)
{
    // Each special character becomes a backslash and its two hex digits. In "\\2ab" the escape is
    // \2a for the asterisk, and the b is the text's own next letter.
    EXPECT_EQ(EscapeLdapFilterValue("a*b(c)d\\e"), "a\\2ab\\28c\\29d\\5ce");
    // The explicit length of 3 keeps the NUL inside the string; built from the literal alone it
    // would end after x.
    EXPECT_EQ(EscapeLdapFilterValue(std::string("x\0y", 3)), "x\\00y");
    EXPECT_EQ(EscapeLdapFilterValue("\xCF\xE5\xF2\xF0"), "\xCF\xE5\xF2\xF0");

    // Hyphens and enclosing braces are dropped and letters lowered. Anything that does not leave
    // exactly 32 hex digits, such as 31, 33 or a brace in the middle, gives an empty string.
    const struct {
        const char* text;
        const char* guid;
    } cases[] = {
        {"f7addb728d9c104188f1b9b557e8ec04", "f7addb728d9c104188f1b9b557e8ec04"},
        {"F7ADDB72-8D9C-1041-88F1-B9B557E8EC04", "f7addb728d9c104188f1b9b557e8ec04"},
        {"{f7addb72-8d9c-1041-88f1-b9b557e8ec04}", "f7addb728d9c104188f1b9b557e8ec04"},
        {"f7addb728d9c104188f1b9b557e8ec0", ""},
        {"f7addb728d9c104188f1b9b557e8ec041", ""},
        {"f7addb728d9c104188f1b9b557e8ec0*", ""},
        {"f7addb72}8d9c104188f1b9b557e8ec04", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeDirectoryGuid(c.text), c.guid) << c.text;
}

TEST(DirectorySearch, UsersAndGroupsByTheStartOfTheirName)
{
    const testsupport::LdapServer& server = testsupport::Slapd();
    const std::string b = "," + server.base;
    std::string out;
    ASSERT_TRUE(
        testsupport::LdapAdd("dn: cn=Olga" + b + "\nobjectClass: inetOrgPerson\ncn: Olga\nsn: O\nuid: olga\n\n" +
                                 "dn: cn=Oleg" + b + "\nobjectClass: inetOrgPerson\ncn: Oleg\nsn: O\nuid: x1\n\n" +
                                 "dn: cn=Office" + b + "\nobjectClass: groupOfNames\ncn: Office\nmember: cn=Olga" + b +
                                 "\n\ndn: cn=Other" + b + "\nobjectClass: organizationalRole\ncn: Other\n",
                             &out))
        << out;
    DirectorySettings settings;
    settings.uri = server.uri;
    settings.base = server.base;
    settings.bindDn = server.adminDn;
    settings.password = server.adminPassword;
    CDirectory directory(settings);
    const auto names = [&](const char* prefix, size_t limit) {
        std::vector<DirectoryObject> found;
        EXPECT_TRUE(directory.FindUsersAndGroups(prefix, limit, &found));
        std::string list;
        // Joins the names with spaces and marks an entry whose guid is not 32 characters long, so
        // a missing guid fails the same comparison.
        for (const DirectoryObject& o : found)
            list += (list.empty() ? "" : " ") + o.name + (o.guid.size() == 32 ? "" : "(no guid)");
        return list;
    };
    // Users and groups only, by name; a login's start finds its user too.
    EXPECT_EQ(names("O", 10), "cn=Office cn=Oleg cn=Olga");
    EXPECT_EQ(names("Ol", 10), "cn=Oleg cn=Olga");
    // No name begins with x; Oleg is found through his uid, x1.
    EXPECT_EQ(names("x", 10), "cn=Oleg");
    // At most the limit.
    const std::string one = names("O", 1);
    EXPECT_TRUE(!one.empty() && one.find(' ') == std::string::npos) << one;
    // Filter characters are text.
    EXPECT_EQ(names("*", 10), "");
    // Put into the filter unescaped, this text would close the condition and open another.
    // Escaped, it is a name that no entry starts with.
    EXPECT_EQ(names("O*)(cn=", 10), "");
    // A refused account finds nothing.
    settings.password = "wrong";
    CDirectory refused(settings);
    std::vector<DirectoryObject> none;
    // A search without matches still returns true, as the names() calls above require, so false
    // here tells a refused login from an empty result.
    EXPECT_FALSE(refused.FindUsersAndGroups("", 10, &none));
    EXPECT_TRUE(none.empty());
}
