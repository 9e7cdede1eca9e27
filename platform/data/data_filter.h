#pragma once
// Row filters of data tables: a small expression language over a row's cells.
//
//   operands     column names bare (letters, digits, '_', any non-ASCII) or
//                in [brackets] (any text but ']'); 'text' literals ('' is a
//                quote); numbers ([-]digits[.digits][e[sign]digits]);
//                true / false
//   comparisons  = <> < > <= >=
//                [NOT] LIKE 'pattern'   with % or * only at the start and/or
//                                       end (any run of characters)
//                [NOT] IN (literal, ...)
//                IS [NOT] NULL
//   logic        NOT, AND, OR (in rising order of looseness), parentheses
// Keywords are case-insensitive. Two values compare as numbers when both are
// numbers (numeric cells, number literals, or texts that parse wholly as
// invariant numbers), otherwise as texts, case-insensitively. A
// comparison with a null cell is false. A lone operand is true when it is
// the boolean true.
//
// A syntax error, nesting deeper than DataSettings::MaxFilterDepth, and an
// unknown column are FormatErrors / ArgumentErrors raised by Select before
// any row is tested.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/data_table.h"

namespace Net {

class DataFilter;
std::vector<const DataRow*> Select(const DataTable& table, std::string_view filterExpression);

class DataFilter {
 public:
  // FormatError for a malformed expression.
  static DataFilter Parse(std::string_view expression);

  // Whether the row matches. Column names are resolved against the row's
  // table on each call (ArgumentError for an unknown column).
  bool Matches(const DataTable& table, const DataRow& row) const;

  struct Node;

 private:
  friend std::vector<const DataRow*> Select(const DataTable& table, std::string_view filterExpression);
  std::shared_ptr<const Node> root_;
};

// The table's rows that match, in table order. An empty (or all-blank)
// expression matches every row.
std::vector<const DataRow*> Select(const DataTable& table, std::string_view filterExpression);

}  // namespace Net
