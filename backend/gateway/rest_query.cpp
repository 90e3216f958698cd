/*
 * Turns the query parameters of a table request into parsed structures, then renders those as SQL
 * text with numbered placeholders. parseSelect yields a tree of columns and embeds, while
 * parseScopes groups filters, order and paging by the dotted path of the embed they apply to, with
 * the empty path for the root table. SqlBuilder then walks both: selectList resolves each embed
 * through the foreign keys and looks up its scope by the same path. User values are appended to
 * one shared parameter list, whereas column names are first looked up in the relation and then
 * quoted. Functions that take a QueryError fill it before they return false, so callers just pass
 * the failure up.
 */
#include "backend/gateway/rest_query.h"

#include <cctype>
#include <set>

#include "backend/gateway/http_types.h"

namespace kestrio::gateway {

namespace {

QueryError parseError(const std::string& message, const std::string& details = {}) {
  return {400, "PGRST100", message, details, {}};
}

// Splits at sep outside parentheses and double quotes.
std::vector<std::string> splitTop(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      cur += c;
      if (c == '\\' && i + 1 < s.size()) {
        // Copies the escaped character together with its backslash, so that an escaped quote does
        // not end the quoted stretch.
        cur += s[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == sep && depth == 0) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  out.push_back(cur);
  return out;
}

// Strips one pair of surrounding quotes and resolves backslash escapes; text that is not quoted at
// both ends comes back unchanged.
std::string unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      // The bound i + 2 keeps an escape from swallowing the closing quote: a backslash directly
      // before that quote is copied as a plain character.
      if (s[i] == '\\' && i + 2 < s.size()) {
        out += s[++i];
      } else {
        out += s[i];
      }
    }
    return out;
  }
  return s;
}

// Splits a column reference into its name and JSON path. For "data->a->>b" the name is "data" and
// the path is a (as JSON), then b (as text). The column's existence is not checked here but in
// fieldSql, where the relation is known.
bool parseField(const std::string& text, Field* f, QueryError* err) {
  std::string s = trim(text);
  size_t pos = s.find("->");
  std::string name = pos == std::string::npos ? s : s.substr(0, pos);
  f->name = unquote(name);
  if (f->name.empty()) {
    *err = parseError("failed to parse field", text);
    return false;
  }
  f->path.clear();
  while (pos != std::string::npos) {
    // Both arrows begin with "->", so the search finds either one, and this test decides whether
    // to skip two or three characters.
    bool asText = s.compare(pos, 3, "->>") == 0;
    size_t start = pos + (asText ? 3 : 2);
    size_t next = s.find("->", start);
    std::string key = s.substr(start, next == std::string::npos ? std::string::npos : next - start);
    if (key.empty()) {
      *err = parseError("failed to parse json path", text);
      return false;
    }
    f->path.push_back({unquote(key), asText});
    pos = next;
  }
  return true;
}

// The cast name is written into the SQL as text, not bound as a parameter, so parseItem accepts
// only the exact lower-case spellings in this set.
const std::set<std::string> kCasts = {"text",        "int",     "integer", "int4",   "int8", "bigint",
                                      "smallint",    "numeric", "float4",  "float8", "real", "double precision",
                                      "bool",        "boolean", "json",    "jsonb",  "date", "timestamp",
                                      "timestamptz", "time",    "uuid",    "varchar"};

// Declared ahead because parseItems and parseItem call each other for nested embeds.
bool parseItem(const std::string& raw, SelectItem* item, QueryError* err);

bool parseItems(const std::string& text, std::vector<SelectItem>* out, QueryError* err) {
  out->clear();
  // Blank text is valid and leaves the list empty, which selectList later treats as "all columns".
  // An empty piece between commas, as in "a,,b", is an error raised by parseItem.
  if (trim(text).empty()) return true;
  for (const std::string& part : splitTop(text, ',')) {
    SelectItem item;
    if (!parseItem(part, &item, err)) return false;
    out->push_back(std::move(item));
  }
  return true;
}

