// The statement compiler's main loop: expressions by operator precedence,
// calls after their arguments, statements handed to their own compilers.
#include "script/compiler.h"

#include <cstring>
#include <memory>

#include "core/text/charclass.h"
#include "platform/kernel/trynew.h"
#include "script/langtables.h"
#include "script/scanner.h"

namespace {
bool IsAssignmentLike(int32_t id)
{
    return (id >= kOpAssign && id <= kOpDivideAssign) || id == kOpIncrement || id == kOpDecrement ||
           (id >= kOpBitAndAssign && id <= kOpBitXorAssign);
}

// Counts the line breaks among n characters of text.
void CountLines(const char* text, int32_t n, int32_t* line)
{
    for (int32_t i = 0; i < n; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n')))
            ++*line;
    }
}
}  // namespace

CEvalCompiler::CEvalCompiler()
{
    ReserveOperatorStack(30);
}

CEvalCompiler::~CEvalCompiler()
{
    delete[] m_entries;
}

int CEvalCompiler::FindOperator(const char* text)
{
    return ::FindOperator(text);
}

int CEvalCompiler::FindKeyword(const char* text)
{
    return ::FindKeyword(text);
}

const char* CEvalCompiler::ErrorKey(int32_t code)
{
    switch (code) {
    case 1: return "F001";
    case 2: return "F002";
    case 3: return "F003";
    case 4:
    case 5: return "F004";
    case 6: return "F005";
    case 7: return "F006";
    case 8: return "F007";
    default: return "";
    }
}

bool CEvalCompiler::ReserveOperatorStack(int32_t count)
{
    if (count <= m_capacity)
        return true;
    Entry* grown = TryNewArray<Entry>(count);
    if (!grown)
        return false;
    if (m_depth >= 0)
        std::memcpy(grown, m_entries, sizeof(Entry) * (m_depth + 1));
    delete[] m_entries;
    m_entries = grown;
    m_capacity = count;
    return true;
}

bool CEvalCompiler::PushOperator(int32_t tokenIndex, int32_t precedence)
{
    if (m_depth + 2 > m_capacity && !ReserveOperatorStack(m_depth + 2 + 30))
        return false;
    m_entries[++m_depth] = Entry{tokenIndex, precedence};
    return true;
}

int32_t CEvalCompiler::PopOperator()
{
    if (m_depth < 0)
        return -1;
    return m_entries[m_depth--].tokenIndex;
}

int32_t CEvalCompiler::TopPrecedence() const
{
    return m_depth < 0 ? -1 : m_entries[m_depth].precedence;
}

CEvalCompiler::Lease::Lease(CEvalCompiler& compiler, size_t size) : m_compiler(compiler)
{
    const size_t level = compiler.m_bufferDepth++;
    // Deep nesting in a long text: refuse rather than take unbounded memory.
    if (level > kMaxNesting || compiler.m_leasedBytes + size > kMaxLeasedBytes)
        return;
    compiler.m_leasedBytes += size;
    m_size = size;
    if (level == compiler.m_buffers.size()) {
        compiler.m_buffers.emplace_back();
        compiler.m_bufferSizes.push_back(0);
    }
    if (compiler.m_bufferSizes[level] < size) {
        compiler.m_buffers[level].reset(TryNewArray<char>(size));
        compiler.m_bufferSizes[level] = compiler.m_buffers[level] ? size : 0;
    }
    m_data = compiler.m_buffers[level].get();
}

CEvalCompiler::Lease::~Lease()
{
    --m_compiler.m_bufferDepth;
    m_compiler.m_leasedBytes -= m_size;
}

void CEvalCompiler::TrimBuffers()
{
    // Large buffers of a long text are not kept.
    constexpr size_t kKeep = 64 * 1024;
    for (size_t i = m_bufferDepth; i < m_buffers.size(); ++i) {
        if (m_bufferSizes[i] > kKeep) {
            m_buffers[i].reset();
            m_bufferSizes[i] = 0;
        }
    }
}

bool CEvalCompiler::Fail(int32_t code, int32_t position, int32_t length)
{
    if (m_errorCode == 0) {
        m_errorCode = code;
        m_errorPosition = position;
        m_errorLength = length;
    }
    return false;
}

void CEvalCompiler::Link(CEvalProgram* program, Chain& chain, int32_t index)
{
    if (CEvalToken* tail = program->GetToken(chain.tail))
        tail->m_next = index;
    else
        chain.head = index;
    chain.tail = index;
}

