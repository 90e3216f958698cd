// Writes the C++ message classes and the codec of one terminal group from the
// group's table (tables/<group>.json). Both deliverables compile the same output,
// so their type bytes and field orders cannot drift apart.
//
//   kestrio_message_generator <table.json> <out.h> <out.cpp> <include name of out.h>
//
// Field kinds: "text", "int" (64-bit), "flag", "texts" (list of texts),
// "enum:<Name>", "record:<Class>" (nested, untagged), "records:<Class>" (list of
// tagged records). A class's type byte is 128 + its place in the group's class
// names sorted byte by byte.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Field {
  std::string name;
  std::string kind;    // text, int, flag, texts, enum, record, records
  std::string target;  // enumeration or class name
};

struct Class {
  std::string name;
  std::vector<Field> fields;
  int typeByte = 0;
};

struct Enum {
  std::string name;
  std::vector<std::string> values;
};

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "kestrio_message_generator: " << what << "\n";
  std::exit(1);
}

std::string cppType(const Field& f) {
  if (f.kind == "text") return "std::optional<std::string>";
  if (f.kind == "int") return "std::optional<std::int64_t>";
  if (f.kind == "flag") return "std::optional<bool>";
  if (f.kind == "texts") return "std::optional<std::vector<std::string>>";
  if (f.kind == "enum" || f.kind == "record") return "std::optional<" + f.target + ">";
  return "std::optional<std::vector<std::optional<" + f.target + ">>>";
}

std::string readExpr(const Field& f, size_t i, const std::map<std::string, Enum>& enums) {
  const std::string at = "fields[" + std::to_string(i) + "]";
  if (f.kind == "text") return "kestrio::codec::fields::text(" + at + ")";
  if (f.kind == "int") return "kestrio::codec::fields::integer(" + at + ")";
  if (f.kind == "flag") return "kestrio::codec::fields::flag(" + at + ")";
  if (f.kind == "texts") return "kestrio::codec::fields::texts(" + at + ")";
  if (f.kind == "enum") {
    return "kestrio::codec::fields::enumeration<" + f.target + ">(" + at + ", " +
           std::to_string(enums.at(f.target).values.size()) + ", \"" + f.target + "\")";
  }
  if (f.kind == "record") return "kestrio::codec::fields::nested<" + f.target + ">(" + at + ")";
  return "kestrio::codec::fields::records<" + f.target + ">(" + at + ")";
}

std::string writeExpr(const Field& f) {
  if (f.kind == "enum") return "kestrio::codec::fields::enumValue(" + f.name + ")";
  if (f.kind == "record") return "kestrio::codec::fields::nestedValue(" + f.name + ")";
  if (f.kind == "records") return "kestrio::codec::fields::recordsValue(" + f.name + ")";
  return "kestrio::codec::fields::toValue(" + f.name + ")";
}

