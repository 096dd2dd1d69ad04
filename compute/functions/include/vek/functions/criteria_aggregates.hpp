#pragma once
// The criteria aggregates SUMIF, COUNTIF, AVERAGEIF, SUMIFS, COUNTIFS,
// AVERAGEIFS, MAXIFS and MINIFS, and the test that decides which criteria
// take the equality route: the evaluator's criteria paths and the
// recalculation's aggregate pre-pass ask it too.
#include "vek/catalog/function_table.hpp"
#include "vek/functions/criteria_keys.hpp"

namespace vek::functions {

// The argument layout of a criteria function.
using CriteriaSignature = catalog::CriteriaArgSpec;

// The positions (row-major cells) that match every criterion applied so far.
using MatchSet = ColumnBitset;

// Whether a criterion is answered by plain equality of keys: any value that
// is not a text (an array by its first cell; an array without cells), or a
// text that after trimming begins with none of "<", "=", ">", holds no "*"
// or "?" other than one escaped by "~", and is not TRUE or FALSE in any
// ASCII letter case.
bool criterion_is_plain_equality(const types::CellValue& value);

}  // namespace vek::functions
