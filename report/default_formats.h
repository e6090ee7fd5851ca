// The output formats every new template starts with.
#pragma once

#include <memory>
#include <vector>

struct ReportDataFormat;

// Appends the six default format groups ("1234,00", "1 234,00", "1 234",
// "[Красный]-1 234,00", "16 Апреля 2001", "16.04.2001") and answers 6; 0
// for a null array.
int AddDefaultDataFormats(std::vector<std::unique_ptr<ReportDataFormat>>* formats);
