// A private Xvfb server for tests and benchmarks: it picks its own display
// number (-displayfd), so that runs on one machine never collide, and goes
// with the program that started it.
#pragma once

#include <string>

namespace testsupport {

// Whether a program is on the PATH.
bool OnPath(const std::string& program);

class XvfbServer {
public:
    ~XvfbServer() { Stop(); }
    // Starts Xvfb with one screen of `size` ("800x600x24"); false when it
    // is not installed or does not start.
    bool Start(const char* size = "800x600x24");
    void Stop();
    // ":N" once started.
    const std::string& name() const { return name_; }

private:
    int pid_ = -1;
    std::string name_;
};

}  // namespace testsupport
