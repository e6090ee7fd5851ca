// The linked table's key column is read from a link condition only when the
// condition is exactly that column equal to the parent's identity: then
// naming the parents' keys against the column too cannot change the rows.
#include <gtest/gtest.h>

#include <string>

#include "exchange/unloadrows.h"

namespace {

TEST(LinkKeyColumn, OnlyAPlainEqualityOfTheLinkedColumnAndTheParentKey)
{
    const struct {
        const char* condition;
        const char* expected;
    } cases[] = {
        {"xline.ic = xdoc.identity_column", "xline.ic"},
        {"  XDOC.Identity_Column=xline.doc_ic\t", "xline.doc_ic"},
        {"xline.ic = xdoc.identity_column AND xline.kind = 1", ""},
        {"xline.ic = xdoc.identity_column OR xline.ic IS NULL", ""},
        {"other.ic = xdoc.identity_column", ""},
        {"xline.ic + 1 = xdoc.identity_column", ""},
        {"xline.ic >= xdoc.identity_column", ""},
        {"xline.ic <> xdoc.identity_column", ""},
        {"xline.ic = xdoc.identity_column2", ""},
        {"xline.ic = xdoc.ic", ""},
        {"xline. = xdoc.identity_column", ""},
        {"xline.1ic = xdoc.identity_column", ""},
        {"xlines.ic = xdoc.identity_column", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(unloadrows::LinkKeyColumn(c.condition, "xline", "xdoc"), c.expected);
    }
}

}  // namespace
