/*
 * Defines the two record kinds as constant tables, so that the shared code reads and rewrites
 * either file from its description.
 */
#include "generate/record_file_kind.h"

#include "generate/file_roles.h"
#include "records/number_format.h"

namespace quorvane {
namespace {

// WriteRecordBlock handles only one or four fields; another count here makes it throw.
constexpr ExportField kCPFields[] = {
    {kNextDownAttribute, "downstream control point", FieldFormat(kWholePattern, kFieldWidth), true},
};

// Array order is the column order in the record.
constexpr ExportField kWPFields[] = {
    {kDrainageAreaAttribute, "drainage area", FieldFormat(kTenthsPattern, kFieldWidth), false},
    {kCurveNumberAttribute, "curve number", FieldFormat(kTenthsPattern, kFieldWidth), false},
    {kMeanPrecipAttribute, "mean precipitation", FieldFormat(kTenthsPattern, kFieldWidth), false},
    {kMultiplierAttribute, "multiplier", FieldFormat(kHundredthsPattern, kFieldWidth), false},
};

}  // namespace

// 82 = 2 type + 6 identifier + 8 downstream + 64 carried + 2 line end.
const RecordFileKind kDatFile = {"CP",        "DAT",       82,
                                 kExistingDatRole, kNewDatRole, DuplicateOf::kDatFile,
                                 IdentifierSide::kDatFile, kCPFields, 0,
                                 true};
// Its fields start at byte 8, after the single CP field; 8 + 4 * 8 fills kExportFieldBytes.
const RecordFileKind kDisFile = {"WP",        "DIS",       42,
                                 kExistingDisRole, kNewDisRole, DuplicateOf::kDisFile,
                                 IdentifierSide::kDisFile, kWPFields, std::size(kCPFields) * 8,
                                 false};

}  // namespace quorvane
