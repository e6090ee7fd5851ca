/*
 * Builds a private folder tree under TempDir() and hands its paths out either as an "env
 * NAME='value'" command prefix or as variables of the running process. Both forms come from the
 * same list of pairs, so they cover the same five variables. Nothing is cached: each call asks
 * TempDir() again and builds a tree of its own.
 */
#include "support/private_home.h"

#include "support/pg_cluster.h"

#include <sys/stat.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

// The variables and their folders in a new private home.
std::vector<std::pair<const char*, std::string>> NewHome(std::string* root = nullptr)
{
    const std::string dir = TempDir();
    std::vector<std::pair<const char*, std::string>> vars = {{"HOME", dir + "/home"},
                                                             {"XDG_CONFIG_HOME", dir + "/home/.config"},
                                                             {"XDG_CACHE_HOME", dir + "/home/.cache"},
                                                             {"XDG_DATA_HOME", dir + "/home/.local/share"},
                                                             {"XDG_RUNTIME_DIR", dir + "/run"}};
    // mkdir makes one level at a time, so home and .local must exist before .local/share. The loop
    // meets HOME a second time; that call fails with EEXIST and changes nothing.
    mkdir((dir + "/home").c_str(), 0700);
    mkdir((dir + "/home/.local").c_str(), 0700);
    for (const auto& var : vars)
        mkdir(var.second.c_str(), 0700);
    if (root)
        *root = dir;
    return vars;
}

std::string EnvText(const std::vector<std::pair<const char*, std::string>>& vars)
{
    std::string env = "env";
    for (const auto& [name, value] : vars)
        env += std::string(" ") + name + "='" + value + "'";
    return env;
}

}  // namespace

std::string PrivateHomeEnv()
{
    return EnvText(NewHome());
}

void UsePrivateHome()
{
    // setenv copies the text, so the temporary list may go after the loop.
    for (const auto& [name, value] : NewHome())
        setenv(name, value.c_str(), 1);
}

std::string HeadlessChromium()
{
    std::string dir;
    const std::string env = EnvText(NewHome(&dir));
    return env + " chromium --headless --no-sandbox --disable-gpu --user-data-dir='" + dir + "/profile'";
}

}  // namespace testsupport
