// The flag word of a template cell as report generation reads it, and the
// text a template cell holds.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

class CCell;

namespace CellFlag {
inline constexpr uint32_t kGrowToText = 1u << 7;
inline constexpr uint32_t kStretchToSection = 3u << 8;  // both bits
inline constexpr uint32_t kRemoveEmptyBand = 1u << 10;
inline constexpr uint32_t kStretchToLine = 1u << 26;
inline constexpr uint32_t kNoEvaluation = 1u << 27;
inline constexpr uint32_t kCyclic = 1u << 28;
inline constexpr uint32_t kLinkItems = 1u << 29;
inline constexpr uint32_t kInteractive = 1u << 30;
inline constexpr uint32_t kDependent = 1u << 31;
}  // namespace CellFlag

// Content kind (format bits 17-19) of a chart cell.
inline constexpr int32_t kCellChart = 2;

inline int32_t CellCalcOperation(uint32_t flags)
{
    return static_cast<int32_t>((flags >> 11) & 7);
}
inline int32_t CellCalcGrouping(uint32_t flags)
{
    return static_cast<int32_t>((flags >> 14) & 63);
}
inline int32_t CellOutputCondition(uint32_t flags)
{
    return static_cast<int32_t>((flags >> 20) & 63);
}

// The content of a template cell as text (empty for none).
CString TemplateCellText(const CCell& cell);
