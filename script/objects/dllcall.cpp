/*
 * Calls a function exported by a shared library on behalf of a script. CallDllFunction opens the
 * library, finds the function, moves the arguments from the value stack into an array of records,
 * makes the call and turns the result record and message back into a script value and a report.
 * Once a step has failed the call is not made, but the arguments are still popped and an opened
 * library is still closed. String and binary arguments lend their own buffers to the function,
 * while a returned string, binary or message text is released here with free, so the function must
 * allocate it with malloc.
 */
#include "script/objects/dllcall.h"

#include <dlfcn.h>

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/odbc/database.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"
#include "script/objects/dllexchange.h"

// The function receives the records as one array, so a change of size would shift each record
// after the first for libraries already built.
static_assert(sizeof(TavroDllRecord) == 16, "exchange records are 16 bytes");

namespace {

// One argument into its record; false for a type that cannot travel.
bool FillRecord(const CEvalValue* value, TavroDllRecord* record)
{
    if (!value)
        return false;
    if (value->m_type == kEvalObject)
        value = FollowEvalReference(value);  // the instance's own value, one level
    // The reference may lead to nothing. If it leads to another object, the switch has no case for
    // that type and the argument is refused.
    if (!value)
        return false;
    record->type = static_cast<uint16_t>(value->m_type);
    const CEvalValue::Payload& p = value->m_value;
    switch (value->m_type) {
    // Only the low 16 bits travel: 0x12345 is sent as 0x2345, and 0xFFFF as -1.
    case kEvalShort: record->value.i2 = static_cast<int16_t>(p.i & 0xFFFF); return true;
    case kEvalLong: record->value.i4 = p.i; return true;
    case kEvalFloat: record->value.r4 = p.f; return true;
    case kEvalDouble: record->value.r8 = p.d; return true;
    case kEvalDate:
        record->value.date.date = p.date.date;
        record->value.date.ms = p.date.time;
        return true;
    case kEvalDispatch: {
        CEvalOleObject* wrapper = EvalOleObjectOf(value);
        // An object value without a wrapper is still accepted and travels as a null pointer, which
        // the function must expect.
        record->value.pointer = wrapper ? wrapper->GetDispatch() : nullptr;
        return true;
    }
    case kEvalLogical: record->value.i4 = p.b ? 1 : 0; return true;
    case kEvalChar:
    case kEvalByte: record->value.byte = p.b; return true;
    case kEvalString:
        if (!value->IsString())
            return false;
        record->length = static_cast<uint32_t>(p.str->GetLength());
        // The text is not copied, so the pointer is good only as long as the value's buffer is.
        record->value.pointer = const_cast<char*>(p.str->GetText());
        return true;
    case kEvalBinary:
        if (!value->IsBinary())
            return false;
        record->length = static_cast<uint32_t>(p.bin->GetLength());
        record->value.pointer = const_cast<uint8_t*>(p.bin->GetData());
        return true;
    default: return false;
    }
}

// The result record into the value; other types leave it as it was.
void ReadResult(const TavroDllRecord& record, CEvalValue* result)
{
    switch (record.type) {
    case kEvalShort: result->SetShort(record.value.i2); break;
    case kEvalLong: result->SetInt(record.value.i4); break;
    case kEvalFloat: result->SetFloat(record.value.r4); break;
    case kEvalDouble: result->SetDouble(record.value.r8); break;
    case kEvalDate: result->SetDate(record.value.date.date, record.value.date.ms); break;
    case kEvalDispatch: SetEvalDispatch(result, static_cast<IDispatch*>(record.value.pointer)); break;
    case kEvalLogical: result->SetLogical(record.value.i4 != 0); break;
    case kEvalChar: result->SetChar(record.value.byte); break;
    case kEvalByte: result->SetByte(record.value.byte); break;
    case kEvalString:
        // The text is read up to its terminating zero and the record's length is not consulted. A
        // null pointer leaves the result as it was.
        if (record.value.pointer)
            result->SetString(static_cast<const char*>(record.value.pointer));
        break;
    case kEvalBinary:
        // SetBytes is given an int, so a length of 0x80000000 or more would turn negative; such a
        // result is ignored.
        if (record.value.pointer && record.length <= 0x7FFFFFFFu)
            result->SetBytes(record.value.pointer, static_cast<int>(record.length));
        break;
    default: break;
    }
}

// The base name of a path given either way, without a ".exe" or ".dll".
std::string BaseWithoutExtension(const std::string& path, bool* dll)
{
    const size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    *dll = false;
    // A name that is nothing but an extension stays whole. "C:\bin\Tools.DLL" gives "Tools" with
    // dll set, and "libx.so" stays as it is with dll false.
    if (base.size() > 4) {
        std::string tail = base.substr(base.size() - 4);
        for (char& c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".exe" || tail == ".dll") {
            *dll = tail == ".dll";
            base.resize(base.size() - 4);
        }
    }
    return base;
}

}  // namespace

