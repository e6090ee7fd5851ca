// The certificate selection window of CRYPTOGRAPHY with a blank certificate
// id: a modal dialog listing the store's certificates (to whom, by whom,
// valid until, alias), one chosen by OK, Enter or a double click.
#pragma once

#include <cstdint>

class CCertStore;

// The child ids of the window: the list and the text above it.
constexpr int kCertificateListId = 101;
constexpr int kCertificateTextId = 102;

// The index of the chosen certificate in the store; -1 when the user
// cancelled, the store is empty or no display can show the window.
int32_t ChooseCertificateWindow(const CCertStore& store, const char* title, const char* text);