// Tries the forms in a fixed order: star, spread, alias prefix, embed with parentheses, then plain
// field with an optional cast. The alias has to come off first, since what follows it may be
// either an embed or a field.
bool parseItem(const std::string& raw, SelectItem* item, QueryError* err) {
  std::string s = trim(raw);
  if (s.empty()) {
    *err = parseError("failed to parse select parameter", raw);
    return false;
  }
  if (s == "*") {
    item->kind = SelectItem::Kind::Star;
    return true;
  }
  if (s.rfind("...", 0) == 0) {
    *err = parseError("spread embedding is not supported by this gateway", raw);
    return false;
  }
  size_t paren = s.find('(');
  // alias: a single ':' before any '(' and not part of '::'.
  for (size_t i = 0; i < s.size() && (paren == std::string::npos || i < paren); ++i) {
    // A quoted name may itself contain ':', so the scan jumps to its closing quote.
    if (s[i] == '"') {
      size_t close = s.find('"', i + 1);
      if (close == std::string::npos) break;
      i = close;
      continue;
    }
    if (s[i] == ':') {
      // A double colon starts a cast, so "price::text" has no alias, while "p:price::text" has
      // alias "p" and leaves "price::text" to be parsed.
      if (i + 1 < s.size() && s[i + 1] == ':') break;
      item->alias = unquote(trim(s.substr(0, i)));
      s = trim(s.substr(i + 1));
      // The alias was cut off the front of s, so the earlier position of '(' no longer fits.
      paren = s.find('(');
      break;
    }
    // Once a JSON path begins, a later ':' can no longer introduce an alias.
    if (s[i] == '-' && i + 1 < s.size() && s[i + 1] == '>') break;
  }
  if (paren != std::string::npos) {
    if (s.back() != ')') {
      *err = parseError("failed to parse select parameter", raw);
      return false;
    }
    item->kind = SelectItem::Kind::Embed;
    std::string head = s.substr(0, paren);
    // For "orders!inner(id,total)" the head is "orders!inner": the first part is the embed name
    // and the rest become hints, here "inner". Hints are stored unchecked and interpreted in
    // resolveEmbed and selectList.
    std::vector<std::string> parts = splitTop(head, '!');
    item->embedName = unquote(trim(parts[0]));
    for (size_t i = 1; i < parts.size(); ++i) item->hints.push_back(trim(parts[i]));
    // Takes the text between the first '(' and the final ')': "a(b)" has length 4 and '(' at 1, so
    // one character from position 2 is passed on.
    return parseItems(s.substr(paren + 1, s.size() - paren - 2), &item->children, err);
  }
  item->kind = SelectItem::Kind::Field;
  size_t cast = s.find("::");
  if (cast != std::string::npos) {
    item->cast = trim(s.substr(cast + 2));
    // The cast is removed before parseField runs; otherwise it would end up in the column name or
    // the last path key.
    s = s.substr(0, cast);
    if (!kCasts.count(item->cast)) {
      *err = parseError("unsupported cast", item->cast);
      return false;
    }
  }
  return parseField(s, &item->field, err);
}

void skipSpaces(const std::string& s, size_t* i) {
  while (*i < s.size() && (s[*i] == ' ' || s[*i] == '\t')) ++*i;
}

// A double-quoted text at s[*i] with \" and \\ escapes; *i moves past the closing quote.
bool readQuoted(const std::string& s, size_t* i, std::string* out) {
  // On failure neither *i nor *out is changed, which lets readItem fall back to reading the same
  // text unquoted.
  if (*i >= s.size() || s[*i] != '"') return false;
  std::string v;
  for (size_t j = *i + 1; j < s.size(); ++j) {
    if (s[j] == '\\' && j + 1 < s.size()) {
      v += s[++j];
    } else if (s[j] == '"') {
      *out = std::move(v);
      *i = j + 1;
      return true;
    } else {
      v += s[j];
    }
  }
  return false;
}

// One element of an in-list, or a value inside a logic tree: a quoted text when its
// closing quote stands right before "," or ")" (or the end), otherwise everything up
// to the next "," or ")", quotes and "(" included. In a tree an array literal {a,b}
// keeps its commas.
std::string readItem(const std::string& s, size_t* i, bool allowArray) {
  // Works on a copy of the position, because a quoted text followed by something other than a
  // delimiter is read again from its start. For example "a"b,c gives the item "a"b with its quotes
  // kept.
  size_t at = *i;
  std::string v;
  if (readQuoted(s, &at, &v) && (at >= s.size() || s[at] == ',' || s[at] == ')')) {
    *i = at;
    return v;
  }
  if (allowArray && *i < s.size() && s[*i] == '{') {
    // Only a flat array literal qualifies: if another '{' comes before the '}', or there is no
    // '}', the text is read as an ordinary item that stops at the first comma or parenthesis.
    size_t close = s.find_first_of("{}", *i + 1);
    if (close != std::string::npos && s[close] == '}') {
      v = s.substr(*i, close + 1 - *i);
      *i = close + 1;
      return v;
    }
  }
  // The delimiter itself is not consumed; callers look at s[*i] to tell a further item from the
  // end of the list.
  size_t end = s.find_first_of(",)", *i);
  if (end == std::string::npos) end = s.size();
  v = s.substr(*i, end - *i);
  *i = end;
  return v;
}