void* OpenDllLibrary(const char* library)
{
    if (!library)
        return nullptr;
    // Script text is in code page 1251, while dlopen is given the name in UTF-8.
    const std::string name = Cp1251ToUtf8(library);
    bool dll = false;
    const std::string base = BaseWithoutExtension(name, &dll);
    // The running program's own name: its exports are the process's.
    if (!base.empty() && strcasecmp(base.c_str(), program_invocation_short_name) == 0)
        return dlopen(nullptr, RTLD_NOW);
    // The extension library under its name on the other system.
    if (dll && strcasecmp(base.c_str(), "calvex") == 0)
        return dlopen("libcalvex.so", RTLD_NOW | RTLD_LOCAL);
    // Other names are passed on complete with path and extension; the base name served only for
    // the comparisons above. RTLD_NOW makes a library with unresolved functions fail here instead
    // of in the middle of a call.
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool CallDllFunction(CEvaluate& evaluator, const char* library, const char* name, int32_t argCount, CEvalValue* result)
{
    if (!result || !library || !name || argCount < 0)
        return false;
    CString identification = "DLL '";
    identification += library;
    identification += "', Функция '";
    identification += name;
    identification += "'";

    const char* failure = nullptr;
    TavroDllFunction function = nullptr;
    void* module = OpenDllLibrary(library);
    if (!module)
        failure = "E010";
    else if (!(function = reinterpret_cast<TavroDllFunction>(dlsym(module, name))))
        failure = "E011";
    // Without arguments one record is still allocated, so a null array can only mean that memory
    // ran out.
    const size_t slots = argCount > 0 ? static_cast<size_t>(argCount) : 1;
    std::unique_ptr<TavroDllRecord[]> records(TryNewArray<TavroDllRecord>(slots, true));
    if (!failure && !records)
        failure = "E011";
    // The arguments leave the stack whatever happens; the last is on top.
    for (int32_t i = argCount - 1; i >= 0; --i) {
        CEvalValue* value = nullptr;
        const bool popped = evaluator.PopArgument(&value);
        // The test of failure comes first because records may be null by then. With three
        // arguments the first pop fills records[2], so the function sees them in the order
        // written.
        if (!failure && (!popped || !FillRecord(value, &records[static_cast<size_t>(i)])))
            failure = "E003";
    }

    bool ok = false;
    TavroDllMessage message{0, nullptr};
    TavroDllRecord out{};
    if (!failure) {
        CDatabase* database = evaluator.CurrentDatabase();
        void* hdbc = database ? database->GetHandle() : nullptr;
        // A non-zero return means success. The result record is read either way, so a failing
        // function can still change the result.
        ok = function(records.get(), argCount, &out, &message, hdbc) != 0;
        ReadResult(out, result);
        if (message.text) {
            CString text = "Код сообщения ";
            text += IntToString(message.code);
            text += ", Сообщение '";
            text += message.text;
            text += "'";
            // A message can come with either outcome: it is reported as a warning after success
            // and as an error after failure.
            evaluator.ReportErrorAt(ok ? "W000" : "E009", false, text, nullptr);
        }
    } else {
        evaluator.ReportErrorAt(failure, false, identification, nullptr);
    }
    // The buffers may go only now that the report and ReadResult have used them. A message that
    // was never set is null, which free ignores.
    std::free(message.text);
    if (out.type == kEvalString || out.type == kEvalBinary || out.type == 8)
        std::free(out.value.pointer);
    // Closing comes last because it may unload the library, after which its code and static data
    // can no longer be used. It balances the dlopen made for this call.
    if (module)
        dlclose(module);
    return ok;
}
