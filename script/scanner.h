// Blank, line-break and comment skipping of the expression language's
// scanner. The scanner itself is CEvalCompiler::ScanToken (compiler.h).
#pragma once

#include <cstdint>

// Each routine consumes from text, adds every consumed character to extra
// and counts line breaks into *line (CR LF is one line, a lone CR or LF
// one line); line may be null.

// Consumes a run of CR and LF; true when anything was consumed.
bool SkipLineBreaks(const char*& text, int32_t& extra, int32_t* line);
// Consumes blanks (bytes 9-13, space and 0xA0).
void SkipBlanks(const char*& text, int32_t& extra, int32_t* line);
// Consumes blanks and comments: "//" or "--" to the end of the line (its
// line break included) and "/*" to "*/" (to the end of the text when
// unterminated). Returns the text at the first other character.
const char* SkipBlanksAndComments(const char*& text, int32_t& extra, int32_t* line);

// True when c starts a comment at text ("//", "--" or "/*").
inline bool IsCommentStart(const char* text)
{
    return (text[0] == '/' && (text[1] == '/' || text[1] == '*')) || (text[0] == '-' && text[1] == '-');
}