// "(a,"b,c",d)" at s[*i]; *i moves past the ")" and any blanks after it.
bool readList(const std::string& s, size_t* i, std::vector<std::string>* out, QueryError* err) {
  // The message quotes the text from *i, which is still the start of the list at each failure
  // because progress is kept in the local position "at".
  auto fail = [&]() {
    *err = parseError("failed to parse filter (in." + s.substr(std::min(*i, s.size())) + ")",
                      "expected a list in parentheses");
    return false;
  };
  out->clear();
  if (*i >= s.size() || s[*i] != '(') return fail();
  size_t at = *i + 1;
  skipSpaces(s, &at);
  // "()" is a valid empty list. It is handled apart because the loop below would read one empty
  // string from it.
  if (at < s.size() && s[at] == ')') {
    *i = at + 1;
    skipSpaces(s, i);
    return true;
  }
  while (true) {
    out->push_back(readItem(s, &at, false));
    // The text ended before a ')', so the list is incomplete. A trailing comma before the ')' is
    // accepted and adds an empty string: "(a,)" gives "a" and "".
    if (at >= s.size()) return fail();
    if (s[at] == ')') break;
    ++at;  // the ","
  }
  *i = at + 1;
  skipSpaces(s, i);
  return true;
}

// "[not.]op[(modifier)].value" from s[*i] into n (field already set). At the top level
// the value is the whole rest; inside a tree it ends at the next "," or ")".
bool readOperation(const std::string& s, size_t* i, bool inTree, FilterNode* n, QueryError* err) {
  // Keeps the start, so that an error shows the whole operation even after *i has moved past
  // "not." or the operator.
  const size_t from = *i;
  auto fail = [&](const std::string& details) {
    *err = parseError("failed to parse filter (" + s.substr(from) + ")", details);
    return false;
  };
  // "not.eq.5" sets negate, then reads op "eq" and value "5". The flag is only ever set here, not
  // cleared, so the node must arrive with it false.
  if (s.compare(*i, 4, "not.") == 0) {
    n->negate = true;
    *i += 4;
  }
  size_t opEnd = s.find_first_of(".(", *i);
  if (opEnd == std::string::npos) return fail("expected operator.value");
  n->op = s.substr(*i, opEnd - *i);
  *i = opEnd;
  if (s[*i] == '(') {
    size_t close = s.find(')', *i);
    // The modifier needs a closing parenthesis with a '.' right after it, as in "eq(any).{1,2}";
    // the increment below the block relies on *i standing on that dot.
    if (close == std::string::npos || close + 1 >= s.size() || s[close + 1] != '.') return fail({});
    std::string mod = s.substr(*i + 1, close - *i - 1);
    // For the text search operators the parentheses hold a language, as in "fts(english).cat"; for
    // the others only "any" and "all" are accepted.
    if (n->op == "fts" || n->op == "plfts" || n->op == "phfts" || n->op == "wfts") {
      n->lang = mod;
    } else if (mod == "any" || mod == "all") {
      n->modifier = mod;
    } else {
      return fail("unknown modifier " + mod);
    }
    *i = close + 1;  // the "." after the modifier
  }
  ++*i;  // the "." before the value
  // Operators other than "in" take a single text. Whether the operator exists is not checked here;
  // filterSql rejects unknown ones.
  if (n->op == "in") {
    // Text after a complete list is ignored, as the hosted service ignores it.
    return readList(s, i, &n->list, err);
  }
  if (inTree) {
    n->value = readItem(s, i, true);
  } else {
    n->value = s.substr(*i);
    *i = s.size();
  }
  return true;
}

// Declared ahead because a tree item may itself be a tree.
bool readTree(const std::string& s, size_t* i, FilterNode* n, QueryError* err);

