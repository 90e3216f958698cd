/*
 * Builds a tree of conditions and groups and writes it as PostgREST query text. A node has two
 * written forms: a key and a value for a parameter of its own, and a single text for use inside a
 * group, where quoting is stricter. Building never fails; problem() reports what cannot be
 * written, so it has to be asked before the texts are used. Percent-encoding is not done here.
 */
#include "app/platform/supabase/postgrest_filter.h"

#include <QStringList>

namespace kestrio::supabase {
namespace {

bool isKnownOp(const QString& op) {
  static const QStringList ops = {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "in", "is", "cs"};
  return ops.contains(op);
}

}  // namespace

// The text 50%_* becomes 50\%\__ : the percent sign and the underscore are escaped, and the star
// turns into a bare underscore that matches one character.
QString escapeLikePattern(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c == QLatin1Char('*') ? QLatin1Char('_') : c;
  }
  return out;
}

QString filterValueText(const Json& value) {
  if (value.is_null()) return QStringLiteral("null");
  // A string is taken out of its JSON form, since dump() would put quotes around it.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// The dot is reserved too, so even the number 1.5 is quoted when it stands in a list or a group.
QString quoteReserved(const QString& text) {
  static const QString reserved = QStringLiteral(",.:()\"\\");
  bool needsQuotes = text.isEmpty();
  for (QChar c : text) {
    if (reserved.contains(c) || c.isSpace()) {
      needsQuotes = true;
      break;
    }
  }
  if (!needsQuotes) return text;
  QString escaped = text;
  // Backslashes are doubled before quotes are escaped, so the backslashes added for the quotes are
  // not doubled in turn.
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A value that is not an array gives "()"; problem() reports such an "in" condition.
QString inListText(const Json& values) {
  QStringList items;
  if (values.is_array()) {
    for (const Json& item : values) items << quoteReserved(filterValueText(item));
  }
  return QLatin1Char('(') + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

FilterNode FilterNode::condition(QString column, QString op, Json value) {
  FilterNode node;
  node.kind_ = Kind::condition;
  node.column_ = std::move(column);
  node.op_ = std::move(op);
  node.value_ = std::move(value);
  return node;
}

// An empty list is accepted here and reported later by problem() as an empty group.
FilterNode FilterNode::all(std::vector<FilterNode> children) {
  FilterNode node;
  node.kind_ = Kind::all;
  node.children_ = std::move(children);
  return node;
}

FilterNode FilterNode::any(std::vector<FilterNode> children) {
  FilterNode node;
  node.kind_ = Kind::any;
  node.children_ = std::move(children);
  return node;
}

// Works on a copy and flips the flag, so negating twice gives back the plain node.
FilterNode FilterNode::negated() const {
  FilterNode node = *this;
  node.negate_ = !negate_;
  return node;
}

// Goes depth first and returns the first fault found, so one bad condition deep in a group rejects
// the whole tree.
QString FilterNode::problem() const {
  if (kind_ == Kind::condition) {
    if (column_.isEmpty()) return QStringLiteral("filter without a column");
    if (!isKnownOp(op_)) return QStringLiteral("unknown filter operator \"%1\"").arg(op_);
    if (op_ == QLatin1String("in") && !value_.is_array()) return QStringLiteral("in filter needs a list");
    if (op_ == QLatin1String("is")) {
      // These are the words that may follow "is."; opAndValue writes them unquoted even inside a
      // group, which works because none holds a reserved character.
      bool fine = value_.is_null() || value_.is_boolean() ||
                  (value_.is_string() && (value_ == "null" || value_ == "not_null" || value_ == "unknown" ||
                                          value_ == "true" || value_ == "false"));
      if (!fine) return QStringLiteral("is filter takes null, true, false, not_null or unknown");
    }
    return {};
  }
  if (children_.empty()) return QStringLiteral("empty filter group");
  for (const FilterNode& child : children_) {
    QString childProblem = child.problem();
    if (!childProblem.isEmpty()) return childProblem;
  }
  return {};
}

QString FilterNode::opAndValue(bool inTree) const {
  // The list form is the same at both levels, as inListText quotes each item by itself.
  if (op_ == QLatin1String("in")) return op_ + QLatin1Char('.') + inListText(value_);
  QString text = filterValueText(value_);
  if (op_ == QLatin1String("is")) return op_ + QLatin1Char('.') + text;
  // At the top level everything after "op." is the value; inside a group the
  // grammar's separators must be quoted.
  return op_ + QLatin1Char('.') + (inTree ? quoteReserved(text) : text);
}

// Children are written in their tree form, so nested groups recurse through treeText.
QString FilterNode::groupText() const {
  QStringList parts;
  for (const FilterNode& child : children_) parts << child.treeText();
  return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

// For a condition the key is only the column, and its negation goes into the value: age=not.eq.5.
// The table prefix appears only in this key, not in the conditions inside a group.
QString FilterNode::paramKey(const QString& referencedTable) const {
  QString prefix = referencedTable.isEmpty() ? QString() : referencedTable + QLatin1Char('.');
  if (kind_ == Kind::condition) return prefix + column_;
  // A negated group carries its "not." in the key: not.or=(...).
  return prefix + (negate_ ? QStringLiteral("not.") : QString()) +
         QString::fromLatin1(kind_ == Kind::all ? "and" : "or");
}

QString FilterNode::paramValue() const {
  if (kind_ == Kind::condition) return (negate_ ? QStringLiteral("not.") : QString()) + opAndValue(false);
  return groupText();
}

// Inside a group the negation of a condition follows the column, as in age.not.eq.5, while a group
// has it in front, as in not.or(...). An or group of a = 1 and b > 2 has the parameter value
// (a.eq.1,b.gt.2).
QString FilterNode::treeText() const {
  QString negation = negate_ ? QStringLiteral("not.") : QString();
  if (kind_ == Kind::condition) return column_ + QLatin1Char('.') + negation + opAndValue(true);
  return negation + QString::fromLatin1(kind_ == Kind::all ? "and" : "or") + groupText();
}

namespace cond {
FilterNode eq(QString column, Json value) { return FilterNode::condition(std::move(column), "eq", std::move(value)); }
FilterNode neq(QString column, Json value) { return FilterNode::condition(std::move(column), "neq", std::move(value)); }
FilterNode gt(QString column, Json value) { return FilterNode::condition(std::move(column), "gt", std::move(value)); }
FilterNode gte(QString column, Json value) { return FilterNode::condition(std::move(column), "gte", std::move(value)); }
FilterNode lt(QString column, Json value) { return FilterNode::condition(std::move(column), "lt", std::move(value)); }
FilterNode lte(QString column, Json value) { return FilterNode::condition(std::move(column), "lte", std::move(value)); }
// The pattern goes in unchanged, so its wildcards work; text that should match literally goes
// through escapeLikePattern first.
FilterNode like(QString column, QString pattern) {
  return FilterNode::condition(std::move(column), "like", pattern.toStdString());
}
FilterNode ilike(QString column, QString pattern) {
  return FilterNode::condition(std::move(column), "ilike", pattern.toStdString());
}
FilterNode in(QString column, Json values) { return FilterNode::condition(std::move(column), "in", std::move(values)); }
// An array or object is written as its JSON text, for example cs.[1,2]; inside a group the comma
// causes it to be quoted.
FilterNode cs(QString column, Json value) { return FilterNode::condition(std::move(column), "cs", std::move(value)); }
FilterNode is(QString column, Json value) { return FilterNode::condition(std::move(column), "is", std::move(value)); }
FilterNode and_(std::vector<FilterNode> children) { return FilterNode::all(std::move(children)); }
FilterNode or_(std::vector<FilterNode> children) { return FilterNode::any(std::move(children)); }
}  // namespace cond

}  // namespace kestrio::supabase
