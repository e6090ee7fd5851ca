// The directory of users and groups (an LDAP server: OpenLDAP, or Active
// Directory over LDAP), in place of the Windows directory service objects.
//
// The server and the account come from the registry store, key
// HKEY_LOCAL_MACHINE\SOFTWARE\TAVRO\DIRECTORY: "Uri" (ldap://host:port/),
// "Base" (the DN searched below), "BindDN" and "Password" (a simple bind;
// none: anonymous) and "UserDN" (the current user's DN; none: the entry
// below Base whose uid is the login name). The password is never logged
// or put into an error text.
//
// Objects are named as the Windows directory names them:
// "LDAP://<GUID=32 hexadecimal digits>" (found by objectGUID or by
// entryUUID, its dashes removed) or "LDAP://" + distinguished name. Texts
// are code page 1251 here and UTF-8 on the wire.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kDirectoryRegistryKey = "SOFTWARE\\TAVRO\\DIRECTORY";

struct DirectorySettings {
    std::string uri;
    std::string base;
    std::string bindDn;
    std::string password;
    std::string userDn;
};

// Reads the settings from the registry store (missing values are empty).
DirectorySettings ReadDirectorySettings();

struct DirectoryObject {
    std::string dn;                     // as the server gives it
    std::string name;                   // the first component of the DN ("CN=Sales")
    std::string guid;                   // 32 lower-case hexadecimal digits; empty when the server gives none
    std::vector<std::string> memberOf;  // DNs of the groups it is a direct member of
};

// One connection to the directory, opened on first use. A server that
// cannot be reached or bound answers every call with false.
class CDirectory {
public:
    CDirectory();
    explicit CDirectory(DirectorySettings settings);
    ~CDirectory();
    CDirectory(const CDirectory&) = delete;
    CDirectory& operator=(const CDirectory&) = delete;

    // Binds the object of an "LDAP://..." path; false when it cannot.
    bool GetObject(std::string_view path, DirectoryObject* object);
    // The current user's DN (see above); false when there is none.
    bool CurrentUserDn(std::string* dn);
    // Users and groups below Base whose name or login begins with the
    // text (every one for an empty text), at most `limit`, by name.
    bool FindUsersAndGroups(std::string_view prefix, size_t limit, std::vector<DirectoryObject>* objects);

private:
    bool Connect();
    bool Search(const std::string& base, int scope, const std::string& filter, size_t limit,
                std::vector<DirectoryObject>* objects);

    DirectorySettings m_settings;
    void* m_ld = nullptr;  // LDAP*
    bool m_tried = false;
};

// A value made safe for an LDAP search filter: '*', '(', ')', '\' and NUL
// as "\2a", "\28", "\29", "\5c" and "\00".
std::string EscapeLdapFilterValue(std::string_view value);

// The GUID of a "<GUID=...>" path as 32 lower-case hexadecimal digits
// (dashes and braces allowed around and between them); empty when it is
// not one.
std::string NormalizeDirectoryGuid(std::string_view text);
