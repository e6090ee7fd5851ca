// The help texts of the language: one row per spelling of a statement or
// built-in (signature, one-sentence summary, full text with CR LF lines),
// read by the code editor's call tips and the designer's picker. The table
// ends with a row whose signature and summary are empty and whose full
// text is null; readers stop there and never touch that full text. The
// compiler and interpreter never read it.
#pragma once

#include <string>

struct HelpRow {
    const char* signature;
    const char* summary;
    const char* fullText;
};

// The rows, the end row last.
const HelpRow* HelpRows();
// Rows before the end row.
int HelpRowCount();
// The row's name: its signature up to the first '(' or '[' (all of it when
// it has neither).
std::string HelpRowName(const HelpRow& row);
// The first row of that name (compared without regard to case), or null.
const HelpRow* FindHelpRow(const char* name);
