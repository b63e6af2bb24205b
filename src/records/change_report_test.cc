/*
 * Checks the report byte for byte, with both lists empty, both filled, and only removals.
 */
#include "records/change_report.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(ChangeReportTest, BothEmpty) {
  EXPECT_EQ(BuildChangeReport(ChangedIds{}, "DAT"),
            "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:");
}

TEST(ChangeReportTest, ListsAddedAndRemovedEachWithLineEnd) {
  // The identifiers' leading spaces must come through untrimmed.
  EXPECT_EQ(BuildChangeReport(ChangedIds{{"   101", "   102"}, {"    A7"}}, "DIS"),
            "The following CP IDs were added to DIS file:\r\n   101\r\n   102\r\n"
            "The following CP IDs were removed from DIS file:\r\n    A7\r\n");
  // An empty added list still ends its sentence with CR LF, as the removed section follows.
  EXPECT_EQ(BuildChangeReport(ChangedIds{{}, {"   101"}}, "DAT"),
            "No CP IDs were added to DAT file:\r\n"
            "The following CP IDs were removed from DAT file:\r\n   101\r\n");
}

}  // namespace
}  // namespace quorvane