bool readTreeItem(const std::string& s, size_t* i, FilterNode* n, QueryError* err) {
  // Each prefix includes its '(', so a column whose name merely starts with "and" or "or" is not
  // taken for a group.
  for (const char* prefix : {"not.and(", "not.or(", "and(", "or("}) {
    std::string p = prefix;
    if (s.compare(*i, p.size(), p) == 0) {
      n->negate = p.rfind("not.", 0) == 0;
      n->logic = true;
      // "or(" occurs only in the two OR prefixes, so this one search covers the negated and the
      // plain form.
      n->isOr = p.find("or(") != std::string::npos;
      *i += p.size() - 1;
      return readTree(s, i, n, err);
    }
  }
  // column.op.value; the column may be quoted.
  bool quoted = false;
  size_t dot = std::string::npos;
  // Looks for the first dot outside quotes, so "a.b".eq.1 with a quoted column splits after the
  // closing quote. A ',' or ')' met earlier means the item has no operator.
  for (size_t j = *i; j < s.size(); ++j) {
    if (s[j] == '"') quoted = !quoted;
    if (s[j] == '.' && !quoted) {
      dot = j;
      break;
    }
    if (!quoted && (s[j] == ',' || s[j] == ')')) break;
  }
  if (dot == std::string::npos) {
    *err = parseError("failed to parse logic tree (" + s + ")");
    return false;
  }
  if (!parseField(s.substr(*i, dot - *i), &n->field, err)) return false;
  *i = dot + 1;
  return readOperation(s, i, true, n, err);
}

// "(item,item,...)" at s[*i]; *i moves past the ")".
bool readTree(const std::string& s, size_t* i, FilterNode* n, QueryError* err) {
  if (*i >= s.size() || s[*i] != '(') {
    *err = parseError("failed to parse logic tree (" + s + ")");
    return false;
  }
  ++*i;
  // Each pass reads one item and then requires ',' or ')'. An empty group "()" fails in
  // readTreeItem, so a tree that parses has at least one child.
  while (true) {
    skipSpaces(s, i);
    FilterNode child;
    if (!readTreeItem(s, i, &child, err)) return false;
    n->children.push_back(std::move(child));
    skipSpaces(s, i);
    if (*i >= s.size()) {
      *err = parseError("failed to parse logic tree (" + s + ")", "missing \")\"");
      return false;
    }
    if (s[*i] == ')') break;
    if (s[*i] != ',') {
      *err = parseError("failed to parse logic tree (" + s + ")", "unexpected \"" + std::string(1, s[*i]) + "\"");
      return false;
    }
    ++*i;
  }
  ++*i;
  return true;
}

// Text after a complete tree is ignored, as the hosted service ignores it.
bool parseLogic(const std::string& expr, FilterNode* n, QueryError* err) {
  size_t i = 0;
  skipSpaces(expr, &i);
  return readTree(expr, &i, n, err);
}

bool parseOpValue(const std::string& expr, FilterNode* n, QueryError* err) {
  size_t i = 0;
  return readOperation(expr, &i, false, n, err);
}

// Accepts digits only, so signs, blanks and empty text are rejected. The limit of 18 digits keeps
// the number within long long, so std::stoll cannot throw for range.
bool parseInteger(const std::string& s, long long* out) {
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *out = std::stoll(s);
  return true;
}

// Maps operator names to SQL operators. The lookup decides what is written into the statement, so
// a new entry must be valid SQL between a column expression and a parameter. "in", "is" and the
// text search names are absent because filterSql handles them before it looks here.
const std::map<std::string, std::string> kOps = {{"eq", "="},
                                                 {"neq", "<>"},
                                                 {"gt", ">"},
                                                 {"gte", ">="},
                                                 {"lt", "<"},
                                                 {"lte", "<="},
                                                 {"like", "LIKE"},
                                                 {"ilike", "ILIKE"},
                                                 {"match", "~"},
                                                 {"imatch", "~*"},
                                                 {"cs", "@>"},
                                                 {"cd", "<@"},
                                                 {"ov", "&&"},
                                                 {"sl", "<<"},
                                                 {"sr", ">>"},
                                                 {"nxr", "&<"},
                                                 {"nxl", "&>"},
                                                 {"adj", "-|-"},
                                                 {"isdistinct", "IS DISTINCT FROM"}};

}  // namespace

// Builds a PostgreSQL array literal with each element in quotes, so commas, braces, empty strings
// and the word NULL stay ordinary text. The items a and b,c become {"a","b,c"}, and an empty list
// becomes {}.
std::string pgArrayLiteral(const std::vector<std::string>& items) {
  std::string out = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  out += '}';
  return out;
}

bool parseSelect(const std::string& text, std::vector<SelectItem>* out, QueryError* err) {
  return parseItems(text, out, err);
}

// The key picks the form: a logic word makes the value a tree such as "(a.eq.1,b.gt.2)", and any
// other key is a field whose value is "op.value". An embed prefix must already be removed, as
// parseScopes does.
bool parseFilter(const std::string& key, const std::string& value, FilterNode* out, QueryError* err) {
  if (key == "or" || key == "and" || key == "not.or" || key == "not.and") {
    out->logic = true;
    out->negate = key.rfind("not.", 0) == 0;
    out->isOr = key == "or" || key == "not.or";
    return parseLogic(value, out, err);
  }
  if (!parseField(key, &out->field, err)) return false;
  return parseOpValue(value, out, err);
}

