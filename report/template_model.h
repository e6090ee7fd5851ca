// The report template model: the object kinds a template stores, the
// records the grid does not have (parameters, variables, grouping and
// output-condition expressions, data formats, local functions, the report
// properties that are not grid settings) and their copy and clear rules.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/formats/dataformat.h"
#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "ui/listview/lvtypes.h"

// Object types of the stored rows; 4 is not used.
enum ReportObjectType : int32_t {
    kObjProperties = 1,
    kObjSection = 2,
    kObjCell = 3,
    kObjColor = 5,
    kObjFont = 6,
    kObjImage = 7,
    kObjParameter = 8,
    kObjDataFormat = 9,
    kObjGrouping = 10,
    kObjVariable = 11,
    kObjExpression = 12,
    kObjPageBreak = 13,
    kObjLocalFunction = 14,
};
inline bool IsTemplateObjectType(int32_t type)
{
    return type >= kObjProperties && type <= kObjLocalFunction && type != 4;
}

// Where a template section keeps its texts (LVSection::texts) and flags.
namespace SectionText {
inline constexpr int32_t kCondIn = 0;
inline constexpr int32_t kName = LVSection::kNameSlot;
inline constexpr int32_t kCondOut = 2;
inline constexpr int32_t kTextIn = 3;
inline constexpr int32_t kTextBefore = 4;
inline constexpr int32_t kTextAfter = 5;
inline constexpr int32_t kTextOut = 6;
inline constexpr int32_t kNewPageCond = 7;
inline constexpr int32_t kGroupBy = LVSection::kGroupSlot;
inline constexpr int32_t kMainContext = 9;
inline constexpr int32_t kLinked = LVSection::kOwnerSlot;
inline constexpr int32_t kNewPageFlag = 0;  // LVSection::flags
inline constexpr int32_t kInsideFlag = 1;
}  // namespace SectionText

// Paper types 0..10 are named sizes, 11 is the custom size.
inline constexpr int32_t kNamedPaperTypes = 11;

// Variable types, calculations and the moments a result is reset.
enum ReportVariableType : int32_t {
    kVarInt = 1,
    kVarChar = 2,
    kVarDouble = 3,
    kVarFloat = 4,
    kVarLogical = 5,
    kVarDateTime = 6,
};
enum ReportCalc : int32_t { kCalcNone = 0, kCalcSum = 1, kCalcCount = 2, kCalcAverage = 3, kCalcMin = 4, kCalcMax = 5 };
enum ReportGroupReset : int32_t { kResetNotChosen = 0, kResetReportEnd = 1, kResetSectionEnd = 2 };

// Parameter kinds and value sources.
enum ReportParamKind : int32_t { kParamSingle = 0, kParamList = 1, kParamInterval = 2 };
enum ReportParamSource : int32_t { kSourceNone = 0, kSourceDictionary = 1, kSourceList = 2, kSourceQuery = 3 };
inline constexpr const char* kDefaultParamType = "Символьный";

struct ReportParamValue {
    CString code;
    CString name;
};

struct ParamValueSource {
    int32_t type = kSourceNone;  // source_type
    CString code;                // source_code: dictionary code or query text
    std::vector<std::unique_ptr<ReportParamValue>> items;
};

struct ReportParam {
    int32_t paramType = kParamSingle;  // param_type
    CString name;
    CString type{kDefaultParamType};
    CString analit;  // reserved, stored empty
    CString initval;
    int32_t page = 0;
    int32_t width = -1;
    ParamValueSource source;
};
using ReportParamArray = std::vector<std::unique_ptr<ReportParam>>;

// Empties `to`; with a source, copies its type and code and every item
// whose code or name is not blank.
void CopyParamValues(ParamValueSource& to, const ParamValueSource* from);
void ClearReportParams(ReportParamArray& params);
// An exact deep copy of a source (blank values too), for the dialogs'
// working copies.
void CopyValueSource(ParamValueSource& to, const ParamValueSource& from);
// An exact deep copy of a parameter, whatever its name.
std::unique_ptr<ReportParam> CopyReportParam(const ReportParam& from);
// Deep copies of the parameters whose name is not blank; their number.
int32_t CopyReportParams(ReportParamArray& to, const ReportParamArray& from);

// A grouping expression and the two values generation keeps for it.
struct ReportExpression {
    CString expression;
    CEvalValue values[2];  // current and previous
    bool changed = false;  // the current value differs from the one before
};

struct ReportVariable {
    CString name;
    int32_t type = 0;
    int32_t width = 0;
    CString initval;
    int32_t calc = kCalcNone;
    int32_t group = kResetNotChosen;
    CString expression;
    CString condition;
};

// A named group of conditional format lines; cells refer to it by its
// 1-based number.
struct ReportDataFormat {
    CString name;
    int32_t groupType = 0;  // g_type: 0 general .. 7 additional
    DataFormatList lines;
};

// A function of the template: its declaration (name and parameters), body
// and the optional library that implements it.
class CLocalUserFunction {
public:
    CLocalUserFunction(const char* declaration, const char* body, const char* library);
    // Whether the declaration could be parsed.
    bool IsValid() const { return m_valid; }
    const CString& GetName() const { return m_name; }

    CString m_declaration;  // description
    CString m_body;         // text
    CString m_library;      // dllname

private:
    CString m_name;
    bool m_valid = false;
};

// The template's local functions; capacity is kept a multiple of 32.
class LocalFunctionList {
public:
    static constexpr int32_t kStep = 32;
    LocalFunctionList() { Reserve(0); }
    ~LocalFunctionList() { Free(); }
    LocalFunctionList(const LocalFunctionList&) = delete;
    LocalFunctionList& operator=(const LocalFunctionList&) = delete;

    // Room for n + 1 functions at least: capacity (n rounded down to 32) + 32.
    bool Reserve(int32_t n);
    // Appends a function made of the three texts; whether its declaration
    // could be parsed (the function is kept either way).
    bool Add(const char* declaration, const char* body, const char* library);
    // Deletes every function and leaves room for 32.
    void Clear();
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_slots.size()); }
    const CLocalUserFunction* GetAt(int32_t i) const { return i >= 0 && i < m_count ? m_slots[i].get() : nullptr; }

private:
    void Free();
    std::vector<std::unique_ptr<CLocalUserFunction>> m_slots;  // null beyond the count
    int32_t m_count = 0;
};

// The report properties that are not settings of the grid.
struct ReportProperties {
    CString name;  // written for information; readers take the header's
    CString mainView;
    CString connection;
    CString text;             // entry script
    CString textExit;         // exit script
    CString interactiveText;  // interactive calculations
    int32_t scale = 100;      // the zoom read with the template
};

// What a template holds beside the grid's own records.
struct ReportTemplate {
    ReportProperties properties;
    ReportParamArray params;
    std::vector<std::unique_ptr<ReportExpression>> groupings;
    std::vector<std::unique_ptr<ReportVariable>> variables;
    std::vector<CString> expressions;  // output conditions
    std::vector<std::unique_ptr<ReportDataFormat>> dataFormats;
    LocalFunctionList localFunctions;

    void Clear();
    // Data format group n (1-based), or null.
    const ReportDataFormat* GetDataFormat(int32_t n) const;
};
