// The built-in functions' help table: one row per spelling (English and
// Russian names are rows of their own) with the signature, a one-line
// description and the full help text; a row with an empty signature ends
// it. The code editor builds its call tips and completion list from it.
#pragma once

struct EvalHelpEntry {
    const char* signature;  // "ABS(Число)"
    const char* description;
    const char* help;
};

// Only the rows written so far; the other built-ins have no help text yet.
extern const EvalHelpEntry kEvalHelpEntries[];
