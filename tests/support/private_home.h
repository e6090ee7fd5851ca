// A home folder of the test run for outside programs that keep settings,
// profiles and caches there (LibreOffice and GLib's dconf, Chromium), so that
// a run leaves nothing in the user's home.
#pragma once

#include <string>

namespace testsupport {

// A new folder of TempDir() as home: HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_DATA_HOME and XDG_RUNTIME_DIR for a command, as "env NAME=value ...".
std::string PrivateHomeEnv();

// Points this process's HOME and XDG folders (and so those of the programs it
// starts) at a new private home for the rest of the run.
void UsePrivateHome();

// The start of a shell command running headless Chromium in a private home,
// with its profile there too: add the options and the address, e.g.
// HeadlessChromium() + " --dump-dom 'file:///x.html'".
std::string HeadlessChromium();

}  // namespace testsupport