// Nested classes must be declared before the classes that hold them by value.
void order(const std::string& name, const std::map<std::string, Class>& classes, std::set<std::string>& done,
           std::set<std::string>& busy, std::vector<std::string>& out) {
  if (done.count(name)) return;
  if (busy.count(name)) fail("records nest in a cycle at " + name);
  busy.insert(name);
  for (const Field& f : classes.at(name).fields) {
    if (f.kind == "record" || f.kind == "records") order(f.target, classes, done, busy, out);
  }
  busy.erase(name);
  done.insert(name);
  out.push_back(name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) fail("usage: <table.json> <out.h> <out.cpp> <include name of out.h>");
  std::ifstream in(argv[1]);
  if (!in) fail(std::string("cannot read ") + argv[1]);
  nlohmann::ordered_json table;
  try {
    table = nlohmann::ordered_json::parse(in);
  } catch (const std::exception& e) {
    fail(std::string(argv[1]) + ": " + e.what());
  }

  const std::string group = table.at("group").get<std::string>();
  const std::string ns = "POSLink" + group;
  const std::string codec = "POSLink" + group + "ApiCodecSerializer";

  std::map<std::string, Enum> enums;
  std::vector<std::string> enumOrder;
  for (const auto& e : table.at("enums")) {
    Enum en{e.at("name").get<std::string>(), e.at("values").get<std::vector<std::string>>()};
    if (en.values.empty()) fail("enumeration " + en.name + " has no values");
    if (!enums.emplace(en.name, en).second) fail("enumeration " + en.name + " twice");
    enumOrder.push_back(en.name);
  }

  std::map<std::string, Class> classes;  // std::map: byte-wise name order
  for (const auto& c : table.at("classes")) {
    Class cl{c.at("name").get<std::string>(), {}, 0};
    std::set<std::string> names;
    for (const auto& f : c.at("fields")) {
      Field field{f.at(0).get<std::string>(), f.at(1).get<std::string>(), {}};
      const auto colon = field.kind.find(':');
      if (colon != std::string::npos) {
        field.target = field.kind.substr(colon + 1);
        field.kind = field.kind.substr(0, colon);
      }
      static const std::set<std::string> kinds = {"text", "int", "flag", "texts", "enum", "record", "records"};
      if (!kinds.count(field.kind)) fail(cl.name + "." + field.name + ": unknown kind " + field.kind);
      if (!names.insert(field.name).second) fail(cl.name + "." + field.name + " twice");
      cl.fields.push_back(field);
    }
    if (!classes.emplace(cl.name, cl).second) fail("class " + cl.name + " twice");
  }
  if (classes.size() > 128) fail("a group holds at most 128 classes");
  int next = 128;
  for (auto& [name, cl] : classes) cl.typeByte = next++;
  for (const auto& [name, cl] : classes) {
    for (const Field& f : cl.fields) {
      if (f.kind == "enum" && !enums.count(f.target)) fail(name + "." + f.name + ": no enumeration " + f.target);
      if ((f.kind == "record" || f.kind == "records") && !classes.count(f.target))
        fail(name + "." + f.name + ": no class " + f.target);
    }
  }
  std::vector<std::string> declOrder;
  std::set<std::string> done, busy;
  for (const auto& [name, cl] : classes) order(name, classes, done, busy, declOrder);

  std::ostringstream h;
  h << "#pragma once\n"
    << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "// The " << group << " group's message records and codec.\n"
    << "#include <cstddef>\n#include <cstdint>\n#include <optional>\n#include <string>\n#include <utility>\n#include "
       "<vector>\n\n"
    << "#include \"common/codec/record_fields.h\"\n#include \"common/codec/standard_codec.h\"\n\n"
    << "namespace " << ns << " {\n\n";
  for (const std::string& name : enumOrder) {
    const Enum& en = enums.at(name);
    h << "enum class " << name << " : std::int32_t {\n";
    for (size_t i = 0; i < en.values.size(); ++i) h << "  " << en.values[i] << " = " << i << ",\n";
    h << "};\ninline constexpr std::size_t k" << name << "Count = " << en.values.size() << ";\n\n";
  }
  for (const std::string& name : declOrder) {
    const Class& cl = classes.at(name);
    h << "struct " << name << " final : kestrio::codec::Record {\n"
      << "  static constexpr const char* kClassName = \"" << name << "\";\n"
      << "  static constexpr std::uint8_t kTypeByte = " << cl.typeByte << ";\n"
      << "  static constexpr std::size_t kFieldCount = " << cl.fields.size() << ";\n\n";
    h << "  " << name << "() = default;\n  " << (cl.fields.size() == 1 ? "explicit " : "") << name << "(";
    for (size_t i = 0; i < cl.fields.size(); ++i)
      h << (i ? ", " : "") << cppType(cl.fields[i]) << " " << cl.fields[i].name << "_";
    h << ")\n      : ";
    for (size_t i = 0; i < cl.fields.size(); ++i)
      h << (i ? ", " : "") << cl.fields[i].name << "(std::move(" << cl.fields[i].name << "_))";
    h << " {}\n\n";
    for (const Field& f : cl.fields) h << "  " << cppType(f) << " " << f.name << ";\n";
    h << "\n  const char* className() const override { return kClassName; }\n"
      << "  bool equals(const kestrio::codec::Record& other) const override;\n"
      << "  // The field list, in declaration order.\n"
      << "  kestrio::codec::List encode() const;\n"
      << "  // Rebuilds the record from a field list; throws std::out_of_range for a short\n"
      << "  // list or an unknown enumeration index, kestrio::codec::TypeError for a wrong kind.\n"
      << "  static " << name << " decode(const kestrio::codec::List& fields);\n"
      << "};\n"
      << "bool operator==(const " << name << "& a, const " << name << "& b);\n\n";
  }
  h << "// The group's codec: the standard encoding plus the records above.\n"
    << "class " << codec << " final : public kestrio::codec::StandardCodec {\n public:\n"
    << "  void writeValue(kestrio::codec::Writer& writer, const kestrio::codec::Value& value) const override;\n"
    << "  kestrio::codec::Value readValueOfType(std::uint8_t type, kestrio::codec::Reader& reader) const override;\n"
    << "  static const " << codec << "& instance();\n};\n\n"
    << "}  // namespace " << ns << "\n";

  std::ostringstream c;
  c << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "#include \"" << argv[4] << "\"\n\n#include <typeinfo>\n\nnamespace " << ns << " {\n\n"
    << "using kestrio::codec::List;\nusing kestrio::codec::Value;\n\n";
  for (const std::string& name : declOrder) {
    const Class& cl = classes.at(name);
    c << "bool operator==(const " << name << "& a, const " << name << "& b) {\n  return true";
    for (const Field& f : cl.fields) c << " &&\n         a." << f.name << " == b." << f.name;
    c << ";\n}\n\n";
    c << "bool " << name << "::equals(const kestrio::codec::Record& other) const {\n"
      << "  const auto* same = dynamic_cast<const " << name << "*>(&other);\n"
      << "  return same != nullptr && *this == *same;\n}\n\n";
    c << "List " << name << "::encode() const {\n  List fields;\n  fields.reserve(kFieldCount);\n";
    for (const Field& f : cl.fields) c << "  fields.push_back(" << writeExpr(f) << ");\n";
    c << "  return fields;\n}\n\n";
    c << name << " " << name << "::decode(const List& fields) {\n"
      << "  kestrio::codec::fields::requireCount(fields, kFieldCount, kClassName);\n"
      << "  " << name << " record;\n";
    for (size_t i = 0; i < cl.fields.size(); ++i)
      c << "  record." << cl.fields[i].name << " = " << readExpr(cl.fields[i], i, enums) << ";\n";
    c << "  return record;\n}\n\n";
  }
  c << "void " << codec << "::writeValue(kestrio::codec::Writer& writer, const Value& value) const {\n"
    << "  if (const auto* held = std::get_if<kestrio::codec::RecordPtr>(&value.storage()); held && *held) {\n"
    << "    const kestrio::codec::Record& record = **held;\n";
  for (const auto& [name, cl] : classes) {
    c << "    if (typeid(record) == typeid(" << name << ")) {\n"
      << "      writer.putByte(" << name << "::kTypeByte);\n"
      << "      writeValue(writer, Value(static_cast<const " << name << "&>(record).encode()));\n"
      << "      return;\n    }\n";
  }
  c << "  }\n  StandardCodec::writeValue(writer, value);\n}\n\n";
  c << "namespace {\ntemplate <typename R>\nValue readRecord(const " << codec
    << "& codec, kestrio::codec::Reader& reader) {\n"
    << "  const Value body = codec.readValue(reader);\n"
    << "  if (!body.is<List>()) throw kestrio::codec::DecodeError(std::string(R::kClassName) + \" without its field "
       "list\");\n"
    << "  return Value(std::make_shared<R>(R::decode(body.as<List>())));\n}\n}  // namespace\n\n";
  c << "Value " << codec << "::readValueOfType(std::uint8_t type, kestrio::codec::Reader& reader) const {\n"
    << "  switch (type) {\n";
  for (const auto& [name, cl] : classes)
    c << "    case " << cl.typeByte << ": return readRecord<" << name << ">(*this, reader);\n";
  c << "    default: return StandardCodec::readValueOfType(type, reader);\n  }\n}\n\n";
  c << "const " << codec << "& " << codec << "::instance() {\n  static const " << codec
    << " codec;\n  return codec;\n}\n\n}  // namespace " << ns << "\n";

  auto write = [](const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    if (!out) fail(std::string("cannot write ") + path);
  };
  write(argv[2], h.str());
  write(argv[3], c.str());
  return 0;
}
