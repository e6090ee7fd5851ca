// String built-ins that test characters and take words out of text.
#include "core/text/textutil.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtins_strings.h"
#include "script/evaluate.h"

namespace {

// The character a test built-in looks at: the 1-based position's byte, 0
// outside the text.
bool CharacterArgument(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, unsigned char* ch)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !slot || !args.Pop(evaluator, argCount))
        return false;
    if (!args[0]->IsString() || (argCount == 2 && !args[1]->IsNumeric()))
        return false;
    int32_t position = argCount == 2 ? args[1]->GetInt() : 1;
    std::string_view text = StringBytes(args[0]);
    *ch = position >= 1 && static_cast<size_t>(position) <= text.size()
              ? static_cast<unsigned char>(text[static_cast<size_t>(position) - 1])
              : 0;
    *slot = args[0];
    return true;
}

// The arguments shared by GETWORD and GETWORDPS: source[, first[, second or
// word number[, word number[, start]]]].
struct WordArguments {
    CString first;   // begin delimiters or prefix
    CString second;  // end delimiters or suffix
    int32_t word = 1;
    int32_t start = 0;
};

CEvalValue* PopWordArguments(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, WordArguments& w)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 5) || !slot || !args.Pop(evaluator, argCount))
        return nullptr;
    if (argCount >= 5) {
        if (!args[4]->IsNumeric())
            return nullptr;
        w.start = args[4]->GetInt();
    }
    if (argCount >= 4) {
        if (!args[3]->IsNumeric())
            return nullptr;
        w.word = args[3]->GetInt();
    }
    if (argCount >= 3) {
        // A number in third place is the word number, whatever follows.
        if (args[2]->IsString())
            w.second = args[2]->GetText();
        else if (args[2]->IsNumeric())
            w.word = args[2]->GetInt();
        else
            return nullptr;
    }
    if (argCount >= 2) {
        if (!args[1]->IsString())
            return nullptr;
        w.first = args[1]->GetText();
    }
    if (!args[0]->IsString())
        return nullptr;
    *slot = args[0];
    return args[0];
}

}  // namespace

bool funcISDIGIT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    unsigned char ch = 0;
    if (!CharacterArgument(evaluator, argCount, slot, &ch))
        return false;
    (*slot)->SetLogical(ch >= '0' && ch <= '9');
    return true;
}

bool funcISSYMBOL(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    unsigned char ch = 0;
    if (!CharacterArgument(evaluator, argCount, slot, &ch))
        return false;
    (*slot)->SetLogical(IsNameChar(ch) && !IsDigitChar(ch) && ch != '.');
    return true;
}

bool funcISIDENTIFIER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value || !value->IsString())
        return false;
    value->SetLogical(IsIdentifier(value->GetText()));
    return true;
}

bool funcGETWORD(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    WordArguments w;
    CEvalValue* source = PopWordArguments(evaluator, argCount, slot, w);
    if (!source)
        return false;
    // Both sets: a word runs from after a begin delimiter to the next end
    // delimiter; one set both begins and ends words; without one, words are
    // runs of identifier characters.
    CString word;
    if (char* found = GetWordBetweenSets(source->GetText(), w.first, w.second, w.word, w.start < 0 ? 0 : w.start))
        TakeHeapText(found, word);
    source->SetCString(word);
    return true;
}

bool funcGETWORDPS(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    WordArguments w;
    CEvalValue* source = PopWordArguments(evaluator, argCount, slot, w);
    if (!source)
        return false;
    CString word;
    if (char* found = StrExtractText(source->GetText(), w.first, w.second, w.word, w.start < 0 ? 0 : w.start))
        TakeHeapText(found, word);
    source->SetCString(word);
    return true;
}
