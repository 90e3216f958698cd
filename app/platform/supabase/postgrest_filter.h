#pragma once
// Filters of a table query, kept as structure until they are written out, so a value
// can never change the shape of the query: reserved characters are quoted, and the
// whole text is percent-encoded when the URL is built.
#include <QString>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::supabase {

// One condition "column op value", or an and/or group of conditions; any node may be negated.
class FilterNode {
 public:
  static FilterNode condition(QString column, QString op, Json value);
  static FilterNode all(std::vector<FilterNode> children);  // and
  static FilterNode any(std::vector<FilterNode> children);  // or
  FilterNode negated() const;

  // The pieces for a query parameter: key "column" / value "op.value" for a
  // condition, key "or" / value "(...)" for a group; "not." in front when negated.
  QString paramKey(const QString& referencedTable = {}) const;
  QString paramValue() const;
  // The form inside a group: "column.op.value" or "or(...)".
  QString treeText() const;

  // Empty when the node can be written; otherwise why not.
  QString problem() const;

 private:
  enum class Kind { condition, all, any };
  Kind kind_ = Kind::condition;
  bool negate_ = false;
  QString column_;
  QString op_;
  Json value_;
  std::vector<FilterNode> children_;

  QString opAndValue(bool inTree) const;
  QString groupText() const;
};

// Short forms for building groups: or_({cond::eq("a", 1), cond::gt("b", 2)}).
namespace cond {
FilterNode eq(QString column, Json value);
FilterNode neq(QString column, Json value);
FilterNode gt(QString column, Json value);
FilterNode gte(QString column, Json value);
FilterNode lt(QString column, Json value);
FilterNode lte(QString column, Json value);
FilterNode like(QString column, QString pattern);
FilterNode ilike(QString column, QString pattern);
FilterNode in(QString column, Json values);  // a JSON array
// The column (JSON or array) contains the value: cs.<value in JSON form>.
FilterNode cs(QString column, Json value);
FilterNode is(QString column, Json value);   // null, true, false, "not_null", "unknown"
FilterNode and_(std::vector<FilterNode> children);
FilterNode or_(std::vector<FilterNode> children);
}  // namespace cond

// A text inside a like/ilike pattern, matching itself: "\\", "%" and "_" are escaped,
// and "*" (the filter syntax's own wildcard) stands for any one character.
QString escapeLikePattern(const QString& text);

// A value written as PostgREST reads it: text as is, numbers and booleans in JSON form, null as "null".
QString filterValueText(const Json& value);
// A list item or a value inside a group: quoted with \" and \\ escapes when it holds
// a character the grammar reserves (, . : ( ) " \ or a blank), or is empty.
QString quoteReserved(const QString& text);
// "(a,"b,c",3)" for an `in` filter; the items of a JSON array.
QString inListText(const Json& values);

}  // namespace kestrio::supabase
