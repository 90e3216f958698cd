/*
 * Encodes a text-format query result as one JSON array, appended straight to the caller's buffer.
 * The column types are mapped to kinds and the object keys escaped once, before any row is
 * written; each value is then copied, quoted or reshaped by its column's kind. An unlisted type, a
 * binary column or an unfamiliar date or time text ends the attempt with false, so the result is
 * encoded whole or not at all.
 */
#include "backend/gateway/row_json.h"

#include <cstring>
#include <vector>

namespace kestrio::gateway {
namespace {

// The types written here, by their fixed OIDs.
enum class RowJsonKind { raw, number, boolean, string, date, timestamp };

// On false, kind is left unset, and one such column makes rowsToJson refuse the whole result
// before it writes anything.
bool rowJsonKindOf(Oid type, RowJsonKind* kind) {
  switch (type) {
    case 20:    // int8
    case 21:    // int2
    case 23:    // int4
    case 114:   // json: its text as stored
    case 3802:  // jsonb: its canonical text is what json_agg writes
      *kind = RowJsonKind::raw;
      return true;
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
      *kind = RowJsonKind::number;
      return true;
    case 16:
      *kind = RowJsonKind::boolean;
      return true;
    case 18:    // "char"
    case 19:    // name
    case 25:    // text
    case 1042:  // bpchar
    case 1043:  // varchar
    case 2950:  // uuid
      *kind = RowJsonKind::string;
      return true;
    case 1082:
      *kind = RowJsonKind::date;
      return true;
    case 1114:  // timestamp
    case 1184:  // timestamptz
      *kind = RowJsonKind::timestamp;
      return true;
    default:
      return false;
  }
}

// As PostgreSQL's escape_json: the short escapes, other control characters as \u00xx.
void rowJsonString(const char* s, int n, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  // Start of the bytes not yet copied. Plain stretches are appended in one go when an escape or
  // the end is reached.
  const char* run = s;
  const char* end = s + n;
  for (const char* p = s; p < end; ++p) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative, pass for control
    // characters and be escaped one by one.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out->append(run, p);
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\b': out->append("\\b"); break;
      case '\f': out->append("\\f"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        out->append("\\u00");
        out->push_back(kHex[c >> 4]);
        out->push_back(kHex[c & 15]);
    }
    run = p + 1;
  }
  out->append(run, end);
  out->push_back('"');
}

// Moves p past the digits it accepts, even when it returns false. With limits 2, 2 the text "123"
// gives true and leaves p on the "3", so the caller's next check has to reject the leftover.
bool rowJsonDigits(const char*& p, const char* end, int atLeast, int atMost = 1 << 30) {
  int n = 0;
  while (p < end && *p >= '0' && *p <= '9' && n < atMost) ++p, ++n;
  return n >= atLeast;
}

// A JSON number's grammar; PostgreSQL quotes numeric and float texts outside it (NaN, Infinity).
bool rowJsonIsNumber(const char* p, int n) {
  const char* end = p + n;
  if (p < end && *p == '-') ++p;
  // A leading zero stands alone: for "012" p stops at the "1" and the final end test fails.
  if (p < end && *p == '0') {
    ++p;
  } else if (!rowJsonDigits(p, end, 1)) {
    return false;
  }
  if (p < end && *p == '.' && !rowJsonDigits(++p, end, 1)) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!rowJsonDigits(p, end, 1)) return false;
  }
  return p == end;
}

bool rowJsonSpecialTime(const char* s, int n) {
  return (n == 8 && std::memcmp(s, "infinity", 8) == 0) || (n == 9 && std::memcmp(s, "-infinity", 9) == 0);
}

// The ISO text of a date ("2026-03-01") is its JSON text; BC years and other date
// styles are left to PostgreSQL.
bool rowJsonDate(const char* s, int n, std::string* out) {
  const char* p = s;
  const char* end = s + n;
  // The year may have more than four digits. "0044-03-15 BC" matches up to the day and then fails
  // p == end, before anything is written.
  if (!rowJsonSpecialTime(s, n) &&
      !(rowJsonDigits(p, end, 4) && p < end && *p++ == '-' && rowJsonDigits(p, end, 2, 2) && p < end &&
        *p++ == '-' && rowJsonDigits(p, end, 2, 2) && p == end))
    return false;
  rowJsonString(s, n, out);
  return true;
}

