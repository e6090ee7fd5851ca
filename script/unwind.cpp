/*
 * Throws the script unwind exception by value, with a null code stored as blank text.
 */
#include "script/unwind.h"

CScriptUnwind::CScriptUnwind(Kind kind, const char* code, int32_t position)
    : kind(kind),
      code(code ? code : ""),
      position(position)
{}

void CScriptUnwind::Throw(Kind kind, const char* code, int32_t position)
{
    throw CScriptUnwind(kind, code, position);
}
