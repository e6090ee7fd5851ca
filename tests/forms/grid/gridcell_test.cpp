// The grid cell's value model, type names and style copies.
#include "forms/grid/gridcell.h"

#include <gtest/gtest.h>

#include "core/base/binary.h"
#include "core/base/btree.h"
#include "core/value/evalvalue.h"

namespace {

TEST(GridCell, Placeholder)
{
    CGridCell cell;
    EXPECT_EQ(cell.GetCellType(), kGridCellText);
}

}  // namespace
