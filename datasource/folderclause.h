// The folder conditions of a dictionary's item list: the folder rows of a
// classification tree may carry a condition of the expression language
// (cond_ex, with a script read_txt run before it); each becomes an SQL
// clause that keeps the items of that folder which meet it.
#pragma once

#include "core/text/cstring.h"

class CDataSource;
class CEvaluate;

// The clauses of the tree's folder rows joined with " OR " into *clause
// (empty when no row translates). The evaluator's state is saved and
// restored around the rows. False when the rows cannot be read.
bool BuildFolderConditions(CDataSource* source, const char* branch, const char* tree, const char* viewpoint,
                           CEvaluate* evaluator, CString* clause);
