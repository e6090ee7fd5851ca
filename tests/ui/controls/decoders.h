// Independent barcode readers for the painters' tests: the canvas is
// written to a PNG file and read back by zbarimg, dmtxread or ZXingReader.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi_canvas.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

inline std::string RunCommand(const std::string& command)
{
    std::string out = testsupport::CommandOutput(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The PNG goes to a temporary folder, or to $TAVRO_TEST_PNG_DIR to be
// looked at.
inline std::string SaveCanvas(const Canvas& canvas, const std::string& name)
{
    static const std::string dir = getenv("TAVRO_TEST_PNG_DIR") ? getenv("TAVRO_TEST_PNG_DIR") : testsupport::TempDir();
    const std::string path = dir + "/" + name + ".png";
    WriteDCToPng(canvas.dc, path.c_str());
    return path;
}

// zbarimg's text of every symbol it finds, one a line.
inline std::string ZbarRead(const std::string& png, const std::string& options = "")
{
    return RunCommand("zbarimg -q --raw " + options + " '" + png + "' 2>/dev/null");
}

// dmtxread's text (Data Matrix).
inline std::string DmtxRead(const std::string& png)
{
    return RunCommand("dmtxread -n '" + png + "' 2>/dev/null");
}

// ZXingReader's text of the first symbol of the given format.
inline std::string ZxingRead(const std::string& png, const std::string& format)
{
    return RunCommand("ZXingReader -1 -format " + format + " '" + png + "' 2>/dev/null");
}
