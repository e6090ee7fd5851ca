// The cryptography package's seam to the windows: CRYPTOGRAPHY with a blank
// certificate id lets the user choose the signing certificate. A window
// layer installs the chooser; without one the call reports that a
// certificate id is needed.
#pragma once

#include <cstdint>

class CCertStore;

// The index of the certificate of the store the user chose, or -1 when the
// user cancelled.
using CertificateChooser = int32_t (*)(const CCertStore& store, const char* title, const char* text);
void SetCertificateChooser(CertificateChooser chooser);
