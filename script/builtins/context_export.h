// A data context of the evaluator written out whole: as XML by the tag
// description GETXML reads, or as a dBASE table by a structure text or
// by the context's own fields.
#pragma once

#include <string>
#include <vector>

#include "core/text/cstring.h"

class CEvaluate;

// The rows of the descriptions' groups as GETXML writes them (each a
// description of one group).
std::string ExportContextsAsXml(CEvaluate& evaluator, const std::vector<CString>& descriptions);

// The description of a whole context: its name, the context's name as the
// document element and "ROW" around each record.
CString WholeContextDescription(const char* context);

// The context's records from the first, as an XML document in code page
// 1251: the prolog and the group of `description` (blank: the whole
// context described by WholeContextDescription). The context's name
// replaces the description's own; the current record comes back after.
// False, with the reason in *error, for an unknown context or when the
// description is not valid tag text.
bool ContextToXml(CEvaluate& evaluator, const char* context, const char* description, std::string* out, CString* error);

// The dBASE IV structure text of a context's fields: texts as C (their
// longest value, 1 to 254; longer texts as M), integers N(11), other
// numbers N(19,6), dates D, logicals L; binary fields are left out.
CString ContextDbfStructure(CEvaluate& evaluator, const char* context);

// The context's records from the first into a new dBASE IV table at
// `path` (replaced when it exists), fields by `structure` (blank: by
// ContextDbfStructure) and filled by name; the current record comes back
// after. False, with the reason in *error, when the context is unknown,
// the structure is wrong, the file cannot be made or a record cannot be
// written (the file is then removed).
bool ContextToDbf(CEvaluate& evaluator, const char* context, const char* structure, const char* path, CString* error);
