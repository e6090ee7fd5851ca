// Character classes of typed text and the display form of the single-line
// text box: control bytes shown as '#' and two hexadecimal digits.
#pragma once

#include <string>

// Latin letters and the bytes 192..255 (А to я); Ё and ё are not letters here.
bool IsLetterChar(unsigned char c);
// A letter as above or a digit.
bool IsWordChar(unsigned char c);

// Each byte 1..31 becomes '#' and two upper-case hexadecimal digits.
std::string EscapeControlChars(const std::string& text);
// Display characters that the first n bytes of the text take.
int DisplayIndexOf(const std::string& text, int n);
// The byte index of a display position (a position inside an escape counts
// only the bytes before it).
int TextIndexOfDisplay(const std::string& text, int display);
// Each '#' in [from, to) followed by two hexadecimal digits (either case)
// becomes the byte of that value.
std::string UnescapeHexRange(const std::string& text, int from, int to);

// Word moves of the text box: the start of the word before `caret` and the
// end of the word after it (names' characters: letters, Ё, digits, '#',
// '.', '@', '_').
int FindWordStart(const std::string& text, int caret);
int FindWordEnd(const std::string& text, int caret);
