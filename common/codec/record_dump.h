#pragma once
// The readable form of a record's fields that the generated dump()s write, for
// logs and test failures: texts quoted, enumerations in their text form, nested
// records and list items dumped in turn, absent fields as null.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace kestrio::codec::dump {

inline void field(std::ostream& out, const std::optional<std::string>& v) {
  if (v) {
    out << '"' << *v << '"';
  } else {
    out << "null";
  }
}

inline void field(std::ostream& out, const std::optional<std::int64_t>& v) {
  if (v) {
    out << *v;
  } else {
    out << "null";
  }
}

inline void field(std::ostream& out, const std::optional<bool>& v) {
  if (v) {
    out << (*v ? "true" : "false");
  } else {
    out << "null";
  }
}

inline void field(std::ostream& out, const std::optional<std::vector<std::optional<std::string>>>& v) {
  if (!v) {
    out << "null";
    return;
  }
  out << '[';
  for (std::size_t i = 0; i < v->size(); ++i) {
    out << (i ? ", " : "");
    field(out, (*v)[i]);
  }
  out << ']';
}

// An enumeration (its text form, found beside the enumeration) or a nested record.
template <typename T>
void field(std::ostream& out, const std::optional<T>& v) {
  if (!v) {
    out << "null";
  } else if constexpr (std::is_enum_v<T>) {
    out << textForm(*v);
  } else {
    out << v->dump();
  }
}

template <typename R>
void field(std::ostream& out, const std::optional<std::vector<std::optional<R>>>& v) {
  if (!v) {
    out << "null";
    return;
  }
  out << '[';
  for (std::size_t i = 0; i < v->size(); ++i) {
    out << (i ? ", " : "");
    if ((*v)[i]) {
      out << (*v)[i]->dump();
    } else {
      out << "null";
    }
  }
  out << ']';
}

}  // namespace kestrio::codec::dump
