// The designer's application object started in the test process on the
// headless display against databases of the test cluster; the login
// dialog's answers are scripted.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "designer/app.h"

namespace designertest {

// A database of the cluster with db/ loaded; its connect string.
std::string Database(const std::string& name);
// Runs statements on a database (fails the test when one fails).
void Exec(const std::string& connect, const std::string& sql);
// The whole text of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Pumps the thread's messages until done answers true (10 s at most).
bool PumpUntil(const std::function<bool()>& done);
// Handles the thread's waiting messages; whether a WM_QUIT was among them
// (taken out).
bool QuitPosted(int* code = nullptr);

// The application with the login dialog replaced: each call takes the
// next scripted connection string, and a call beyond them cancels.
class TestApp : public CBlankovarApp {
public:
    bool RunLoginDialog() override
    {
        ++logins;
        if (logins > static_cast<int>(answers.size()))
            return false;
        m_connectString = answers[static_cast<size_t>(logins - 1)].c_str();
        return true;
    }
    bool CanAskForLogin() const override { return true; }
    std::vector<std::string> answers;
    int logins = 0;
};

// A private socket folder and registry for each test, the framework
// started.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the application with the arguments; InitInstance's answer.
    bool Start(TestApp& app, const std::vector<std::string>& arguments);

    std::string dir;
};

}  // namespace designertest
