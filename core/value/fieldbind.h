// A value made ready to take a field's content: it holds an empty value of
// the field's kind, and the answer is the storage a cursor or record writes
// that content to.
#pragma once

#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"

// Null for a kind no field holds (the value is left as it was).
inline void* BindFieldStorage(CEvalValue& value, FieldKind kind)
{
    switch (kind) {
    case FieldKind::kText: return value.BindText();
    case FieldKind::kInt: return value.SetInt(0).GetIntPtr();
    case FieldKind::kDouble: return value.SetDouble(0).GetDoublePtr();
    case FieldKind::kDateTime: return value.SetDate(0, 0).GetDatePtr();
    case FieldKind::kLogical: return value.SetLogical(0).GetLogicalPtr();
    // An empty binary kept in place when the value already holds one, so
    // that storage bound before stays valid.
    case FieldKind::kBinary: return value.SetBytes(nullptr, 0).m_value.bin;
    case FieldKind::kNone: break;
    }
    return nullptr;
}