void CEvalCompiler::LinkChain(CEvalProgram* program, Chain& chain, const Chain& part)
{
    if (part.head < 0)
        return;
    if (CEvalToken* tail = program->GetToken(chain.tail))
        tail->m_next = part.head;
    else
        chain.head = part.head;
    chain.tail = part.tail;
}

void CEvalCompiler::PopAll(CEvalProgram* program, Chain& chain, int32_t entryDepth)
{
    while (m_depth > entryDepth)
        Link(program, chain, PopOperator());
}

bool CEvalCompiler::Compile(const char* text, CEvalProgram* program, int32_t& errorCode, int32_t& errorPosition,
                            int32_t& errorLength, int32_t& endOffset)
{
    endOffset = -1;
    errorCode = errorPosition = errorLength = 0;
    if (!program) {
        errorCode = kCompileNoMemory;
        return false;
    }
    int32_t line = 1;
    int32_t head =
        CompileStatements(text ? text : "", program, errorCode, errorPosition, errorLength, endOffset, 0, false, &line);
    program->m_first = head;
    program->m_current = head;
    program->m_stop = 0;
    return errorCode == 0;
}

int32_t CEvalCompiler::CompileStatements(const char* text, CEvalProgram* program, int32_t& errorCode,
                                         int32_t& errorPosition, int32_t& errorLength, int32_t& endOffset, int32_t base,
                                         bool nested, int32_t* line)
{
    m_errorCode = m_errorPosition = m_errorLength = 0;
    int32_t lineCounter = 1;
    if (!line)
        line = &lineCounter;
    Chain chain;
    int32_t consumed = 0;
    bool ok = program && text &&
              CompileText(text, static_cast<int32_t>(std::strlen(text)), program, base, nested, line, chain, consumed);
    if (!ok && m_errorCode == 0)
        Fail(program ? kCompileSyntax : kCompileNoMemory, base, 0);
    TrimBuffers();
    errorCode = m_errorCode;
    errorPosition = m_errorPosition;
    errorLength = m_errorLength;
    endOffset = ok ? consumed : -1;
    return ok ? chain.head : -1;
}

bool CEvalCompiler::CompilePart(const char* text, int32_t len, int32_t base, int32_t* line, CEvalProgram*& part,
                                int32_t& consumed)
{
    part = TryNew<CEvalProgram>();
    if (!part)
        return Fail(kCompileNoMemory, base, 1);
    Chain chain;
    if (!CompileText(text, len, part, base, true, line, chain, consumed) || chain.head < 0) {
        delete part;
        part = nullptr;
        return m_errorCode == 0;
    }
    part->m_first = part->m_current = chain.head;
    return true;
}

