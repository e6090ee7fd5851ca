// A directory server of the test program's own: the first call of Slapd()
// starts slapd on a free 127.0.0.1 port with a throw-away configuration in
// a temporary folder (an mdb database below dc=tavro,dc=test and the
// memberof overlay, so that groups of groupOfNames give their members
// memberOf); it is stopped when the program exits. A server that cannot
// start aborts the program: tests that need it never skip.
#pragma once

#include <string>

namespace testsupport {

struct LdapServer {
    std::string dir;
    std::string uri;   // ldap://127.0.0.1:port/
    std::string base;  // dc=tavro,dc=test (the entry exists)
    std::string adminDn;
    std::string adminPassword;
};

const LdapServer& Slapd();

// Adds the LDIF's entries (ldapadd) or applies its changes (ldapmodify)
// as the administrator; false with the tool's output in *output.
bool LdapAdd(const std::string& ldif, std::string* output = nullptr);
bool LdapModify(const std::string& ldif, std::string* output = nullptr);

// ldapsearch -LLL below the base with the filter, the named attributes
// only; its output (LDIF, long lines unfolded).
std::string LdapSearch(const std::string& filter, const std::string& attributes);

}  // namespace testsupport
