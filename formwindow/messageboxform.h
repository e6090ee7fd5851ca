// The forms engine's own message box: a form with the message (and its
// detail on a new line), a separator and up to four push buttons whose
// click scripts store the button's code in the form property
// "MessageBoxResult" and close the form. Codes are the standard message
// box results (1 OK ... 7 No); a code of 0 or less leaves its button out.
#pragma once

#include <cstdint>
#include <string>

class CGWnd;

struct MessageBoxButtons {
    int32_t codes[4] = {0, 0, 0, 0};
    const char* texts[4] = {nullptr, nullptr, nullptr, nullptr};  // null: the code's default text
};

// The default text of a code ("@Sys_ButtonOk" ... "@Sys_ButtonNo", a text
// resource of the form resources); empty above 7.
const char* MessageBoxDefaultText(int32_t code);
// The image number of a code in the image set "SystemAcceptButtons"; -1
// above 7.
int32_t MessageBoxImageNumber(int32_t code);
// The form description of the box. A null caption is the main window's
// title (empty without one).
std::string BuildMessageBoxForm(const char* caption, const char* message, const char* detail,
                                const MessageBoxButtons& buttons);
// Runs the box modally over the owner (null: none; the form then takes the
// environment's metadata and evaluator) and returns the code of the button
// pressed, 0 when the box was closed without one.
int32_t ShowMessageBoxForm(CGWnd* owner, const char* caption, const char* message, const char* detail,
                           const MessageBoxButtons& buttons);