// Appends to *out without clearing it, so a repeated order parameter adds further, lower-ranked
// terms. Empty terms are skipped.
bool parseOrder(const std::string& text, std::vector<OrderTerm>* out, QueryError* err) {
  for (const std::string& raw : splitTop(text, ',')) {
    std::string s = trim(raw);
    if (s.empty()) continue;
    OrderTerm t;
    std::vector<std::string> parts = splitTop(s, '.');
    // Takes suffixes off the end: "name.desc.nullslast" loses "nullslast", then "desc", and leaves
    // "name". At least one part always stays, so a column called "desc" can still be ordered by.
    while (parts.size() > 1) {
      const std::string& last = parts.back();
      if (last == "asc")
        t.desc = false;
      else if (last == "desc")
        t.desc = true;
      else if (last == "nullsfirst")
        t.nulls = 1;
      else if (last == "nullslast")
        t.nulls = 2;
      else
        break;
      parts.pop_back();
    }
    std::string field;
    // Puts back the dots of parts that were not suffixes, so an unknown suffix stays in the field
    // name.
    for (size_t i = 0; i < parts.size(); ++i) field += (i ? "." : "") + parts[i];
    if (field.find('(') != std::string::npos) {
      *err = parseError("ordering by an embedded resource is not supported by this gateway", s);
      return false;
    }
    if (!parseField(field, &t.field, err)) return false;
    out->push_back(std::move(t));
  }
  return true;
}

// Sorts the parameters into scopes by path. "orders.items.id" goes to scope "orders.items" under
// the name "id", while "id" goes to the root. Filters in a scope accumulate, whereas a repeated
// limit or offset overwrites the earlier one.
bool parseScopes(const std::vector<std::pair<std::string, std::string>>& query, std::map<std::string, Scope>* out,
                 QueryError* err) {
  // These parameters are not filters; without this set they would be parsed as conditions on
  // columns of the same name.
  static const std::set<std::string> reserved = {"select", "columns", "on_conflict", "apikey"};
  (*out)[""];
  for (const auto& [key, value] : query) {
    if (reserved.count(key)) continue;
    std::string path;
    std::string name = key;
    // Keys with a JSON arrow are kept whole, as are the two negated logic words, whose dot does
    // not separate an embed path.
    if (key != "not.or" && key != "not.and" && key.find("->") == std::string::npos) {
      size_t dot = key.rfind('.');
      if (dot != std::string::npos) {
        path = key.substr(0, dot);
        name = key.substr(dot + 1);
        // The split at the last dot leaves "orders.not.or" as "orders.not" and "or"; this moves
        // "not" back to the name, giving path "orders" and name "not.or".
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".not") == 0 && (name == "or" || name == "and")) {
          path = path.substr(0, path.size() - 4);
          name = "not." + name;
        } else if (path == "not" && (name == "or" || name == "and")) {
          path.clear();
          name = key;
        }
      }
    }
    Scope& scope = (*out)[path];
    if (name == "order") {
      if (!parseOrder(value, &scope.order, err)) return false;
    } else if (name == "limit" || name == "offset") {
      long long n = 0;
      if (!parseInteger(value, &n)) {
        *err = parseError("\"failed to parse " + name + " parameter (" + value + ")\"");
        return false;
      }
      (name == "limit" ? scope.limit : scope.offset) = n;
    } else {
      FilterNode f;
      if (!parseFilter(name, value, &f, err)) return false;
      scope.filters.push_back(std::move(f));
    }
  }
  return true;
}

// Uses the SQLSTATE that PostgreSQL assigns to an undefined column, though the check is made here
// against the known columns.
QueryError columnNotFound(const Relation& rel, const std::string& column) {
  return {400, "42703", "column " + rel.name + "." + column + " does not exist", {}, {}};
}

// Appends the value and returns its 1-based placeholder, so the third value becomes $3. Equal
// values are not merged. Numbers follow the order of calls rather than the position in the final
// SQL, so fragments may be joined in another order, but the list must not be reordered.
std::string SqlBuilder::param(const std::string& value) {
  params_->push_back(value);
  return "$" + std::to_string(params_->size());
}

