// The recording ODBC driver of the tests (recording_odbc/driver.cpp): a
// connection through it keeps the text of every statement in order and
// answers each with the reply scripted for the statement's beginning (the
// first matching one), or with an empty success.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class RecordingOdbc {
public:
    // Loads the driver module (the one the driver manager loads too) and
    // forgets earlier statements and replies.
    RecordingOdbc();
    ~RecordingOdbc();
    RecordingOdbc(const RecordingOdbc&) = delete;
    RecordingOdbc& operator=(const RecordingOdbc&) = delete;

    // Connect string of a connection through the driver.
    static std::string Connect();

    // Statements beginning with prefix answer these columns ("name:T,..."
    // with T one of C text, D double, I integer) and rows (null for NULL).
    void Reply(const std::string& prefix, const std::string& columns,
               const std::vector<std::vector<const char*>>& rows);
    // Statements beginning with prefix fail with this message.
    void Fail(const std::string& prefix, const std::string& message);
    // The statements received so far, in order.
    std::vector<std::string> Statements() const;
    void Reset();

private:
    void* m_module = nullptr;
};

}  // namespace testsupport
