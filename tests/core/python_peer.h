// Runs a Python script as a peer of a test: the script, its input and its
// output live as files in a temporary folder that is removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_server.h"

namespace python_peer {

// Debian's interpreter, which has the Debian Python packages the peers
// come from; any python3 on the path otherwise.
inline std::string Interpreter()
{
    return testsupport::PythonInterpreter();
}

// Runs script with the path of a file holding input as its argument. True
// when it exits with 0; output receives what it wrote to stdout (bytes).
inline bool Run(const std::string& script, const std::string& input, std::string& output)
{
    char pattern[] = "/tmp/pypeer.XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    std::filesystem::path dir = pattern;
    std::ofstream(dir / "peer.py", std::ios::binary) << script;
    std::ofstream(dir / "input.bin", std::ios::binary) << input;
    std::string command = Interpreter() + " " + (dir / "peer.py").string() + " " + (dir / "input.bin").string() +
                          " > " + (dir / "output.bin").string() + " 2> " + (dir / "errors.txt").string();
    int rc = std::system(command.c_str());
    std::ifstream in(dir / "output.bin", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    output = ss.str();
    if (rc != 0) {
        std::ifstream err(dir / "errors.txt");
        std::stringstream es;
        es << err.rdbuf();
        output += es.str();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc == 0;
}

}  // namespace python_peer