bool SqlBuilder::fieldSql(const Relation& rel, const std::string& alias, const Field& f, std::string* out,
                          QueryError* err) {
  if (!rel.column(f.name)) {
    *err = columnNotFound(rel, f.name);
    return false;
  }
  std::string sql = alias + "." + quoteIdent(f.name);
  for (const JsonPathSeg& seg : f.path) {
    // A key made of digits, with an optional leading minus, is cast to int so that it selects an
    // array element; other keys are cast to text. "0" and "-1" are indexes, while "-" and "1a" are
    // keys.
    bool index = !seg.key.empty() &&
                 (std::isdigit(static_cast<unsigned char>(seg.key[0])) || (seg.key[0] == '-' && seg.key.size() > 1));
    if (index) {
      for (size_t i = seg.key[0] == '-' ? 1 : 0; i < seg.key.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(seg.key[i]))) index = false;
    }
    sql += seg.asText ? "->>" : "->";
    sql += param(seg.key) + (index ? "::int" : "::text");
  }
  *out = sql;
  return true;
}

// Renders one node, calling itself for the children of a logic group. The group is put in
// parentheses so that an OR inside it keeps its meaning when where joins it to other conditions
// with AND.
bool SqlBuilder::filterSql(const Relation& rel, const std::string& alias, const FilterNode& n, std::string* out,
                           QueryError* err) {
  std::string sql;
  if (n.logic) {
    std::vector<std::string> parts;
    for (const FilterNode& c : n.children) {
      std::string p;
      if (!filterSql(rel, alias, c, &p, err)) return false;
      parts.push_back(p);
    }
    if (parts.empty()) {
      sql = "TRUE";
    } else {
      for (size_t i = 0; i < parts.size(); ++i) sql += (i ? (n.isOr ? " OR " : " AND ") : "") + parts[i];
      sql = "(" + sql + ")";
    }
  } else {
    std::string expr;
    if (!fieldSql(rel, alias, n.field, &expr, err)) return false;
    if (n.op == "in") {
      // The whole list travels as one array parameter, so the SQL has the same shape for any
      // length. An empty list gives {} and matches no row.
      sql = expr + " = ANY(" + param(pgArrayLiteral(n.list)) + ")";
    } else if (n.op == "is") {
      std::string v;
      // The keyword is compared without regard to case and written as fixed SQL, because IS takes
      // a keyword and not a parameter.
      for (char c : n.value) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (v == "null")
        sql = expr + " IS NULL";
      else if (v == "not_null")
        sql = expr + " IS NOT NULL";
      else if (v == "true")
        sql = expr + " IS TRUE";
      else if (v == "false")
        sql = expr + " IS FALSE";
      else if (v == "unknown")
        sql = expr + " IS UNKNOWN";
      else {
        *err = parseError("failed to parse filter (is." + n.value + ")");
        return false;
      }
    } else if (n.op == "fts" || n.op == "plfts" || n.op == "phfts" || n.op == "wfts") {
      std::string fn = n.op == "fts"     ? "to_tsquery"
                       : n.op == "plfts" ? "plainto_tsquery"
                       : n.op == "phfts" ? "phraseto_tsquery"
                                         : "websearch_to_tsquery";
      std::string lang = n.lang.empty() ? "" : param(n.lang) + "::regconfig, ";
      sql = expr + " @@ " + fn + "(" + lang + param(n.value) + ")";
    } else {
      auto it = kOps.find(n.op);
      if (it == kOps.end()) {
        *err = parseError("failed to parse filter (" + n.op + "." + n.value + ")", "unknown operator " + n.op);
        return false;
      }
      std::string value = n.value;
      // '*' stands for '%' in patterns, so "like.a*" binds "a%". This happens before the modifier
      // is applied, so it also reaches the patterns inside an array such as {a*,b*}.
      if (n.op == "like" || n.op == "ilike")
        for (char& c : value)
          if (c == '*') c = '%';
      // With a modifier the value is an array literal from the request: "eq(any).{1,2}" becomes =
      // ANY($1) with {1,2} bound.
      if (!n.modifier.empty()) {
        sql = expr + " " + it->second + (n.modifier == "any" ? " ANY(" : " ALL(") + param(value) + ")";
      } else {
        sql = expr + " " + it->second + " " + param(value);
      }
    }
  }
  *out = n.negate ? "NOT (" + sql + ")" : sql;
  return true;
}

// Joins the filters with AND and leaves out the word WHERE. Without filters the result is empty,
// so callers must test for that before they append it.
bool SqlBuilder::where(const Relation& rel, const std::string& alias, const std::vector<FilterNode>& filters,
                       std::string* out, QueryError* err) {
  std::string sql;
  for (const FilterNode& f : filters) {
    std::string p;
    if (!filterSql(rel, alias, f, &p, err)) return false;
    sql += (sql.empty() ? "" : " AND ") + p;
  }
  *out = sql;
  return true;
}

