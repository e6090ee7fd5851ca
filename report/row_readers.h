// Reading stored template rows into a view. The template view (designer)
// and the computed report view read the same rows with a few differences;
// a target says which one it is and takes what only the report view keeps.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/binary.h"
#include "report/template_model.h"

class CLVDocument;
class CCell;
class CRecordset;

class TemplateReadTarget {
public:
    virtual ~TemplateReadTarget() = default;
    virtual CLVDocument& Grid() = 0;
    virtual ReportTemplate& Template() = 0;
    // The report view reads for a run: its own section lists and template
    // cells, fonts always converted, local functions to its evaluator.
    virtual bool IsReportView() const { return false; }
    // Report view: appends a section to its own list (false beyond 64).
    virtual bool AddTemplateSection(std::unique_ptr<LVSection>, bool) { return false; }
    // Report view: appends a template cell; its value is the text given.
    virtual void AddTemplateCell(std::unique_ptr<CCell>, const char*) {}
    // Report view: hands a local function to the evaluator.
    virtual void AddLocalFunction(const char*, const char*, const char*) {}
};

// Dispatches a row by its object type; rows of other types are skipped
// (false). image is the row's picture bytes (image rows only).
bool ReadTemplateRow(TemplateReadTarget& target, int32_t objtype, const char* properties, const CBinary* image);

// The query of a template's rows in reading order (objtype, rnum); the
// code's apostrophes are doubled here.
CString TemplateRowsQuery(const char* code);
// Hands every row of an opened rows query (objtype, properties, image_) to
// the target.
void ReadTemplateRows(CRecordset& rows, TemplateReadTarget& target);

bool ReadReportProperties(TemplateReadTarget& target, const char* text);
bool ReadSection(TemplateReadTarget& target, const char* text);
bool ReadCell(TemplateReadTarget& target, const char* text);
bool ReadColorRow(CLVDocument& grid, const char* text);
bool ReadFont(TemplateReadTarget& target, const char* text);
bool ReadImageRow(CLVDocument& grid, const char* text, const CBinary* image);
bool ReadParameter(TemplateReadTarget& target, const char* text);
bool ReadDataFormatRow(ReportTemplate& tmpl, const char* text);
bool ReadGroupingExpression(TemplateReadTarget& target, const char* text);
bool ReadVariable(TemplateReadTarget& target, const char* text);
bool ReadExpression(TemplateReadTarget& target, const char* text);
bool ReadPageBreak(TemplateReadTarget& target, const char* text);
bool ReadLocalFunction(TemplateReadTarget& target, const char* text);