// "2026-03-01 10:00:00.5+05" as JSON writes it: "2026-03-01T10:00:00.5+05:00" (a zone
// always with its minutes, its seconds when it has them).
bool rowJsonTimestamp(const char* s, int n, std::string* out) {
  if (rowJsonSpecialTime(s, n)) {
    rowJsonString(s, n, out);
    return true;
  }
  const char* p = s;
  const char* end = s + n;
  if (!(rowJsonDigits(p, end, 4) && p < end && *p++ == '-' && rowJsonDigits(p, end, 2, 2) && p < end &&
        *p++ == '-' && rowJsonDigits(p, end, 2, 2)))
    return false;
  // Remembers the separator between date and time, which the output replaces with "T".
  const char* space = p;
  if (!(p < end && *p++ == ' ' && rowJsonDigits(p, end, 2, 2) && p < end && *p++ == ':' &&
        rowJsonDigits(p, end, 2, 2) && p < end && *p++ == ':' && rowJsonDigits(p, end, 2, 2)))
    return false;
  if (p < end && *p == '.' && !rowJsonDigits(++p, end, 1)) return false;
  // Counts the zone's parts: none for a plain timestamp, 1 for "+05", which gets ":00" added, 2
  // for "+05:30" and 3 with seconds.
  int zoneParts = 0;
  if (p < end) {
    if (*p != '+' && *p != '-') return false;
    ++p;
    if (!rowJsonDigits(p, end, 2, 2)) return false;
    zoneParts = 1;
    while (zoneParts < 3 && p < end && *p == ':') {
      ++p;
      if (!rowJsonDigits(p, end, 2, 2)) return false;
      ++zoneParts;
    }
    if (p != end) return false;
  }
  // Output starts only once the whole text has matched, so a refusal leaves no partial value.
  out->push_back('"');
  out->append(s, space);
  out->push_back('T');
  out->append(space + 1, end);
  if (zoneParts == 1) out->append(":00");
  out->push_back('"');
  return true;
}

}  // namespace

bool rowsToJson(const PgResult& r, std::string* out) {
  PGresult* res = r.raw();
  if (!res) return false;
  const int rows = PQntuples(res);
  const int cols = PQnfields(res);
  std::vector<RowJsonKind> kinds(static_cast<size_t>(cols));
  std::vector<std::string> keys(static_cast<size_t>(cols));
  size_t keyBytes = 0;
  for (int c = 0; c < cols; ++c) {
    if (PQfformat(res, c) != 0 || !rowJsonKindOf(PQftype(res, c), &kinds[c])) return false;
    // The opening brace or comma is part of the key: columns id and name give {"id": and ,"name":
    // as ready pieces.
    keys[c] = c == 0 ? "{" : ",";
    const char* name = PQfname(res, c);
    rowJsonString(name, static_cast<int>(std::strlen(name)), &keys[c]);
    keys[c].push_back(':');
    keyBytes += keys[c].size();
  }
  // The buffer may already hold the caller's text, so a failure cuts back to this length rather
  // than clearing it.
  const size_t start = out->size();
  // An estimate for reserve only: 2 for the brackets, 4 per value for its quotes or a null, and 2
  // per row for the closing brace and comma. Escapes may exceed it, and the string then grows.
  size_t guess = 2;
  for (int i = 0; i < rows; ++i)
    for (int c = 0; c < cols; ++c) guess += static_cast<size_t>(PQgetlength(res, i, c)) + 4;
  out->reserve(start + guess + static_cast<size_t>(rows) * (keyBytes + 2));
  out->push_back('[');
  for (int i = 0; i < rows; ++i) {
    if (i > 0) out->push_back(',');
    // With no columns there is no first key to bring the brace, so each row becomes {}.
    if (cols == 0) out->push_back('{');
    for (int c = 0; c < cols; ++c) {
      out->append(keys[c]);
      // Must come before the value is read, since libpq returns an empty string for a null too.
      if (PQgetisnull(res, i, c)) {
        out->append("null");
        continue;
      }
      const char* v = PQgetvalue(res, i, c);
      const int n = PQgetlength(res, i, c);
      bool ok = true;
      switch (kinds[c]) {
        case RowJsonKind::raw: out->append(v, n); break;
        case RowJsonKind::number:
          if (rowJsonIsNumber(v, n)) out->append(v, n);
          else rowJsonString(v, n, out);
          break;
        case RowJsonKind::boolean: out->append(n == 1 && v[0] == 't' ? "true" : "false"); break;
        case RowJsonKind::string: rowJsonString(v, n, out); break;
        case RowJsonKind::date: ok = rowJsonDate(v, n, out); break;
        case RowJsonKind::timestamp: ok = rowJsonTimestamp(v, n, out); break;
      }
      // Also drops the rows already finished: a bad date in row three removes rows one and two.
      if (!ok) {
        out->resize(start);
        return false;
      }
    }
    out->push_back('}');
  }
  out->push_back(']');
  return true;
}

}  // namespace kestrio::gateway