bool SqlBuilder::orderBy(const Relation& rel, const std::string& alias, const std::vector<OrderTerm>& order,
                         std::string* out, QueryError* err) {
  std::string sql;
  for (const OrderTerm& t : order) {
    std::string expr;
    if (!fieldSql(rel, alias, t.field, &expr, err)) return false;
    sql += (sql.empty() ? "" : ", ") + expr + (t.desc ? " DESC" : " ASC");
    // When no nulls rule was given, nothing is written and PostgreSQL's default applies: nulls
    // last for ascending order, first for descending.
    if (t.nulls == 1) sql += " NULLS FIRST";
    if (t.nulls == 2) sql += " NULLS LAST";
  }
  *out = sql;
  return true;
}

// A negative limit means no limit, while a limit of 0 is written and returns no rows. An offset of
// 0 is left out, having no effect. With 10 and 20, on an empty parameter list, the result is "
// LIMIT $1::bigint OFFSET $2::bigint".
std::string SqlBuilder::paging(long long limit, long long offset) {
  std::string sql;
  if (limit >= 0) sql += " LIMIT " + param(std::to_string(limit)) + "::bigint";
  if (offset > 0) sql += " OFFSET " + param(std::to_string(offset)) + "::bigint";
  return sql;
}

// Finds the single foreign key that links parent and target, in either direction. The target is
// looked up in the parent's schema only. No match and several matches are separate errors, and the
// latter lists the constraint names that can serve as a hint.
bool SqlBuilder::resolveEmbed(const Relation& parent, const SelectItem& item, Join* join, QueryError* err) {
  const Relation* target = cat_.relation(parent.schema, item.embedName);
  auto noRelationship = [&]() {
    *err = {
        400,
        "PGRST200",
        "Could not find a relationship between '" + parent.name + "' and '" + item.embedName + "' in the schema cache",
        "Searched for a foreign key relationship between '" + parent.name + "' and '" + item.embedName +
            "' in the schema '" + parent.schema + "', but no matches were found.",
        {}};
    return false;
  };
  if (!target) return noRelationship();
  std::string hint;
  for (const std::string& h : item.hints)
    if (h != "inner" && h != "left") hint = h;
  std::vector<Join> candidates;
  std::vector<std::string> names;
  for (const ForeignKey& fk : cat_.foreignKeys()) {
    bool matchesHint = hint.empty() || fk.name == hint || (fk.cols.size() == 1 && fk.cols[0] == hint);
    if (!matchesHint) continue;
    // The parent holds the key, so there is at most one target row. If orders.customer_id refers
    // to customers.id, embedding customers in orders stores the pair (customer_id, id), parent
    // column first.
    if (fk.from == parent.oid && fk.to == target->oid) {
      Join j{target, true, {}};
      for (size_t i = 0; i < fk.cols.size(); ++i) j.cols.emplace_back(fk.cols[i], fk.refCols[i]);
      candidates.push_back(j);
      names.push_back(fk.name);
    }
    // The target holds the key, so there may be many rows, and the columns are swapped to keep the
    // parent column first. A table that refers to itself is excluded here and is therefore
    // resolved only as to-one.
    if (fk.from == target->oid && fk.to == parent.oid && parent.oid != target->oid) {
      Join j{target, false, {}};
      for (size_t i = 0; i < fk.cols.size(); ++i) j.cols.emplace_back(fk.refCols[i], fk.cols[i]);
      candidates.push_back(j);
      names.push_back(fk.name);
    }
  }
  if (candidates.empty()) return noRelationship();
  if (candidates.size() > 1) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    *err = {300, "PGRST201",
            "Could not embed because more than one relationship was found for '" + parent.name + "' and '" +
                item.embedName + "'",
            list, "Try changing '" + item.embedName + "' to one of the relationship names: " + list};
    return false;
  }
  *join = candidates[0];
  return true;
}

