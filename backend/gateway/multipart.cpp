/*
 * Reads multipart/form-data: one function takes the boundary from the content type, the other uses
 * it to cut the body into parts. Both rely on the same header parameter parser, for the content
 * type and for each part's disposition. The body is walked once, front to back, with a single
 * position that stands on a delimiter's dashes at the start of each round.
 */
#include "backend/gateway/multipart.h"

#include <cctype>

#include "backend/gateway/http_types.h"

namespace kestrio::gateway {

namespace {

std::string lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which bytes above 127 can
  // be as plain char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "form-data; name=\"a\"; filename=\"b\"": the value before the first ";" and the
// parameters after it (names lower-cased, quoted values unescaped).
std::vector<std::pair<std::string, std::string>> headerParams(const std::string& value, std::string* head) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = value.find(';');
  *head = lower(trim(value.substr(0, i)));
  // Each round starts with i on a semicolon; npos ends the loop.
  while (i != std::string::npos && i < value.size()) {
    ++i;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    size_t eq = value.find_first_of("=;", i);
    // A parameter without "=" is dropped, and parsing resumes at the next semicolon.
    if (eq == std::string::npos || value[eq] == ';') {
      i = eq;
      continue;
    }
    std::string key = lower(trim(value.substr(i, eq - i)));
    std::string v;
    i = eq + 1;
    if (i < value.size() && value[i] == '"') {
      // A semicolon inside quotes belongs to the value, and a backslash keeps the character after
      // it: "a;b\"c" gives a;b"c.
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        v += value[i];
      }
      i = value.find(';', i);
    } else {
      size_t semi = value.find(';', i);
      v = trim(value.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
      i = semi;
    }
    out.emplace_back(key, v);
  }
  return out;
}

}  // namespace

std::string multipartBoundary(const std::string& contentType) {
  std::string head;
  auto params = headerParams(contentType, &head);
  if (head != "multipart/form-data") return {};
  for (const auto& [k, v] : params)
    if (k == "boundary") return v;
  return {};
}

// On failure, parts may already hold those read before the break, so callers must go by the return
// value. The error is written only on failure.
bool parseMultipart(const QByteArray& body, const std::string& boundary, std::vector<MultipartPart>* parts,
                    std::string* error) {
  parts->clear();
  if (boundary.empty() || boundary.size() > 200) {
    *error = "missing multipart boundary";
    return false;
  }
  const QByteArray dash = "--" + QByteArray::fromStdString(boundary);
  // Every delimiter but one at the very start of the body includes the line break before it, which
  // is therefore not part of the data.
  const QByteArray next = "\r\n" + dash;
  qsizetype pos = 0;
  if (!body.startsWith(dash)) {
    pos = body.indexOf(next);  // a preamble before the first delimiter
    if (pos < 0) {
      *error = "no multipart delimiter in the body";
      return false;
    }
    pos += 2;
  }
  while (true) {
    pos += dash.size();
    // Two dashes close the body, and whatever follows is ignored. Past the end mid() gives an
    // empty array, so a body cut off here fails the line-end check below.
    if (body.mid(pos, 2) == "--") return true;
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    if (body.mid(pos, 2) != "\r\n") {
      *error = "a multipart delimiter is not followed by a line end";
      return false;
    }
    pos += 2;
    MultipartPart part;
    // The part's head: header lines up to an empty line.
    while (true) {
      qsizetype eol = body.indexOf("\r\n", pos);
      if (eol < 0) {
        *error = "a multipart part has no end to its head";
        return false;
      }
      std::string line = body.mid(pos, eol - pos).toStdString();
      pos = eol + 2;
      if (line.empty()) break;
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = lower(trim(line.substr(0, colon)));
      std::string value = trim(line.substr(colon + 1));
      if (name == "content-disposition") {
        std::string head;
        for (const auto& [k, v] : headerParams(value, &head)) {
          if (k == "name") part.name = v;
          if (k == "filename") {
            // Set even for an empty filename, which is what browsers send for a file field left
            // blank.
            part.isFile = true;
            part.filename = v;
          }
        }
      } else if (name == "content-type") {
        part.contentType = value;
      }
    }
    qsizetype end = body.indexOf(next, pos);
    if (end < 0) {
      *error = "a multipart part is not closed by its delimiter";
      return false;
    }
    // With data "hi" starting at 50, end is 52 and the position moves to 54, past the CRLF and
    // onto the dashes. An empty part has end equal to pos.
    part.data = body.mid(pos, end - pos);
    parts->push_back(std::move(part));
    pos = end + 2;
  }
}

}  // namespace kestrio::gateway
