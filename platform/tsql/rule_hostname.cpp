/*
 * Turns HOST_NAME() into the lower-case call host_name() as one word, and changes a '+' directly
 * before or after it into '||', PostgreSQL's operator for joining text. Calls with arguments or a
 * schema prefix are left alone.
 */
#include "platform/tsql/rules.h"

namespace tsql {

void RenderHostName(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("HOST_NAME"))
            continue;
        const size_t open = NextSolid(tokens, i + 1);
        if (open >= tokens.size() || !tokens[open].IsPunct('('))
            continue;
        const size_t close = NextSolid(tokens, open + 1);
        if (close >= tokens.size() || !tokens[close].IsPunct(')'))
            continue;
        const size_t prev = PrevSolid(tokens, i);
        if (prev != std::string::npos && tokens[prev].IsPunct('.'))
            continue;  // schema.name(...)
        // The workstation name is text: a '+' beside it joins texts.
        if (prev != std::string::npos && tokens[prev].IsPunct('+'))
            tokens[prev].text = "||";
        // Looked up before the erase below, since close would no longer be the closing
        // parenthesis's index after it.
        const size_t next = NextSolid(tokens, close + 1);
        if (next < tokens.size() && tokens[next].IsPunct('+'))
            tokens[next].text = "||";
        tokens[i].text = "host_name()";
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     tokens.begin() + static_cast<std::ptrdiff_t>(close + 1));
    }
}

}  // namespace tsql
