/*
 * Builds, copies and frees compiled scripts as a tree of ownership: a program deletes its tokens
 * and a token deletes its sub-programs, so the destructors and the Clone methods of both classes
 * recurse through each other. Running out of memory comes back as null, false or -1, and a
 * half-made copy is taken down by the same destructors. Replacing a token's text also drops what
 * was derived from it.
 */
#include "script/tokens.h"

#include <cstring>

#include "core/value/evalvalue.h"
#include "platform/kernel/trynew.h"
#include "script/evaltree.h"

std::atomic<uint32_t> g_tokenTextVersion{0};

namespace {
// Treats null as an empty text, so a null result means only that memory ran out. The caller owns
// the array and frees it with delete[].
char* CopyText(const char* text)
{
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    char* copy = TryNewArray<char>(n + 1);
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}
}  // namespace

// A constructor cannot return failure, so a failed text copy leaves m_text null; AddToken and
// Clone check for that before they hand the token on.
CEvalToken::CEvalToken(const char* text, int32_t tokenClass, int32_t argCount, int32_t precedence, int32_t id,
                       int32_t sourceOffset, int32_t length, int32_t line)
    : m_text(CopyText(text)),
      m_class(tokenClass),
      m_id(id),
      m_precedence(precedence),
      m_argCount(argCount),
      m_sourceOffset(sourceOffset),
      m_length(length),
      m_line(line)
{}

CEvalToken::~CEvalToken()
{
    delete[] m_text;
    delete[] m_targetText;
    delete m_cachedTemp;
    for (CEvalProgram* sub : m_sub)
        delete sub;
}

CEvalToken* CEvalToken::Clone(const CEvalToken* token)
{
    if (!token)
        return nullptr;
    CEvalToken* copy = TryNew<CEvalToken>(token->m_text, token->m_class, token->m_argCount, token->m_precedence,
                                          token->m_id, token->m_sourceOffset, token->m_length, token->m_line);
    if (!copy)
        return nullptr;
    // The link is an index, and CEvalProgram::Clone appends the tokens in their old order, so it
    // stays right in the copied program.
    copy->m_next = token->m_next;
    bool ok = copy->m_text != nullptr;
    for (int i = 0; ok && i < 4; ++i) {
        if (token->m_sub[i]) {
            copy->m_sub[i] = CEvalProgram::Clone(token->m_sub[i]);
            ok = copy->m_sub[i] != nullptr;
        }
    }
    // The destructor frees the sub-programs copied so far; the remaining slots are still null.
    if (!ok) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void CEvalToken::ClearCache()
{
    delete m_cachedTemp;
    m_cachedTemp = nullptr;
    m_cachedValue = nullptr;
    m_cachedInstance = nullptr;
}

bool CEvalToken::SetText(const char* text)
{
    // Copied before the old text is freed, so a failure changes nothing and text may point into
    // m_text itself.
    char* copy = CopyText(text);
    if (!copy)
        return false;
    delete[] m_text;
    m_text = copy;
    delete[] m_targetText;
    m_targetText = nullptr;
    m_literalReady = false;
    // Relaxed order keeps the count exact but does not publish the new text to other threads.
    g_tokenTextVersion.fetch_add(1, std::memory_order_relaxed);
    return true;
}

CEvalProgram::~CEvalProgram()
{
    delete m_tree;
    for (int32_t i = 0; i < m_count; ++i)
        delete m_tokens[i];
    delete[] m_tokens;
}

// Takes ownership only when it returns true; on false the callers still delete the token.
bool CEvalProgram::Append(CEvalToken* token)
{
    if (m_count == m_capacity) {
        // Steps of 30, growing with the program so that long scripts do not
        // copy the array once per 30 tokens.
        const int32_t step = m_capacity / 2 > kGrowStep ? m_capacity / 2 / kGrowStep * kGrowStep : kGrowStep;
        // From capacity 90 the step is 45 rounded down to 30, from 120 it is 60, and from 270 it
        // is 135 rounded down to 120, making 390.
        CEvalToken** grown = TryNewArray<CEvalToken*>(m_capacity + step);
        if (!grown)
            return false;
        if (m_count)
            std::memcpy(grown, m_tokens, sizeof(CEvalToken*) * m_count);
        delete[] m_tokens;
        m_tokens = grown;
        m_capacity += step;
    }
    m_tokens[m_count++] = token;
    return true;
}

int32_t CEvalProgram::AddToken(const char* text, int32_t tokenClass, int32_t argCount, int32_t precedence, int32_t id,
                               int32_t sourceOffset, int32_t length, int32_t line)
{
    CEvalToken* token = TryNew<CEvalToken>(text, tokenClass, argCount, precedence, id, sourceOffset, length, line);
    if (!token || !token->m_text || !Append(token)) {
        delete token;
        return -1;
    }
    return m_count - 1;
}

CEvalProgram* CEvalProgram::Clone(const CEvalProgram* program)
{
    if (!program)
        return nullptr;
    CEvalProgram* copy = TryNew<CEvalProgram>();
    if (!copy)
        return nullptr;
    copy->m_stop = program->m_stop;
    copy->m_current = program->m_current;
    copy->m_first = program->m_first;
    for (int32_t i = 0; i < program->m_count; ++i) {
        CEvalToken* token = CEvalToken::Clone(program->m_tokens[i]);
        if (!token || !copy->Append(token)) {
            delete token;
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

void CEvalProgram::ClearCachedValues(CEvalProgram* program)
{
    // Empty sub-program slots are passed in too, so null has to end the recursion here.
    if (!program)
        return;
    for (int32_t i = 0; i < program->m_count; ++i) {
        CEvalToken* token = program->m_tokens[i];
        if (token->m_sub[0] || token->m_sub[1] || token->m_sub[2] || token->m_sub[3]) {
            ClearCachedValues(token->m_sub[0]);
            ClearCachedValues(token->m_sub[2]);
            ClearCachedValues(token->m_sub[1]);
            ClearCachedValues(token->m_sub[3]);
        }
        if (token->m_cachedTemp)
            token->ClearCache();
        token->m_cachedValue = nullptr;
        token->m_cachedInstance = nullptr;
    }
}
