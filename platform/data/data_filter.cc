/*
 * Turns a filter text into a tree and then tests table rows against it. Parser reads one token
 * ahead, and one method per precedence level builds shared, read-only nodes. Column operands hold
 * positions in a name list kept on the root, not columns of some table, so one parsed filter can
 * serve different tables. Before evaluation that list is resolved to the ordinals of the table at
 * hand, and Evaluator walks the tree with them, bringing cells and literals into one common value
 * form.
 */
#include "platform/data/data_filter.h"

#include <cmath>

#include "platform/core/errors.h"
#include "platform/settings/data_settings.h"
#include "platform/text/case_table.h"
#include "platform/text/parse.h"
#include "platform/text/utf.h"

namespace Net {

namespace {

enum class ValueKind { Null, Number, Text, Bool };

// `number` may be read only when `numeric` is set, and `boolean` only for kind Bool. A text can be
// numeric as well, so the kind alone does not decide how two values compare.
struct Value {
  ValueKind kind = ValueKind::Null;
  double number = 0;
  bool boolean = false;
  bool numeric = false;  // a number, or a text that parses wholly as one
  std::string text;      // the text form (numbers as written or as the cell's text)
};

// The first character is tested so that words a number parser might accept, such as "nan", stay
// texts. "-3.5" goes on to the parser; "" and "x1" do not.
bool LooksNumeric(std::string_view s, double& out) {
  if (s.empty()) return false;
  const char c = s[0];
  if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) return false;
  return TryParseValue(s, out);
}

Value FromCell(const DataValue& cell) {
  Value v;
  v.text = cell.Text();
  switch (cell.Kind()) {
    case DataValueKind::Null:
      v.kind = ValueKind::Null;
      break;
    case DataValueKind::Boolean:
      v.kind = ValueKind::Bool;
      // The flag is read back from the cell's text, so the spelling must match exactly; "true"
      // would count as false.
      v.boolean = cell.Text() == "True";
      break;
    case DataValueKind::Integer:
    case DataValueKind::Float:
      v.kind = ValueKind::Number;
      v.numeric = TryParseValue(std::string_view(cell.Text()), v.number);
      break;
    case DataValueKind::String:
    case DataValueKind::Json:
      v.kind = ValueKind::Text;
      v.numeric = LooksNumeric(cell.Text(), v.number);
      break;
  }
  return v;
}

// Case-insensitive matching rests on upper-casing, so both sides of a text comparison must pass
// through here.
std::u16string Fold(std::string_view s) { return ToUpper(Utf8ToUtf16(s)); }

}  // namespace

struct Operand {
  bool isColumn = false;
  size_t column = 0;  // index into the filter's column names
  Value literal;
};

enum class NodeKind { Or, And, Not, Compare, Like, In, IsNull, Lone };
enum class CompareOp { Eq, Ne, Lt, Gt, Le, Ge };

// `kind` decides which fields count: Or and And use all kids, Not uses kids[0], Compare uses lhs,
// rhs and op, Like uses lhs and the like fields, In uses lhs and list, IsNull and Lone use lhs.
// `negate` is read for Like, In and IsNull.
struct DataFilter::Node {
  NodeKind kind = NodeKind::Lone;
  std::vector<std::shared_ptr<const Node>> kids;
  Operand lhs, rhs;
  CompareOp op = CompareOp::Eq;
  std::vector<Operand> list;
  bool negate = false;
  std::u16string likeCore;  // folded
  bool likeStart = false, likeEnd = false;
  std::shared_ptr<const std::vector<std::string>> names;  // set on the root only
};

namespace {

using NodePtr = std::shared_ptr<const DataFilter::Node>;

enum class Tok { End, Name, String, Number, LParen, RParen, Comma, Op };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // name, string contents, number text, operator
  bool bracketed = false;
};

[[noreturn]] void Syntax(const std::string& what) {
  throw FormatError("Syntax error in the filter expression: " + what + ".");
}

