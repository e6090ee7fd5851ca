// A private CUPS scheduler for the print tests: cupsd on a socket in a
// temporary folder with its own configuration, a queue "pdfq" that takes
// PDF documents as they are (a raw queue whose small backend moves each
// job into the output folder) and is the default, and a disabled queue
// "offline". The process's CUPS client is pointed at it while it runs.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class CupsServer {
public:
    CupsServer() = default;
    ~CupsServer() { Stop(); }
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // False (with Error() telling why) when cupsd is missing or does not
    // come up.
    bool Start();
    void Stop();
    const std::string& Error() const { return m_error; }
    const std::string& Socket() const { return m_socket; }
    // Where "pdfq" leaves its jobs, one file each.
    const std::string& OutFolder() const { return m_out; }

    // lpadmin and friends against this scheduler; true on success.
    bool Admin(const std::vector<std::string>& argv) const;
    // Adds a queue described by the cups-pdf driver's PPD (its papers run
    // from A0 to envelopes, with a range of custom sizes) that delivers
    // into the output folder as "pdfq" does; false (with Error() telling
    // why) when the PPD is not installed or lpadmin fails.
    bool AddCupsPdfQueue(const std::string& name);
    // The job files in the output folder, oldest first.
    std::vector<std::string> JobFiles() const;
    // Waits until at least n job files exist (at most timeoutMs).
    bool WaitForJobs(size_t n, int timeoutMs) const;

private:
    int m_pid = -1;
    std::string m_dir, m_socket, m_out, m_error;
};

}  // namespace testsupport
