#pragma once
// In-memory data tables filled from JSON: a DataSet of named DataTables, each
// with DataColumns and DataRows of DataValues.
//
// - A set comes from a JSON object whose members are tables: the member name
//   is the table name, its value an array of row objects.
// - A table comes from an array of row objects.
// - Columns are the row objects' member names in first-seen order over all
//   rows; a row without a member has a null cell there.
// - A cell keeps its JSON kind; its text follows the number-text rules
//   (ToText): "True"/"False", integers in decimal, other numbers in general
//   format, strings as they are, a nested array or object as compact JSON,
//   null as empty.
// - Malformed JSON, another shape, or nesting deeper than
//   DataSettings::MaxJsonDepth is a FormatError.
// No locks: a table belongs to one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Net {

enum class DataValueKind { Null, Boolean, Integer, Float, String, Json };

class DataValue {
 public:
  DataValue() = default;  // null
  DataValue(DataValueKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  DataValueKind Kind() const noexcept { return kind_; }
  bool IsNull() const noexcept { return kind_ == DataValueKind::Null; }
  // Empty for null.
  const std::string& Text() const noexcept { return text_; }
  std::string ToString() const { return text_; }

 private:
  DataValueKind kind_ = DataValueKind::Null;
  std::string text_;
};

class DataColumnCollection;

namespace detail {
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
}  // namespace detail

class DataColumn {
 public:
  const std::string& ColumnName() const noexcept { return name_; }
  // Renames the column. A name that another column of the table already has
  // is an ArgumentError; the empty name is allowed and is never found by name.
  void ColumnName(std::string name);
  int32_t Ordinal() const noexcept { return ordinal_; }

 private:
  friend class DataColumnCollection;
  DataColumn(DataColumnCollection* owner, std::string name, int32_t ordinal)
      : owner_(owner), name_(std::move(name)), ordinal_(ordinal) {}
  DataColumnCollection* owner_;
  std::string name_;
  int32_t ordinal_;
};

class DataColumnCollection {
 public:
  DataColumnCollection() = default;
  DataColumnCollection(const DataColumnCollection&) = delete;
  DataColumnCollection& operator=(const DataColumnCollection&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(columns_.size()); }
  // IndexOutOfRangeError outside 0..Count-1.
  DataColumn& operator[](int32_t index) const;
  // ArgumentError when no column has the name.
  DataColumn& operator[](std::string_view name) const;
  // Ordinal of the column with this exact name, or -1.
  int32_t IndexOf(std::string_view name) const;
  bool Contains(std::string_view name) const { return IndexOf(name) >= 0; }

 private:
  friend class DataColumn;
  friend class DataTableLoader;
  DataColumn& Add(std::string name);
  void Rename(DataColumn& column, std::string name);

  std::vector<std::unique_ptr<DataColumn>> columns_;
  std::unordered_map<std::string, int32_t, detail::NameHash, std::equal_to<>> byName_;
};

class DataRow {
 public:
  // Cells by column ordinal (IndexOutOfRangeError outside the columns) or by
  // column name (ArgumentError for an unknown name).
  const DataValue& operator[](int32_t column) const;
  const DataValue& operator[](std::string_view columnName) const;
  const std::vector<DataValue>& ItemArray() const noexcept { return cells_; }

 private:
  friend class DataTableLoader;
  DataRow(std::shared_ptr<const DataColumnCollection> columns, std::vector<DataValue> cells)
      : columns_(std::move(columns)), cells_(std::move(cells)) {}
  std::shared_ptr<const DataColumnCollection> columns_;
  std::vector<DataValue> cells_;
};

class DataRowCollection {
 public:
  int32_t Count() const noexcept { return static_cast<int32_t>(rows_.size()); }
  // IndexOutOfRangeError outside 0..Count-1.
  const DataRow& operator[](int32_t index) const;
  auto begin() const noexcept { return rows_.begin(); }
  auto end() const noexcept { return rows_.end(); }

 private:
  friend class DataTableLoader;
  std::vector<DataRow> rows_;
};

class DataTable {
 public:
  DataTable() = default;
  DataTable(const DataTable&) = delete;
  DataTable& operator=(const DataTable&) = delete;

  // A table from a JSON array of row objects; its name is empty.
  static std::shared_ptr<DataTable> FromJson(std::string_view json);

  const std::string& TableName() const noexcept { return name_; }
  DataColumnCollection& Columns() const noexcept { return *columns_; }
  const DataRowCollection& Rows() const noexcept { return rows_; }

 private:
  friend class DataTableLoader;
  std::string name_;
  std::shared_ptr<DataColumnCollection> columns_ = std::make_shared<DataColumnCollection>();
  DataRowCollection rows_;
};

class DataSet {
 public:
  DataSet() = default;
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  // A set from a JSON object whose members are arrays of row objects.
  static std::shared_ptr<DataSet> FromJson(std::string_view json);

  int32_t Count() const noexcept { return static_cast<int32_t>(tables_.size()); }
  // Tables in the JSON member order; IndexOutOfRangeError outside them.
  const std::shared_ptr<DataTable>& Table(int32_t index) const;
  // The table of this exact name, or null.
  std::shared_ptr<DataTable> Table(std::string_view name) const;

 private:
  friend class DataTableLoader;
  std::vector<std::shared_ptr<DataTable>> tables_;
};

}  // namespace Net