bool CEvalCompiler::CompileText(const char* text, int32_t len, CEvalProgram* program, int32_t base, bool nested,
                                int32_t* line, Chain& chain, int32_t& consumed)
{
    chain = Chain{};
    consumed = 0;
    // Three parts: a bracketed group, one argument, the scanner's output.
    const Lease buffer(*this, 3 * (static_cast<size_t>(len) + 1));
    if (!buffer.Get())
        return Fail(kCompileNoMemory, base, len > 0 ? 1 : 0);
    char* group = buffer.Get();
    char* argument = group + len + 1;
    char* scan = argument + len + 1;

    const int32_t entryDepth = m_depth;
    int32_t pos = 0;
    int32_t depth = 0;
    int32_t prevClass = 0;
    bool ok = true;
    bool stop = false;

    auto add = [&](const char* tokenText, int32_t tokenClass, int32_t argCount, int32_t precedence, int32_t id,
                   int32_t offset, int32_t length, int32_t tokenLine) {
        int32_t index = program->AddToken(tokenText, tokenClass, argCount, precedence, id, offset, length, tokenLine);
        if (index < 0)
            Fail(kCompileNoMemory, offset, length);
        return index;
    };

    // Compiles the SQL text at pos into the keyword token at index; the SQL block
    // ends the expression.
    auto sqlTail = [&](int32_t index, const Keyword& keyword) {
        int32_t sqlUsed = CompileSqlBlock(text + pos, len - pos, program->GetToken(index), base + pos, line, keyword);
        if (sqlUsed < 0) {
            ok = Fail(kCompileKeyword, keyword.position, keyword.length);
            return;
        }
        pos += sqlUsed;
        PopAll(program, chain, entryDepth);
        stop = nested && depth == 0;
    };

    while (ok && !stop && pos < len) {
        int32_t skipped = 0;
        const char* at = text + pos;
        SkipBlanksAndComments(at, skipped, line);
        pos += skipped;
        if (pos >= len)
            break;
        const int32_t start = pos;
        const int32_t tokenLine = *line;
        int32_t extra = 0, precedence = 0, id = 0, tableIndex = 0, length = 0;
        const int32_t cls = ScanToken(scan, text + pos, extra, precedence, id, tableIndex, length, line);

        switch (cls) {
        case kTokName:
        case kTokBinary:
        case kTokHex:
        case kTokNumber:
        case kTokString:
        case kTokDate:
        case kTokLogical:
        case kTokNull: {
            // ".NAME" reads a member of the value before it.
            const bool member = cls == kTokName && scan[0] == '.';
            int32_t index = add(scan, member ? kTokMember : cls, 0, 0, member ? kMemberProperty : 0, base + start,
                                length, tokenLine);
            if (index < 0) {
                ok = false;
                break;
            }
            Link(program, chain, index);
            pos += length + extra;
            break;
        }

        case kTokOperator: {
            if (id == 0) {
                // An unknown run: split off a final "-" or "!" and look the
                // rest up ("=-" is "=" and a unary minus).
                const char last = scan[length - 1];
                int index = -1;
                if (length > 1 && (last == '-' || last == '!')) {
                    scan[length - 1] = 0;
                    index = FindOperator(scan);
                }
                if (index < 0) {
                    ok = Fail(kCompileUnknownOperator, base + start, length);
                    break;
                }
                --length;
                id = kEvalOperators[index].id;
                precedence = kEvalOperators[index].precedence;
            }
            int32_t index;
            if ((id == kOpSubtract && (prevClass == 0 || prevClass == kTokOperator)) || id == kOpNot) {
                index = add(scan, kTokOperator, 1, 4, id, base + start, length, tokenLine);
                ok = index >= 0 && (PushOperator(index, 4) || Fail(kCompileNoMemory, base + start, length));
            } else {
                if (IsAssignmentLike(id)) {
                    if (CEvalToken* tail = program->GetToken(chain.tail)) {
                        if (tail->m_class == kTokName)
                            tail->m_class = kTokString;
                        else if (tail->m_class == kTokArrayElement)
                            tail->m_class = kTokArrayTarget;
                        else if (tail->m_class == kTokMember)
                            tail->m_class = kTokMemberTarget;
                    }
                }
                while (m_depth > entryDepth && TopPrecedence() >= precedence)
                    Link(program, chain, PopOperator());
                index = add(scan, kTokOperator, 2, precedence, id, base + start, length, tokenLine);
                ok = index >= 0 && (PushOperator(index, precedence) || Fail(kCompileNoMemory, base + start, length));
            }
            pos += length + extra;
            break;
        }

        case kTokBuiltin:
        case kTokUserCall:
        case kTokArrayElement:
        case kTokSqlBlockArgs: {
            const int32_t bracket = pos + length + extra;
            const int32_t used = cls == kTokArrayElement ? ExtractBracketed(group, text + bracket)
                                                         : ExtractParenthesized(group, text + bracket);
            if (used == 0) {
                ok = Fail(kCompileBracket, base + bracket, 1);
                break;
            }
            int32_t count = 0;
            int32_t g = 0;
            for (;;) {
                int32_t argStart = 0;
                const int32_t argUsed = NextArgument(argument, group + g, &argStart);
                CountLines(group + g, argStart, line);
                if (argument[0] == 0)
                    break;
                Chain part;
                int32_t partUsed = 0;
                const int32_t argBase = base + bracket + 1 + g + argStart;
                const int32_t argLen = static_cast<int32_t>(std::strlen(argument));
                if (!CompileText(argument, argLen, program, argBase, true, line, part, partUsed)) {
                    ok = false;
                    break;
                }
                if (part.head < 0) {
                    ok = Fail(kCompileSyntax, argBase, argLen);
                    break;
                }
                LinkChain(program, chain, part);
                ++count;
                g += argUsed;
                if (group[g] != ',')
                    break;
                ++g;
            }
            if (!ok)
                break;
            const bool sql = cls == kTokSqlBlockArgs;
            // ".NAME(...)" and ".NAME[...]" call or index a member of the
            // value before them.
            const bool member = !sql && scan[0] == '.';
            if (member)
                id = cls == kTokArrayElement ? kMemberIndexed : kMemberCall;
            int32_t index = add(scan,
                                sql      ? kTokKeyword
                                : member ? kTokMember
                                         : cls,
                                count, 0, id, base + start, length, tokenLine);
            if (index < 0) {
                ok = false;
                break;
            }
            Link(program, chain, index);
            pos = bracket + used;
            if (sql)
                sqlTail(index, Keyword{base + start, length, tokenLine});
            break;
        }

        case kTokSqlBlock: {
            int32_t index = add(scan, kTokKeyword, 0, 0, id, base + start, length, tokenLine);
            if (index < 0) {
                ok = false;
                break;
            }
            Link(program, chain, index);
            pos += length + extra;
            sqlTail(index, Keyword{base + start, length, tokenLine});
            break;
        }

        case kTokOpenParen: {
            const int32_t used = ExtractParenthesized(group, text + pos);
            if (used == 0) {
                ok = Fail(kCompileBracket, base + pos, 1);
                break;
            }
            Chain part;
            int32_t partUsed = 0;
            if (!CompileText(group, static_cast<int32_t>(std::strlen(group)), program, base + pos + 1, true, line, part,
                             partUsed)) {
                ok = false;
                break;
            }
            if (part.head < 0) {
                // "()" holds no expression.
                ok = Fail(kCompileSyntax, base + pos, used);
                break;
            }
            LinkChain(program, chain, part);
            pos += used;
            break;
        }

        case kTokEnd:
            pos += extra;
            stop = true;
            break;

        case kTokSemicolon: {
            pos += extra + 1;
            PopAll(program, chain, entryDepth);
            int32_t index = add("", kTokSemicolon, 0, 0, 0, base, 1, tokenLine);
            if (index < 0) {
                ok = false;
                break;
            }
            Link(program, chain, index);
            stop = nested && depth == 0;
            break;
        }

        case kTokKeyword: {
            pos += length + extra;
            const Keyword keyword{base + start, length, tokenLine};
            const char* rest = text + pos;
            const int32_t restLen = len - pos;
            int32_t used = 0;
            switch (id) {
            case kKwBlockBegin: ++depth; break;
            case kKwBlockEnd:
                if (--depth < 0)
                    ok = Fail(kCompileBlockEnd, base + start, length);
                else if (depth == 0)
                    stop = true;
                break;
            case kKwIf: used = CompileIf(rest, restLen, program, chain, base + pos, line, keyword); break;
            case kKwIif: used = CompileIif(rest, restLen, program, chain, base + pos, line, keyword); break;
            case kKwWhile: used = CompileWhile(rest, restLen, program, chain, base + pos, line, keyword); break;
            case kKwFor: used = CompileFor(rest, restLen, program, chain, base + pos, line, keyword); break;
            case kKwTry: used = CompileTry(rest, restLen, program, chain, base + pos, line, keyword); break;
            case kKwThrow:
            case kKwReturn:
            case kKwBreak:
            case kKwContinue:
            case kKwBreakpoint:
                used = CompileSimple(rest, restLen, program, chain, base + pos, line, keyword, id);
                break;
            case kKwPublic: used = CompilePublic(rest, restLen, program, chain, base + pos, line, keyword); break;
            case kKwFunction: used = CompileFunction(rest, restLen, program, chain, base + pos, line, keyword); break;
            default:
                // CONCEPT, CONSTANT and OBJECT are reserved words without a
                // statement of their own.
                ok = Fail(kCompileKeyword, base + start, length);
                break;
            }
            if (!ok || id == kKwBlockBegin || id == kKwBlockEnd)
                break;
            if (used < 0) {
                ok = Fail(kCompileKeyword, base + start, length);
                break;
            }
            pos += used;
            if (id != kKwIif) {
                PopAll(program, chain, entryDepth);
                stop = nested && depth == 0;
            }
            break;
        }

        default:
            // The scanner's error (or a class it never returns).
            ok = Fail(kCompileSyntax, base + start, length > 0 ? length : 1);
            break;
        }
        prevClass = cls;
    }

    if (ok && depth > 0)
        ok = Fail(kCompileTextEnd, base + len, 0);
    if (!ok) {
        while (m_depth > entryDepth)
            PopOperator();
        chain = Chain{};
        return false;
    }
    PopAll(program, chain, entryDepth);
    consumed = pos;
    return true;
}
