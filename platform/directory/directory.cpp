/*
 * Turns directory questions into LDAP searches and hands the entries back as code page 1251 texts.
 * The public queries build a filter or a base DN and pass it to Search, which calls Connect first,
 * converts both to UTF-8 and appends one DirectoryObject for each entry returned. Connect works
 * lazily and makes a single attempt per CDirectory; the handle it leaves in m_ld is shared by
 * later searches and released by the destructor. Values placed in a filter are escaped or reduced
 * to hexadecimal digits beforehand, because Search sends the filter as it gets it.
 */
#include "platform/directory/directory.h"

#include <dlfcn.h>
#include <ldap.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/kernel/codepage.h"
#include "platform/kernel/hexdigit.h"
#include "platform/kernel/registry.h"

namespace {

// How long a connection or one search may take before the directory
// counts as unreachable.
constexpr int kNetworkTimeoutSeconds = 5;
constexpr int kSearchTimeoutSeconds = 20;

// The LDAP library sets up SASL and its own options once per process and
// frees them only at the process's end. Pulled in by a library that is
// later unloaded, it would go with it, leaving that memory behind and the
// SASL library holding calls into unmapped code: once used, it stays.
void KeepLdapLoaded()
{
    // The static initialiser runs once per process. dladdr finds the file that holds
    // ldap_initialize; RTLD_NOLOAD then opens it only if it is already mapped, and RTLD_NODELETE
    // marks it to stay. The handle is not closed, which also keeps a reference.
    static const bool kept = [] {
        Dl_info info{};
        return dladdr(reinterpret_cast<void*>(&ldap_initialize), &info) && info.dli_fname &&
               dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

std::string RegistryText(const char* value)
{
    std::string text;
    // A failed read may leave something in text, so it is cleared and the caller sees an empty
    // setting.
    if (!RegReadString(HKEY_LOCAL_MACHINE, kDirectoryRegistryKey, value, &text))
        text.clear();
    return text;
}

std::string HexOf(const unsigned char* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < length; ++i) {
        // The high half of the byte comes first, so 0x4F becomes "4f".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// The first component of a DN: up to its first ',' that is not escaped.
std::string FirstComponent(const std::string& dn)
{
    for (size_t i = 0; i < dn.size(); ++i) {
        // An escaped character is stepped over together with its backslash: "CN=Smith\,
        // John,OU=Sales" gives "CN=Smith\, John". A DN without a bare comma is returned whole.
        if (dn[i] == '\\')
            ++i;
        else if (dn[i] == ',')
            return dn.substr(0, i);
    }
    return dn;
}

std::vector<std::string> Values(LDAP* ld, LDAPMessage* entry, const char* attribute)
{
    std::vector<std::string> values;
    // Null means the entry lacks the attribute, which gives an empty list. The length-counted form
    // is needed because objectGUID is binary and may contain zero bytes.
    berval** list = ldap_get_values_len(ld, entry, attribute);
    if (!list)
        return values;
    for (berval** v = list; *v; ++v)
        values.emplace_back((*v)->bv_val, (*v)->bv_len);
    ldap_value_free_len(list);
    return values;
}

// The GUID an entry carries: Active Directory's objectGUID (16 bytes, as
// they are stored) or OpenLDAP's entryUUID without its dashes.
std::string EntryGuid(LDAP* ld, LDAPMessage* entry)
{
    for (const std::string& v : Values(ld, entry, "objectGUID")) {
        if (v.size() == 16)
            return HexOf(reinterpret_cast<const unsigned char*>(v.data()), v.size());
    }
    for (const std::string& v : Values(ld, entry, "entryUUID")) {
        const std::string guid = NormalizeDirectoryGuid(v);
        if (!guid.empty())
            return guid;
    }
    return {};
}

std::string LoginName()
{
    // getpwuid returns storage that the next lookup may overwrite; the name is copied into the
    // returned string at once. An unknown user gives an empty string.
    const passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

}  // namespace

DirectorySettings ReadDirectorySettings()
{
    DirectorySettings s;
    s.uri = RegistryText("Uri");
    s.base = RegistryText("Base");
    s.bindDn = RegistryText("BindDN");
    s.password = RegistryText("Password");
    s.userDn = RegistryText("UserDN");
    return s;
}

std::string EscapeLdapFilterValue(std::string_view value)
{
    std::string out;
    // One pass over the input, so the backslashes added here are not escaped again: "a*b" becomes
    // "a\2ab".
    for (char c : value) {
        switch (c) {
        case '*': out += "\\2a"; break;
        case '(': out += "\\28"; break;
        case ')': out += "\\29"; break;
        case '\\': out += "\\5c"; break;
        case '\0': out += "\\00"; break;
        default: out += c;
        }
    }
    return out;
}

std::string NormalizeDirectoryGuid(std::string_view text)
{
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Upper-case digits are folded, so results can be compared as plain text. Dashes may stand
        // anywhere, braces only at the two ends; any other character rejects the whole text.
        if (HexDigitValue(c) >= 0)
            hex += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
        else if (c == '-' || ((c == '{') && i == 0) || ((c == '}') && i + 1 == text.size()))
            continue;
        else
            return {};
    }
    return hex.size() == 32 ? hex : std::string();
}

CDirectory::CDirectory() : CDirectory(ReadDirectorySettings()) {}

CDirectory::CDirectory(DirectorySettings settings) : m_settings(std::move(settings)) {}

CDirectory::~CDirectory()
{
    // m_ld is set only after a successful bind. The unbind call closes the connection and frees
    // the handle as well.
    if (m_ld)
        ldap_unbind_ext_s(static_cast<LDAP*>(m_ld), nullptr, nullptr);
}

bool CDirectory::Connect()
{
    // This test must come before the m_tried one, since m_tried is also true after a success.
    if (m_ld)
        return true;
    if (m_tried || m_settings.uri.empty())
        return false;
    // Set before the attempt, so a failure is remembered for the life of the object and later
    // calls return false at once instead of waiting for the timeout again.
    m_tried = true;
    KeepLdapLoaded();
    LDAP* ld = nullptr;
    if (ldap_initialize(&ld, m_settings.uri.c_str()) != LDAP_SUCCESS || !ld)
        return false;
    // The options must be in place before the bind, which is the first operation to use the
    // network. Referrals are off, so the library does not follow them to other servers.
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    const timeval network{kNetworkTimeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &network);
    const timeval search{kSearchTimeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &search);
    const std::string dn = Cp1251ToUtf8(m_settings.bindDn);
    // The berval points into m_settings.password without copying it; the bind is synchronous, so
    // the bytes outlive their use.
    berval password{};
    password.bv_val = const_cast<char*>(m_settings.password.data());
    password.bv_len = m_settings.password.size();
    if (ldap_sasl_bind_s(ld, dn.empty() ? nullptr : dn.c_str(), LDAP_SASL_SIMPLE, &password, nullptr, nullptr,
                         nullptr) != LDAP_SUCCESS) {
        // The handle exists even though the bind failed and must be freed here, because m_ld stays
        // null and the destructor will not see it.
        ldap_unbind_ext_s(ld, nullptr, nullptr);
        return false;
    }
    m_ld = ld;
    return true;
}

bool CDirectory::Search(const std::string& base, int scope, const std::string& filter, size_t limit,
                        std::vector<DirectoryObject>* objects)
{
    if (!Connect())
        return false;
    LDAP* ld = static_cast<LDAP*>(m_ld);
    // The library takes a null-terminated list of writable char pointers, hence the local arrays.
    // entryUUID is an operational attribute, which a server returns only when it is asked for by
    // name.
    char guidAttribute[] = "objectGUID";
    char uuidAttribute[] = "entryUUID";
    char memberOfAttribute[] = "memberOf";
    char* attributes[] = {guidAttribute, uuidAttribute, memberOfAttribute, nullptr};
    timeval timeout{kSearchTimeoutSeconds, 0};
    LDAPMessage* result = nullptr;
    const std::string base8 = Cp1251ToUtf8(base);
    const std::string filter8 = Cp1251ToUtf8(filter);
    const int rc = ldap_search_ext_s(ld, base8.c_str(), scope, filter8.c_str(), attributes, 0, nullptr, nullptr,
                                     &timeout, static_cast<int>(limit), &result);
    // Reaching the size limit still delivers the entries found so far, so it counts as success.
    // Callers that need a unique match ask for 2 entries and reject a result of 2.
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
        ldap_msgfree(result);
        return false;
    }
    for (LDAPMessage* e = ldap_first_entry(ld, result); e; e = ldap_next_entry(ld, e)) {
        DirectoryObject o;
        // The DN is allocated by the library and must go back through ldap_memfree. It has to be
        // stored before the name, which is cut from it.
        if (char* dn = ldap_get_dn(ld, e)) {
            o.dn = Utf8ToCp1251(dn);
            ldap_memfree(dn);
        }
        o.name = FirstComponent(o.dn);
        o.guid = EntryGuid(ld, e);
        for (const std::string& group : Values(ld, e, memberOfAttribute))
            o.memberOf.push_back(Utf8ToCp1251(group));
        objects->push_back(std::move(o));
    }
    ldap_msgfree(result);
    return true;
}

bool CDirectory::GetObject(std::string_view path, DirectoryObject* object)
{
    constexpr std::string_view kPrefix = "LDAP://";
    if (path.size() < kPrefix.size() || !std::equal(kPrefix.begin(), kPrefix.end(), path.begin(), [](char a, char b) {
            return a == (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
        }))
        return false;
    path.remove_prefix(kPrefix.size());
    std::vector<DirectoryObject> found;
    constexpr std::string_view kGuid = "<GUID=";
    if (path.size() > kGuid.size() && path.substr(0, kGuid.size()) == kGuid && path.back() == '>') {
        const std::string guid = NormalizeDirectoryGuid(path.substr(kGuid.size(), path.size() - kGuid.size() - 1));
        if (guid.empty())
            return false;
        // Only hexadecimal digits go into the filter.
        std::string bytes, uuid;
        // The same 32 digits are searched in two forms: "0a1b..." becomes "\0a\1b..." to match the
        // raw bytes of objectGUID, and is cut 8-4-4-4-12 with dashes to match entryUUID.
        for (size_t i = 0; i < 32; i += 2) {
            bytes += '\\';
            bytes.append(guid, i, 2);
        }
        uuid = guid.substr(0, 8) + "-" + guid.substr(8, 4) + "-" + guid.substr(12, 4) + "-" + guid.substr(16, 4) + "-" +
               guid.substr(20);
        if (!Search(m_settings.base, LDAP_SCOPE_SUBTREE, "(|(objectGUID=" + bytes + ")(entryUUID=" + uuid + "))", 2,
                    &found))
            return false;
    } else {
        // Base scope looks at the named entry alone, and (objectClass=*) matches any entry, so
        // this simply reads the object by its DN.
        if (path.empty() || !Search(std::string(path), LDAP_SCOPE_BASE, "(objectClass=*)", 1, &found))
            return false;
    }
    if (found.size() != 1)
        return false;
    *object = std::move(found.front());
    return true;
}

bool CDirectory::CurrentUserDn(std::string* dn)
{
    // A configured DN is answered without connecting to the server.
    if (!m_settings.userDn.empty()) {
        *dn = m_settings.userDn;
        return true;
    }
    const std::string login = LoginName();
    if (login.empty())
        return false;
    std::vector<DirectoryObject> found;
    // Search converts the whole filter from code page 1251 to UTF-8, so the login name is first
    // brought to 1251. Two entries with the same uid count as no answer.
    if (!Search(m_settings.base, LDAP_SCOPE_SUBTREE, "(uid=" + EscapeLdapFilterValue(Utf8ToCp1251(login)) + ")", 2,
                &found) ||
        found.size() != 1)
        return false;
    *dn = found.front().dn;
    return true;
}

bool CDirectory::FindUsersAndGroups(std::string_view prefix, size_t limit, std::vector<DirectoryObject>* objects)
{
    // The wildcard is added after escaping, so a '*' in the prefix is matched literally. "An"
    // gives (cn=An*) and (uid=An*); an empty prefix gives (cn=*), which tests for presence.
    const std::string value = EscapeLdapFilterValue(prefix);
    const std::string filter = "(&(|(objectClass=person)(objectClass=user)(objectClass=groupOfNames)"
                               "(objectClass=group))(|(cn=" +
                               value + "*)(uid=" + value + "*)))";
    std::vector<DirectoryObject> found;
    if (!Search(m_settings.base, LDAP_SCOPE_SUBTREE, filter, limit, &found))
        return false;
    // The server applies the limit before this sort, so a cut-off result is some matching entries
    // in order, not necessarily the first by name. Names compare byte by byte.
    std::sort(found.begin(), found.end(),
              [](const DirectoryObject& a, const DirectoryObject& b) { return a.name < b.name; });
    objects->insert(objects->end(), found.begin(), found.end());
    return true;
}
