/*
 * Builds a shell command for ImageMagick's import to capture the root window, and lets one
 * environment variable decide both whether named shots are taken and where they go.
 */
#include "x11/x11_shots.h"

#include "support/shell_command.h"

#include <cstdlib>

namespace x11test {

std::string ShotsFolder()
{
    const char* folder = std::getenv("TAVRO_SHOTS");
    return folder ? folder : "";
}

std::string ShotPath(const std::string& name)
{
    const std::string folder = ShotsFolder();
    return folder.empty() ? folder : folder + "/" + name + ".png";
}

bool WriteScreenPng(const std::string& display, const std::string& path, const RECT* crop)
{
    std::string command = "import -display " + testsupport::ShellQuoted(display) + " -window root";
    // The geometry is WIDTHxHEIGHT+LEFT+TOP: left 10, top 20, right 110, bottom 70 gives
    // 100x50+10+20.
    if (crop)
        command += " -crop " + std::to_string(crop->right - crop->left) + "x" +
                   std::to_string(crop->bottom - crop->top) + "+" + std::to_string(crop->left) + "+" +
                   std::to_string(crop->top);
    return std::system((command + " " + testsupport::ShellQuoted(path)).c_str()) == 0;
}

void ScreenShot(const std::string& display, const std::string& name, const RECT* crop)
{
    // The result is dropped, so a failed capture does not fail the calling test.
    if (const std::string path = ShotPath(name); !path.empty())
        WriteScreenPng(display, path, crop);
}

}  // namespace x11test