// Builds the column list for one level and calls itself for each embed, which becomes a correlated
// subquery returning JSON. EXISTS conditions for inner embeds are appended to *innerJoins, and the
// caller must add them to its own WHERE; the recursive step does so through childInner.
bool SqlBuilder::selectList(const Relation& rel, const std::string& alias, const std::vector<SelectItem>& items,
                            const std::map<std::string, Scope>& scopes, const std::string& prefix, std::string* out,
                            std::string* innerJoins, QueryError* err) {
  std::vector<std::string> cols;
  std::vector<SelectItem> all = items;
  if (all.empty()) {
    SelectItem star;
    star.kind = SelectItem::Kind::Star;
    all.push_back(star);
  }
  for (const SelectItem& item : all) {
    if (item.kind == SelectItem::Kind::Star) {
      for (const Column& c : rel.columns)
        cols.push_back(alias + "." + quoteIdent(c.name) + " AS " + quoteIdent(c.name));
      continue;
    }
    if (item.kind == SelectItem::Kind::Field) {
      std::string expr;
      if (!fieldSql(rel, alias, item.field, &expr, err)) return false;
      if (!item.cast.empty()) expr = "CAST(" + expr + " AS " + item.cast + ")";
      std::string name = item.alias;
      // An unnamed JSON path is called after its last key, so "data->a->>b" comes out as "b".
      if (name.empty()) name = item.field.path.empty() ? item.field.name : item.field.path.back().key;
      cols.push_back(expr + " AS " + quoteIdent(name));
      continue;
    }
    Join join;
    if (!resolveEmbed(rel, item, &join, err)) return false;
    const Relation& target = *join.target;
    std::string name = item.alias.empty() ? item.embedName : item.alias;
    std::string path = prefix.empty() ? name : prefix + "." + name;
    Scope scope;
    auto it = scopes.find(path);
    // The scope is looked up by alias first and then by the embed's own name, so for
    // "c:customers(name)" both "c.name" and "customers.name" filters apply, though not together:
    // the alias scope wins if it exists.
    if (it == scopes.end() && !item.alias.empty()) {
      std::string byName = prefix.empty() ? item.embedName : prefix + "." + item.embedName;
      it = scopes.find(byName);
    }
    if (it != scopes.end()) scope = it->second;
    auto joinCond = [&](const std::string& childAlias) {
      std::string cond;
      for (const auto& [pc, cc] : join.cols)
        cond +=
            (cond.empty() ? "" : " AND ") + childAlias + "." + quoteIdent(cc) + " = " + alias + "." + quoteIdent(pc);
      return cond;
    };
    std::string child = newAlias();
    std::string childCols, childInner, childWhere, childOrder;
    if (!selectList(target, child, item.children, scopes, path, &childCols, &childInner, err)) return false;
    if (!where(target, child, scope.filters, &childWhere, err)) return false;
    if (!orderBy(target, child, scope.order, &childOrder, err)) return false;
    // The join condition is never dropped, even without filters, since it ties the subquery to the
    // current parent row. Filters here restrict the embedded rows; on their own they do not remove
    // the parent.
    std::string cond = joinCond(child);
    if (!childWhere.empty()) cond += " AND " + childWhere;
    if (!childInner.empty()) cond += " AND " + childInner;
    std::string from = quoteIdent(target.schema) + "." + quoteIdent(target.name) + " AS " + child;
    std::string rowAlias = "_r" + child.substr(2);
    std::string sub = "SELECT " + childCols + " FROM " + from + " WHERE " + cond;
    if (join.toOne) {
      // The scalar subquery may return one row at most, hence LIMIT 1. Without a matching row the
      // column is null.
      cols.push_back("(SELECT row_to_json(" + rowAlias + ") FROM (" + sub + " LIMIT 1) " + rowAlias + ") AS " +
                     quoteIdent(name));
    } else {
      // Order and paging go inside the subquery, so json_agg receives rows already sorted and cut,
      // separately for each parent row.
      if (!childOrder.empty()) sub += " ORDER BY " + childOrder;
      sub += paging(scope.limit, scope.offset);
      // json_agg over no rows gives NULL; coalesce turns that into an empty array.
      cols.push_back("coalesce((SELECT json_agg(" + rowAlias + ") FROM (" + sub + ") " + rowAlias +
                     "), '[]'::json) AS " + quoteIdent(name));
    }
    bool inner = false;
    for (const std::string& h : item.hints)
      if (h == "inner") inner = true;
    if (inner) {
      // The existence test gets its own alias, and the filters are rendered a second time for it,
      // which binds their values again under new placeholder numbers.
      std::string ex = newAlias();
      std::string exWhere, exInner, exCols;
      if (!where(target, ex, scope.filters, &exWhere, err)) return false;
      std::string exCond = joinCond(ex);
      if (!exWhere.empty()) exCond += " AND " + exWhere;
      std::string exists = "EXISTS (SELECT 1 FROM " + quoteIdent(target.schema) + "." + quoteIdent(target.name) +
                           " AS " + ex + " WHERE " + exCond + ")";
      *innerJoins += (innerJoins->empty() ? "" : " AND ") + exists;
    }
  }
  std::string sql;
  for (size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + cols[i];
  *out = sql;
  return true;
}

}  // namespace kestrio::gateway
