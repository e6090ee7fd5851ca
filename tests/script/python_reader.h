// Python as the independent reader and writer of the files the built-ins
// make and read: a few lines run in a folder, their output in code page
// 1251 so that it compares with the tests' own texts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/test_server.h"

inline std::string RunPython(const std::string& folder, const std::string& code)
{
    const std::string script = folder + "/reader.py";
    testsupport::WriteFileBytes(script, "# -*- coding: cp1251 -*-\nimport os, struct, sys\n"
                                        "sys.stdout.reconfigure(encoding='cp1251')\nos.chdir(sys.argv[1])\n" +
                                            code);
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(testsupport::PythonInterpreter() + " " + script + " " + folder + " 2>&1", &out),
              0)
        << out;
    return out;
}
