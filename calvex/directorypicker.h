// The picker of users and groups of the directory: a modal dialog with a
// name box, a search button and a list of many selection over the
// directory's users and groups.
#pragma once

#include <string>

// The GUIDs of the picked objects separated by ","; empty when the user
// cancels, when the directory cannot be searched or when the host shows
// no display (nobody could answer the dialog).
std::string PickDirectoryObjects();
