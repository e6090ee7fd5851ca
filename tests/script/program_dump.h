// Text form of a compiled program for the script tests: tokens in
// execution order as TEXT/class, with ",argc" for operators, calls and
// array elements, and {sub0|sub1|sub2|sub3} for statements ("-" = none).
#pragma once

#include <string>

#include "script/tokens.h"

inline std::string DumpProgram(const CEvalProgram* program)
{
    if (!program)
        return "-";
    std::string out;
    int guard = program->GetCount() + 1;
    for (int i = program->m_first; i >= 0 && guard-- > 0;) {
        const CEvalToken* token = program->GetToken(i);
        if (!token)
            return out + " <bad index>";
        if (!out.empty())
            out += ' ';
        out += token->m_class == kTokSemicolon ? ";" : token->m_text;
        out += '/';
        out += std::to_string(token->m_class);
        switch (token->m_class) {
        case kTokOperator:
        case kTokBuiltin:
        case kTokUserCall:
        case kTokArrayElement:
        case kTokArrayTarget:
            out += ',';
            out += std::to_string(token->m_argCount);
            break;
        case kTokKeyword:
            if (token->m_argCount) {
                out += ',';
                out += std::to_string(token->m_argCount);
            }
            out += '{';
            for (int s = 0; s < 4; ++s)
                out.append(s ? "|" : "").append(DumpProgram(token->m_sub[s]));
            out += '}';
            break;
        default: break;
        }
        i = token->m_next;
    }
    return out;
}
