// Screenshots the X tests keep for a person to look at: with TAVRO_SHOTS
// naming a folder, the pictures of windows and of the screen the tests
// take land there as NAME.png; without it none are taken.
#pragma once

#include "platform/kernel/windef.h"

#include <string>

namespace x11test {

// The folder TAVRO_SHOTS names; empty when no screenshots are wanted.
std::string ShotsFolder();
// The file the screenshot `name` goes to (FOLDER/name.png); empty when no
// screenshots are wanted.
std::string ShotPath(const std::string& name);
// Writes what the X server `display` (":N") shows, all of its screen or
// the rectangle `crop` of it, into the PNG file `path`; true when it did.
bool WriteScreenPng(const std::string& display, const std::string& path, const RECT* crop = nullptr);
// The screen of the X server `display` as the screenshot `name` (all of
// it, or the rectangle `crop`), when screenshots are wanted.
void ScreenShot(const std::string& display, const std::string& name, const RECT* crop = nullptr);

}  // namespace x11test