// Every byte of a non-ASCII UTF-8 character is 0x80 or above, so such names stay whole without
// decoding. The parameter is unsigned because a plain char could be negative there.
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `word` must be given in upper case, since only the token is upper-cased. A bracketed name is
// never a keyword, which lets [In] or [Null] name a column.
bool KeywordIs(const Token& t, std::string_view word) {
  if (t.kind != Tok::Name || t.bracketed || t.text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (ToUpperAscii(t.text[i]) != word[i]) return false;
  return true;
}

// Recursive descent with one token of lookahead: cur_ is the next token not yet consumed, and each
// parse method leaves it on the first token that is not its own. The parser keeps only a view, so
// the expression text must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s), maxDepth_(DataSettings::MaxFilterDepth.Get()) { Advance(); }

  NodePtr ParseAll(std::vector<std::string>& names) {
    names_ = &names;
    NodePtr n = ParseOr();
    // The grammar stops at the first token it cannot use, so leftovers must be refused here;
    // otherwise "a = 1 b" would pass as "a = 1".
    if (cur_.kind != Tok::End) Syntax("unexpected '" + cur_.text + "'");
    return n;
  }

 private:
  void Advance() { cur_ = Lex(); }

  // Past the end it returns an End token, however often it is called.
  Token Lex() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n')) ++pos_;
    Token t;
    if (pos_ >= s_.size()) return t;
    const char c = s_[pos_];
    if (c == '(' || c == ')' || c == ',') {
      t.kind = c == '(' ? Tok::LParen : c == ')' ? Tok::RParen : Tok::Comma;
      t.text = std::string(1, c);
      ++pos_;
      return t;
    }
    if (c == '[') {
      const size_t close = s_.find(']', pos_ + 1);
      if (close == std::string_view::npos) Syntax("missing ']'");
      t.kind = Tok::Name;
      t.bracketed = true;
      t.text = std::string(s_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      return t;
    }
    if (c == '\'') {
      ++pos_;
      t.kind = Tok::String;
      for (;;) {
        if (pos_ >= s_.size()) Syntax("unterminated text literal");
        if (s_[pos_] == '\'') {
          // A doubled quote stands for one quote inside the literal: 'it''s' yields it's. A single
          // quote ends it.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
            t.text.push_back('\'');
            pos_ += 2;
            continue;
          }
          ++pos_;
          return t;
        }
        t.text.push_back(s_[pos_++]);
      }
    }
    // The language has no subtraction, so '-' can only be the sign of a number.
    if (IsDigit(c) || (c == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1])) ||
        (c == '-' && pos_ + 1 < s_.size() && (IsDigit(s_[pos_ + 1]) || s_[pos_ + 1] == '.'))) {
      const size_t start = pos_;
      if (c == '-') ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      if (pos_ < s_.size() && s_[pos_] == '.') {
        ++pos_;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
      if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        size_t p = pos_ + 1;
        if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
        if (p >= s_.size() || !IsDigit(s_[p])) Syntax("bad number");
        while (p < s_.size() && IsDigit(s_[p])) ++p;
        pos_ = p;
      }
      // Refuses "12abc" as one bad number instead of splitting it into a number and a name.
      if (pos_ < s_.size() && IsNameChar(static_cast<unsigned char>(s_[pos_]))) Syntax("bad number");
      t.kind = Tok::Number;
      t.text = std::string(s_.substr(start, pos_ - start));
      return t;
    }
    if (IsNameStart(static_cast<unsigned char>(c))) {
      const size_t start = pos_;
      while (pos_ < s_.size() && IsNameChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      t.kind = Tok::Name;
      t.text = std::string(s_.substr(start, pos_ - start));
      return t;
    }
    if (c == '=') {
      ++pos_;
      t.kind = Tok::Op;
      t.text = "=";
      return t;
    }
    if (c == '<' || c == '>') {
      t.kind = Tok::Op;
      t.text = std::string(1, c);
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '=' || (c == '<' && s_[pos_] == '>'))) t.text.push_back(s_[pos_++]);
      return t;
    }
    Syntax(std::string("unexpected character '") + c + "'");
  }

  // Counts the nesting of NOT and parentheses, the two constructs that make the parser recurse.
  // This bounds the stack used here and later in Eval. With a limit of 2, "((a))" passes and
  // "(((a)))" throws.
  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      if (++p.depth_ > p.maxDepth_) throw FormatError("The filter expression is nested too deeply.");
    }
    ~DepthGuard() { --p.depth_; }
  };

  // A chain becomes one flat node: "a OR b OR c" gives a single Or with three kids, so long chains
  // add no depth. A lone operand is returned as it is, without a wrapper.
  NodePtr ParseOr() {
    NodePtr left = ParseAnd();
    if (!KeywordIs(cur_, "OR")) return left;
    auto n = std::make_shared<DataFilter::Node>();
    n->kind = NodeKind::Or;
    n->kids.push_back(left);
    while (KeywordIs(cur_, "OR")) {
      Advance();
      n->kids.push_back(ParseAnd());
    }
    return n;
  }

  NodePtr ParseAnd() {
    NodePtr left = ParseNot();
    if (!KeywordIs(cur_, "AND")) return left;
    auto n = std::make_shared<DataFilter::Node>();
    n->kind = NodeKind::And;
    n->kids.push_back(left);
    while (KeywordIs(cur_, "AND")) {
      Advance();
      n->kids.push_back(ParseNot());
    }
    return n;
  }

  // NOT takes the whole predicate after it, so "NOT a = 1" negates the comparison and not the
  // column.
  NodePtr ParseNot() {
    if (KeywordIs(cur_, "NOT")) {
      DepthGuard g(*this);
      Advance();
      auto n = std::make_shared<DataFilter::Node>();
      n->kind = NodeKind::Not;
      n->kids.push_back(ParseNot());
      return n;
    }
    return ParsePredicate();
  }

  bool IsReserved(const Token& t) {
    for (const char* w : {"AND", "OR", "NOT", "LIKE", "IN", "IS", "NULL"})
      if (KeywordIs(t, w)) return true;
    return false;
  }

  Operand ParseOperand() {
    Operand o;
    if (cur_.kind == Tok::String) {
      o.literal.kind = ValueKind::Text;
      o.literal.text = cur_.text;
      o.literal.numeric = LooksNumeric(o.literal.text, o.literal.number);
    } else if (cur_.kind == Tok::Number) {
      o.literal.kind = ValueKind::Number;
      o.literal.text = cur_.text;
      o.literal.numeric = TryParseValue(std::string_view(cur_.text), o.literal.number);
      // The lexer lets "-." through as a number token without a digit, so the conversion has to be
      // checked.
      if (!o.literal.numeric) Syntax("bad number '" + cur_.text + "'");
    } else if (KeywordIs(cur_, "TRUE") || KeywordIs(cur_, "FALSE")) {
      o.literal.kind = ValueKind::Bool;
      o.literal.boolean = KeywordIs(cur_, "TRUE");
      o.literal.text = o.literal.boolean ? "True" : "False";
    } else if (cur_.kind == Tok::Name && !IsReserved(cur_)) {
      o.isColumn = true;
      // Each mention gets its own entry, repeated names included: "a = 1 OR a = 2" records a
      // twice, at positions 0 and 1. Resolve keeps this order, so the position also indexes its
      // ordinals.
      o.column = names_->size();
      names_->push_back(cur_.text);
    } else {
      Syntax(cur_.kind == Tok::End ? std::string("the expression ends early") : "unexpected '" + cur_.text + "'");
    }
    Advance();
    return o;
  }

  // Keeps columns out of IN lists, which is why Eval can read the `literal` of each list entry
  // directly.
  Operand ParseLiteral() {
    if (cur_.kind == Tok::Name && !KeywordIs(cur_, "TRUE") && !KeywordIs(cur_, "FALSE"))
      Syntax("a literal was expected");
    return ParseOperand();
  }

  // Parentheses group conditions and leave no node of their own. They do not form values: in "(a)
  // = 1" the '=' is left over and refused.
  NodePtr ParsePredicate() {
    if (cur_.kind == Tok::LParen) {
      DepthGuard g(*this);
      Advance();
      NodePtr inner = ParseOr();
      if (cur_.kind != Tok::RParen) Syntax("missing ')'");
      Advance();
      return inner;
    }
    auto n = std::make_shared<DataFilter::Node>();
    n->lhs = ParseOperand();
    if (cur_.kind == Tok::Op) {
      n->kind = NodeKind::Compare;
      const std::string op = cur_.text;
      n->op = op == "="    ? CompareOp::Eq
              : op == "<>" ? CompareOp::Ne
              : op == "<"  ? CompareOp::Lt
              : op == ">"  ? CompareOp::Gt
              : op == "<=" ? CompareOp::Le
                           : CompareOp::Ge;
      Advance();
      n->rhs = ParseOperand();
      return n;
    }
    bool negate = false;
    if (KeywordIs(cur_, "NOT")) {
      negate = true;
      Advance();
      if (!KeywordIs(cur_, "LIKE") && !KeywordIs(cur_, "IN")) Syntax("LIKE or IN expected after NOT");
    }
    if (KeywordIs(cur_, "LIKE")) {
      Advance();
      if (cur_.kind != Tok::String) Syntax("LIKE needs a text pattern");
      std::string p = cur_.text;
      Advance();
      n->kind = NodeKind::Like;
      n->negate = negate;
      // One wildcard is taken from each end, and the rest is the text to find: '%ab*' sets both
      // flags with core AB. A pattern of just '%' sets likeStart alone with an empty core, and
      // every text ends with the empty text, so it still matches.
      if (!p.empty() && (p.front() == '%' || p.front() == '*')) {
        n->likeStart = true;
        p.erase(0, 1);
      }
      if (!p.empty() && (p.back() == '%' || p.back() == '*')) {
        n->likeEnd = true;
        p.pop_back();
      }
      if (p.find_first_of("%*") != std::string::npos) Syntax("the LIKE pattern has a wildcard inside it");
      n->likeCore = Fold(p);
      return n;
    }
    if (KeywordIs(cur_, "IN")) {
      Advance();
      if (cur_.kind != Tok::LParen) Syntax("IN needs a list in parentheses");
      Advance();
      n->kind = NodeKind::In;
      n->negate = negate;
      n->list.push_back(ParseLiteral());
      while (cur_.kind == Tok::Comma) {
        Advance();
        n->list.push_back(ParseLiteral());
      }
      if (cur_.kind != Tok::RParen) Syntax("missing ')' after the IN list");
      Advance();
      return n;
    }
    if (KeywordIs(cur_, "IS")) {
      Advance();
      n->kind = NodeKind::IsNull;
      if (KeywordIs(cur_, "NOT")) {
        n->negate = true;
        Advance();
      }
      if (!KeywordIs(cur_, "NULL")) Syntax("NULL expected after IS");
      Advance();
      return n;
    }
    // No operator followed, so the operand is itself the condition, as in "active AND x > 1".
    n->kind = NodeKind::Lone;
    return n;
  }

  std::string_view s_;
  size_t pos_ = 0;
  Token cur_;
  int32_t depth_ = 0;
  int32_t maxDepth_;
  std::vector<std::string>* names_ = nullptr;
};

