/*
 * Runs one slapd for the whole test program and drives it through the OpenLDAP command-line tools.
 * The first use of Slapd() writes the configuration, starts the daemon and adds the base entry;
 * later calls return the same LdapServer. LdapAdd and LdapModify go through RunLdif with the
 * administrator's bind, while LdapSearch asks anonymously. All three call Slapd() themselves, so
 * no test has to start the server first.
 */
#include "support/ldap_server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/pg_cluster.h"
#include "support/shell_command.h"
#include "support/test_server.h"

namespace testsupport {

namespace {

constexpr const char* kBase = "dc=tavro,dc=test";
constexpr const char* kAdmin = "cn=admin,dc=tavro,dc=test";
constexpr const char* kAdminPassword = "ldap-test-secret";

// Stops the server at exit (only in the process that started it). Made
// after the temporary folders' cleanup, so that it runs before the folder
// of the server goes.
struct SlapdStopper {
    pid_t owner = getpid();
    long pid = 0;
    ~SlapdStopper()
    {
        // A forked child that exits can run this destructor too and must leave the server alone. A
        // pid of 0 means that none was read, and kill with 0 would signal the test's own process
        // group.
        if (getpid() != owner || pid <= 1)
            return;
        kill(static_cast<pid_t>(pid), SIGTERM);
        // slapd has detached itself and is no child of this process, so waitpid cannot serve.
        // Signal 0 only asks whether the process still exists, for up to 5 s.
        for (int i = 0; i < 100 && kill(static_cast<pid_t>(pid), 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

// Hands the LDIF to the tool in a numbered file (change1.ldif, then change2.ldif). The tool's
// error stream is merged into the output, and its exit status decides the result.
bool RunLdif(const LdapServer& server, const char* tool, const std::string& ldif, std::string* output)
{
    static int serial = 0;
    const std::string file = server.dir + "/change" + std::to_string(++serial) + ".ldif";
    std::ofstream(file) << ldif;
    std::string out;
    const int status = RunShell(std::string(tool) + " -x -H " + server.uri + " -D " + ShellQuoted(server.adminDn) +
                                    " -w " + ShellQuoted(server.adminPassword) + " -f " + ShellQuoted(file) + " 2>&1",
                                out);
    if (output)
        *output = out;
    return status == 0;
}

LdapServer StartSlapd()
{
    LdapServer server;
    server.dir = TempDir();
    static SlapdStopper stopper;
    server.base = kBase;
    server.adminDn = kAdmin;
    server.adminPassword = kAdminPassword;
    const std::string data = server.dir + "/data";
    std::string out;
    RunShell("mkdir -p " + ShellQuoted(data), out);
    std::ofstream(server.dir + "/slapd.conf")
        << "include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n"
           "include /etc/ldap/schema/inetorgperson.schema\ninclude /etc/ldap/schema/nis.schema\n"
           "modulepath /usr/lib/ldap\nmoduleload back_mdb\nmoduleload memberof\n"
           "pidfile "
        << server.dir << "/slapd.pid\nargsfile " << server.dir
        << "/slapd.args\ndatabase mdb\nmaxsize 10485760\nsuffix \"" << kBase << "\"\nrootdn \"" << kAdmin
        << "\"\nrootpw " << kAdminPassword << "\ndirectory " << data
        << "\noverlay memberof\nmemberof-group-oc groupOfNames\nmemberof-member-ad member\n"
           "memberof-memberof-ad memberOf\nmemberof-refint true\n";
    int status = -1;
    // A port found free can be taken before slapd binds it, so a failed start is tried again on a
    // new port, five times at most.
    for (int attempt = 0; attempt < 5 && status != 0; ++attempt) {
        server.uri = "ldap://127.0.0.1:" + std::to_string(FreePort()) + "/";
        status = RunShell("/usr/sbin/slapd -f " + ShellQuoted(server.dir + "/slapd.conf") + " -h " +
                              ShellQuoted(server.uri) + " 2>&1",
                          out);
        // The parent returns once the listener is open; wait until it answers.
        for (int i = 0; status == 0 && i < 100; ++i) {
            std::string probe;
            if (RunShell("ldapsearch -x -LLL -H " + server.uri + " -s base -b '' namingContexts 2>&1", probe) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (status != 0) {
        std::fprintf(stderr, "slapd did not start (status %d):\n%s\n", status, out.c_str());
        std::abort();
    }
    std::ifstream(server.dir + "/slapd.pid") >> stopper.pid;
    return server;
}

}  // namespace

const LdapServer& Slapd()
{
    // A function-local static is built once even when threads race for it. The base entry is added
    // in here because nothing can be added below a base that does not exist, and through RunLdif
    // because LdapAdd would enter this initialiser again.
    static const LdapServer server = [] {
        LdapServer s = StartSlapd();
        std::string out;
        if (!RunLdif(s, "ldapadd",
                     std::string("dn: ") + kBase + "\nobjectClass: dcObject\nobjectClass: organization\n" +
                         "o: tavro\ndc: tavro\n",
                     &out)) {
            std::fprintf(stderr, "slapd's base entry could not be added:\n%s\n", out.c_str());
            std::abort();
        }
        return s;
    }();
    return server;
}

bool LdapAdd(const std::string& ldif, std::string* output)
{
    return RunLdif(Slapd(), "ldapadd", ldif, output);
}

bool LdapModify(const std::string& ldif, std::string* output)
{
    return RunLdif(Slapd(), "ldapmodify", ldif, output);
}

// The filter is quoted as one argument while the attributes are not, so that "cn memberOf" reaches
// ldapsearch as two names. Error messages come back in the same text as entries.
std::string LdapSearch(const std::string& filter, const std::string& attributes)
{
    const LdapServer& server = Slapd();
    std::string out;
    RunShell("ldapsearch -x -LLL -o ldif-wrap=no -H " + server.uri + " -b " + ShellQuoted(server.base) + " " +
                 ShellQuoted(filter) + " " + attributes + " 2>&1",
             out);
    return out;
}

}  // namespace testsupport
