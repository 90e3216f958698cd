#pragma once
// multipart/form-data bodies (RFC 7578), as browsers and the standard clients send
// uploads: the parts with their names, file names, content types and bytes.
#include <QByteArray>
#include <string>
#include <vector>

namespace kestrio::gateway {

struct MultipartPart {
  std::string name;
  bool isFile = false;  // the part had a filename parameter
  std::string filename;
  std::string contentType;  // empty when the part named none
  QByteArray data;
};

// The boundary parameter of a multipart/form-data content type, or empty when the
// type is another one or names no boundary.
std::string multipartBoundary(const std::string& contentType);

// Splits body at the boundary. False with a reason when the framing is broken
// (no opening delimiter, a part without its head, no closing delimiter).
bool parseMultipart(const QByteArray& body, const std::string& boundary, std::vector<MultipartPart>* parts,
                    std::string* error);

}  // namespace kestrio::gateway