// Holds references to the row and the ordinals, so it must not outlive the call that creates it.
// The ordinals must come from the row's own table.
struct Evaluator {
  const DataRow& row;
  const std::vector<int32_t>& ordinals;

  Value Get(const Operand& o) const {
    if (!o.isColumn) return o.literal;
    return FromCell(row[ordinals[o.column]]);
  }

  // Reduces both values to c = -1, 0 or 1 and then applies the operator. The texts '10' and '9'
  // compare as numbers, so '10' is greater; '10' and '9a' compare as texts, so '10' is smaller.
  static bool Compare(const Value& a, const Value& b, CompareOp op) {
    if (a.kind == ValueKind::Null || b.kind == ValueKind::Null) return false;
    int c;
    if (a.numeric && b.numeric) {
      // NaN has no order, and without this test c would come out as 0, making it equal to every
      // number.
      if (std::isnan(a.number) || std::isnan(b.number)) return false;
      c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    } else {
      // Booleans are never marked numeric and land here by their text: True equals 'true', but not
      // 1, as TRUE and 1 are different texts.
      const std::u16string x = Fold(a.text), y = Fold(b.text);
      c = x.compare(y);
      c = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    switch (op) {
      case CompareOp::Eq:
        return c == 0;
      case CompareOp::Ne:
        return c != 0;
      case CompareOp::Lt:
        return c < 0;
      case CompareOp::Gt:
        return c > 0;
      case CompareOp::Le:
        return c <= 0;
      case CompareOp::Ge:
        return c >= 0;
    }
    return false;
  }

  static bool Like(const Value& v, const DataFilter::Node& n) {
    if (v.kind == ValueKind::Null) return false;
    const std::u16string t = Fold(v.text);
    const std::u16string& p = n.likeCore;
    if (n.likeStart && n.likeEnd) return t.find(p) != std::u16string::npos;
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the core.
    if (n.likeStart) return t.size() >= p.size() && t.compare(t.size() - p.size(), p.size(), p) == 0;
    // compare clips the range to the text's length, so a text shorter than the core is simply
    // unequal.
    if (n.likeEnd) return t.compare(0, p.size(), p) == 0;
    return t == p;
  }

  // Or and And stop at the first kid that settles the result.
  bool Eval(const DataFilter::Node& n) const {
    switch (n.kind) {
      case NodeKind::Or:
        for (const auto& k : n.kids)
          if (Eval(*k)) return true;
        return false;
      case NodeKind::And:
        for (const auto& k : n.kids)
          if (!Eval(*k)) return false;
        return true;
      case NodeKind::Not:
        return !Eval(*n.kids[0]);
      case NodeKind::Compare:
        return Compare(Get(n.lhs), Get(n.rhs), n.op);
      case NodeKind::Like:
        return Like(Get(n.lhs), n) != n.negate;
      case NodeKind::In: {
        const Value v = Get(n.lhs);
        if (v.kind == ValueKind::Null) return false;
        bool found = false;
        for (const auto& o : n.list)
          if (Compare(v, o.literal, CompareOp::Eq)) {
            found = true;
            break;
          }
        return found != n.negate;
      }
      case NodeKind::IsNull:
        return (Get(n.lhs).kind == ValueKind::Null) != n.negate;
      case NodeKind::Lone: {
        const Value v = Get(n.lhs);
        // Only a real boolean counts; the text 'True' or the number 1 does not match.
        return v.kind == ValueKind::Bool && v.boolean;
      }
    }
    return false;
  }
};

// Returns one ordinal per entry of `names`, in the same order, as Operand::column indexes both. An
// empty name, written [], is never found and raises the error.
std::vector<int32_t> Resolve(const DataTable& table, const std::vector<std::string>& names) {
  std::vector<int32_t> ordinals;
  ordinals.reserve(names.size());
  for (const auto& name : names) {
    const int32_t i = table.Columns().IndexOf(name);
    if (i < 0) throw ArgumentError("Cannot find column [" + name + "].");
    ordinals.push_back(i);
  }
  return ordinals;
}

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

DataFilter DataFilter::Parse(std::string_view expression) {
  auto names = std::make_shared<std::vector<std::string>>();
  Parser p(expression);
  NodePtr body = p.ParseAll(*names);
  // The extra And with one kid leaves the result unchanged. It gives a node that is still
  // writable, where `names` can be stored, since the parsed body is already const.
  auto root = std::make_shared<Node>();
  root->kind = NodeKind::And;
  root->kids.push_back(std::move(body));
  root->names = std::move(names);
  DataFilter f;
  f.root_ = std::move(root);
  return f;
}

bool DataFilter::Matches(const DataTable& table, const DataRow& row) const {
  const auto ordinals = Resolve(table, *root_->names);
  return Evaluator{row, ordinals}.Eval(*root_);
}

std::vector<const DataRow*> Select(const DataTable& table, std::string_view filterExpression) {
  std::vector<const DataRow*> out;
  if (IsBlank(filterExpression)) {
    for (const auto& r : table.Rows()) out.push_back(&r);
    return out;
  }
  const DataFilter f = DataFilter::Parse(filterExpression);
  // Resolved once for the whole scan and before it, so an unknown column is reported even when the
  // table has no rows.
  const auto ordinals = Resolve(table, *f.root_->names);
  for (const auto& r : table.Rows())
    if (Evaluator{r, ordinals}.Eval(*f.root_)) out.push_back(&r);
  return out;
}

}  // namespace Net
