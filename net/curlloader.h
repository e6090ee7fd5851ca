// libcurl is opened on the first call of one of its functions (see
// curlloader.cpp); these say how that went.
#pragma once

// True once libcurl is open with every entry point the clients call (opens
// it when that has not been tried yet).
bool CurlLibraryLoaded();
// Why libcurl could not be opened; empty when it was.
const char* CurlLibraryFailure();
