// The stored rows of a template: one writer per object kind, each turning
// its objects into rows (object type, order number, property text and, for
// pictures, bytes) in the order that reading them back restores.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/binary.h"
#include "report/template_model.h"
#include "ui/framework/fontinfo.h"

class CLVDocument;

// One row of blankovar_temp_inter.
struct TemplateRow {
    int32_t objtype = 0;
    int32_t rnum = -1;  // -1: none (the report-properties row)
    std::string properties;
    const CBinary* image = nullptr;  // picture bytes of an image row, or null
};

// Where the writers put their rows; false stops the writer at that row.
class TemplateRowSink {
public:
    virtual ~TemplateRowSink() = default;
    virtual bool Write(const TemplateRow& row) = 0;
};

// The INSERT of a row into blankovar_temp_inter; `code` has its apostrophes
// doubled already, the property text gets them doubled here. Picture bytes
// are a 0x... literal ('' when there are none).
std::string TemplateRowInsert(const std::string& code, const TemplateRow& row);

// The property texts (stored form) of single objects.
std::string ReportPropertiesText(const CLVDocument& grid, const ReportProperties& properties);
std::string SectionRowText(const LVSection& section, bool vertical);
std::string CellRowText(const CCell& cell);
std::string ColorRowText(int32_t slot, COLORREF color, int32_t references);
// The font converted to document units: the font is taken at 100 % and
// lfHeight and lfWidth become value x units per inch / screen units per
// inch (`pixelsPerInch`, 120 at 100 %).
std::string FontRowText(int32_t slot, const CGFontInfo& font, int32_t references, int32_t unitsPerInch,
                        int32_t pixelsPerInch);
std::string ImageRowText(int32_t slot, const LVImage& image);
std::string ParameterRowText(const ReportParam& param);
std::string DataFormatHeaderText(const ReportDataFormat& format, int32_t index);
std::string DataFormatLineText(const ReportDataFormat& format, int32_t index, const DataFormatItem& line);
std::string GroupingRowText(const ReportExpression& expression);
std::string VariableRowText(const ReportVariable& variable);
std::string ExpressionRowText(const char* expression);
std::string PageBreakRowText(const LVPageBreak& pageBreak);
std::string LocalFunctionRowText(const CLocalUserFunction& function);

// The writers; each answers false at the first row the sink refuses.
bool WritePropertiesRow(TemplateRowSink& sink, const CLVDocument& grid, const ReportProperties& properties);
bool WriteSectionRows(TemplateRowSink& sink, bool vertical, const LVSection* sections, int32_t count);
bool WriteCellRows(TemplateRowSink& sink, const CLVDocument& grid);
bool WriteFontRows(TemplateRowSink& sink, CLVDocument& grid);
bool WriteColorRows(TemplateRowSink& sink, const CLVDocument& grid);
bool WriteImageRows(TemplateRowSink& sink, const CLVDocument& grid);
bool WriteParameterRows(TemplateRowSink& sink, const ReportTemplate& tmpl);
bool WriteGroupingRows(TemplateRowSink& sink, const ReportTemplate& tmpl);
bool WriteDataFormatRows(TemplateRowSink& sink, const ReportTemplate& tmpl);
bool WriteVariableRows(TemplateRowSink& sink, const ReportTemplate& tmpl);
bool WriteExpressionRows(TemplateRowSink& sink, const ReportTemplate& tmpl);
bool WritePageBreakRows(TemplateRowSink& sink, const CLVDocument& grid);
bool WriteLocalFunctionRows(TemplateRowSink& sink, const ReportTemplate& tmpl);

// Every row of a template in the save order: properties, vertical and
// horizontal sections, fonts, colours, images, cells, parameters, grouping
// expressions, data formats, variables, output conditions, page breaks,
// local functions.
bool WriteTemplateRows(TemplateRowSink& sink, CLVDocument& grid, const ReportTemplate& tmpl);
