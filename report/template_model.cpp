/*
 * Copies, empties and looks up the records a report template holds beside its grid. There are two
 * ways to copy parameters: CopyReportParams goes through CopyParamValues and drops blank entries,
 * while CopyReportParam goes through CopyValueSource and keeps them. Both allocate new objects, so
 * a copy can be changed without touching its source. Local functions sit in a slot vector whose
 * size is the capacity, with a separate count of the slots in use.
 */
#include "report/template_model.h"

#include <new>

#include "platform/kernel/trynew.h"
#include "script/evaluate.h"

// Items are emptied before the source is read, so the two must be different objects. A null source
// leaves the type and code of the target as they were.
void CopyParamValues(ParamValueSource& to, const ParamValueSource* from)
{
    to.items.clear();
    if (!from)
        return;
    to.type = from->type;
    to.code = from->code;
    for (const auto& item : from->items) {
        if (item->code.IsBlank() && item->name.IsBlank())
            continue;
        auto copy = std::make_unique<ReportParamValue>();
        copy->code = item->code;
        copy->name = item->name;
        to.items.push_back(std::move(copy));
    }
}

void CopyValueSource(ParamValueSource& to, const ParamValueSource& from)
{
    // Without this check a copy onto itself would clear the items it is about to read.
    if (&to == &from)
        return;
    to.type = from.type;
    to.code = from.code;
    to.items.clear();
    // A null item becomes a blank value, so the copy keeps the number and positions of the items.
    for (const auto& item : from.items)
        to.items.push_back(std::make_unique<ReportParamValue>(item ? *item : ReportParamValue{}));
}

std::unique_ptr<ReportParam> CopyReportParam(const ReportParam& from)
{
    auto to = std::make_unique<ReportParam>();
    to->paramType = from.paramType;
    to->name = from.name;
    to->type = from.type;
    to->analit = from.analit;
    to->initval = from.initval;
    to->page = from.page;
    to->width = from.width;
    CopyValueSource(to->source, from.source);
    return to;
}

void ClearReportParams(ReportParamArray& params)
{
    params.clear();
}

int32_t CopyReportParams(ReportParamArray& to, const ReportParamArray& from)
{
    ClearReportParams(to);
    for (const auto& param : from) {
        if (param->name.IsBlank())
            continue;
        auto copy = std::make_unique<ReportParam>();
        copy->paramType = param->paramType;
        copy->name = param->name;
        copy->type = param->type;
        copy->analit = param->analit;
        copy->initval = param->initval;
        copy->page = param->page;
        copy->width = param->width;
        CopyParamValues(copy->source, &param->source);
        to.push_back(std::move(copy));
    }
    return static_cast<int32_t>(to.size());
}

CLocalUserFunction::CLocalUserFunction(const char* declaration, const char* body, const char* library)
    : m_declaration(declaration ? declaration : ""),
      m_body(body ? body : ""),
      m_library(library ? library : "")
{
    CScriptFunction parsed;
    m_valid = parsed.ParseDeclaration(m_declaration);
    if (m_valid)
        m_name = parsed.name;
}

bool LocalFunctionList::Reserve(int32_t n)
{
    if (n < 0)
        n = 0;
    // Integer division rounds down: n = 31 gives 32 slots, n = 32 gives 64.
    const size_t needed = static_cast<size_t>(n / kStep * kStep + kStep);
    if (m_slots.size() >= needed)
        return true;
    try {
        m_slots.resize(needed);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool LocalFunctionList::Add(const char* declaration, const char* body, const char* library)
{
    // At 31 functions this asks for n = 32 and grows to 64, so a slot stays free after the add.
    if (!Reserve(m_count + 1))
        return false;
    std::unique_ptr<CLocalUserFunction>& slot = m_slots[static_cast<size_t>(m_count)];
    slot.reset(TryNew<CLocalUserFunction>(declaration, body, library));
    if (!slot)
        return false;
    // Counted before the parse result is returned: false can mean a kept function with a bad
    // declaration, or no memory and an unchanged count.
    ++m_count;
    return slot->IsValid();
}

void LocalFunctionList::Free()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_count = 0;
}

void LocalFunctionList::Clear()
{
    Free();
    Reserve(0);
}

void ReportTemplate::Clear()
{
    // Also puts the zoom back to 100. The format groups end up empty; the defaults the view's
    // constructor adds are not restored here.
    properties = ReportProperties();
    params.clear();
    groupings.clear();
    variables.clear();
    expressions.clear();
    dataFormats.clear();
    localFunctions.Clear();
}

const ReportDataFormat* ReportTemplate::GetDataFormat(int32_t n) const
{
    // Number 0 and numbers past the table give null, so callers must check the result.
    return n >= 1 && n <= static_cast<int32_t>(dataFormats.size()) ? dataFormats[static_cast<size_t>(n - 1)].get()
                                                                   : nullptr;
}
