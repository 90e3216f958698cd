// Writes the code of one terminal group from the group's table (tables/<group>.json).
// Both deliverables compile the same output, so their type bytes and field orders
// cannot drift apart.
//
//   kestrio_message_generator messages <table.json> <out.h> <include of out.h> <out.cpp>...
//     the message classes, enumerations (with their text forms) and the group codec;
//     the classes are spread over the .cpp files given
//   kestrio_message_generator library <table.json> <out.cpp>
//     the property lists of the terminal library's classes (host/terminal_library)
//   kestrio_message_generator converters <blocks|commands> <table.json> <out.h> <include of out.h>
//                             <include of the messages header> <out.cpp>...
//     ToCom/FromCom between the messages and the library's objects (host/terminal_bridge)
//   kestrio_message_generator samples <table.json> <out.h> <include of out.h> <messages include> <out.cpp>
//     records of every class with every field set, for tests and benchmarks
//   kestrio_message_generator client <table.json> <out.h> <include of out.h> <messages include> <out.cpp>
//     the module's channel client of the group, one coroutine per method (app/poslink2/channels)
//   kestrio_message_generator host <table.json> <out.h> <include of out.h> <messages include> <out.cpp>
//     the program's side of the group in one file: the converters of every library
//     class, the host interface with its channel set-up, and the plugin whose
//     methods run on the terminal call runner (host/terminal_bridge)
//   kestrio_message_generator fieldtables <table.json> <attributes.json> <specs.cpp> <out.h> <include of out.h>
//   <code.cpp>
//     the credit field tables' entries and the code between them and the messages (app/poslink2/field_tables)
//
// Field kinds: "text", "int" (64-bit), "flag", "texts" (list of texts),
// "enum:<Name>", "record:<Class>" (nested, untagged), "records:<Class>" (list of
// tagged records). A class's type byte is 128 + its place in the group's class
// names sorted byte by byte. A class may name its terminal-library class:
// "library": {"progId" (made by the bridge) or "libraryClass" (made by the
// library), "iid", "unused": [places the bridge never touches]}; its properties
// are its fields in order, places counted from 1 with the unused ones skipped.
// "item": true marks a class that only travels as an item of a list. The library
// class's layout is positional (property k carries field k) but for its written
// exceptions: "neverWritten" and "skippedOnReading" (field names the converters
// leave out going to and coming from the library) and "conversions" ({field: name}:
// the value passes through nameToLibrary / nameFromLibrary, declared in the header
// the table's "library" section names as "conversions").
//
// A group served through the kit has two more sections. "methods", in the host
// interface's slot order: {"method", "request", "response", "member" (the library
// member it calls), "libraryRequest" (the class whose library object is handed to
// the member, or null for a member that takes none)}. "library": {"accessor" (the
// terminal's accessor of the group object), "members" (the group object's members
// in the library's order)}. "sensitive": ["Class.field", ...] marks fields that
// are never logged or dumped.
#include <algorithm>
#include <cctype>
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
  int place = 0;       // library property place, 0 without a library class
  bool sensitive = false;
  bool neverWritten = false;
  bool skippedOnReading = false;
  std::string conversion;  // the library conversion's name, or empty
};

struct Library {
  std::string name;  // ProgID or the library's class name
  std::string iid;
  bool creatable = false;
  std::set<int> unused;
  int placeCount = 0;
};

struct Class {
  std::string name;
  std::vector<Field> fields;
  int typeByte = 0;
  bool item = false;
  bool hasLibrary = false;
  Library library;
};

struct Enum {
  std::string name;
  std::vector<std::string> values;
};

struct Command {
  std::string method, request, response;
};

struct Method {
  std::string method, request, response, member;
  std::string libraryRequest;  // empty: the member takes no request
  int slot = 0;                // the member's place in the group object
};

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "kestrio_message_generator: " << what << "\n";
  std::exit(1);
}

struct Table {
  std::string group;
  std::map<std::string, Enum> enums;
  std::vector<std::string> enumOrder;
  std::map<std::string, Class> classes;  // std::map: byte-wise name order
  std::vector<std::string> declOrder;    // nested classes first
  std::vector<Command> commands;
  std::vector<Method> methods;
  std::string accessor;  // empty without a "library" section
  std::vector<std::string> members;
  std::string conversionsHeader;
};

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

// The layout exceptions of one library class.
void readLayout(const nlohmann::ordered_json& lib, Class& cl) {
  const auto fieldOf = [&](const std::string& name) -> Field& {
    for (Field& f : cl.fields)
      if (f.name == name) return f;
    fail(cl.name + ": no field " + name);
  };
  for (const auto& name : lib.value("neverWritten", nlohmann::ordered_json::array()))
    fieldOf(name.get<std::string>()).neverWritten = true;
  for (const auto& name : lib.value("skippedOnReading", nlohmann::ordered_json::array()))
    fieldOf(name.get<std::string>()).skippedOnReading = true;
  const nlohmann::ordered_json conversions = lib.value("conversions", nlohmann::ordered_json::object());
  for (const auto& [name, conversion] : conversions.items()) fieldOf(name).conversion = conversion.get<std::string>();
}

// The sections of a group served through the kit: methods, library and sensitive.
void readKitSections(const nlohmann::ordered_json& table, Table& t) {
  std::set<std::string> progIds;
  for (const auto& [name, cl] : t.classes) {
    if (cl.hasLibrary && cl.library.creatable && !progIds.insert(cl.library.name).second)
      fail("ProgID " + cl.library.name + " twice (" + name + ")");
  }
  for (const auto& entry : table.value("sensitive", nlohmann::ordered_json::array())) {
    const std::string path = entry.get<std::string>();
    const auto dot = path.find('.');
    if (dot == std::string::npos || !t.classes.count(path.substr(0, dot))) fail("sensitive " + path + ": no class");
    bool found = false;
    for (Field& f : t.classes.at(path.substr(0, dot)).fields) {
      if (f.name == path.substr(dot + 1)) f.sensitive = found = true;
    }
    if (!found) fail("sensitive " + path + ": no field");
  }
  if (table.contains("library")) {
    const auto& lib = table.at("library");
    t.accessor = lib.at("accessor").get<std::string>();
    t.members = lib.at("members").get<std::vector<std::string>>();
    t.conversionsHeader = lib.value("conversions", std::string());
    if (std::set<std::string>(t.members.begin(), t.members.end()).size() != t.members.size())
      fail("library: a member twice");
  }
  if (!table.contains("methods")) return;
  if (t.accessor.empty()) fail("methods without a library section");
  if (!t.commands.empty()) fail("a table has commands or methods, not both");
  std::set<std::string> used;
  for (const auto& m : table.at("methods")) {
    Method method{m.at("method").get<std::string>(),
                  m.at("request").get<std::string>(),
                  m.at("response").get<std::string>(),
                  m.at("member").get<std::string>(),
                  {},
                  0};
    if (!m.at("libraryRequest").is_null()) method.libraryRequest = m.at("libraryRequest").get<std::string>();
    for (const std::string& cls : {method.request, method.response}) {
      if (!t.classes.count(cls)) fail("method " + method.method + ": no class " + cls);
    }
    if (!t.classes.at(method.response).hasLibrary)
      fail("method " + method.method + ": " + method.response + " has no library class");
    if (!method.libraryRequest.empty()) {
      if (!t.classes.count(method.libraryRequest))
        fail("method " + method.method + ": no class " + method.libraryRequest);
      if (!t.classes.at(method.libraryRequest).library.creatable)
        fail("method " + method.method + ": " + method.libraryRequest + " has no ProgID");
    }
    const auto member = std::find(t.members.begin(), t.members.end(), method.member);
    if (member == t.members.end()) fail("method " + method.method + ": no library member " + method.member);
    if (!used.insert(method.member).second) fail("library member " + method.member + " serves two methods");
    method.slot = static_cast<int>(member - t.members.begin());
    t.methods.push_back(method);
    t.commands.push_back({method.method, method.request, method.response});
  }
  for (const std::string& member : t.members) {
    if (!used.count(member)) fail("library member " + member + " serves no method");
  }
}

Table readTable(const char* path) {
  std::ifstream in(path);
  if (!in) fail(std::string("cannot read ") + path);
  nlohmann::ordered_json table;
  try {
    table = nlohmann::ordered_json::parse(in);
  } catch (const std::exception& e) {
    fail(std::string(path) + ": " + e.what());
  }
  Table t;
  t.group = table.at("group").get<std::string>();
  for (const auto& e : table.at("enums")) {
    Enum en{e.at("name").get<std::string>(), e.at("values").get<std::vector<std::string>>()};
    if (en.values.empty()) fail("enumeration " + en.name + " has no values");
    if (std::set<std::string>(en.values.begin(), en.values.end()).size() != en.values.size())
      fail("enumeration " + en.name + " repeats a value");
    if (!t.enums.emplace(en.name, en).second) fail("enumeration " + en.name + " twice");
    t.enumOrder.push_back(en.name);
  }
  for (const auto& c : table.at("classes")) {
    Class cl;
    cl.name = c.at("name").get<std::string>();
    cl.item = c.value("item", false);
    std::set<std::string> names;
    for (const auto& f : c.at("fields")) {
      Field field{f.at(0).get<std::string>(), f.at(1).get<std::string>(), {}, 0};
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
    if (c.contains("library")) {
      const auto& lib = c.at("library");
      cl.hasLibrary = true;
      cl.library.creatable = lib.contains("progId");
      cl.library.name = cl.library.creatable ? lib.at("progId").get<std::string>()
                                             : lib.at("libraryClass").get<std::string>();
      cl.library.iid = lib.value("iid", std::string());
      if (cl.library.creatable && cl.library.iid.empty()) fail(cl.name + ": a ProgID needs its interface identifier");
      if (lib.contains("unused")) {
        for (int place : lib.at("unused").get<std::vector<int>>()) cl.library.unused.insert(place);
      }
      int place = 1;
      for (Field& f : cl.fields) {
        while (cl.library.unused.count(place)) ++place;
        f.place = place++;
      }
      cl.library.placeCount = place - 1;
      readLayout(lib, cl);
      for (int unused : cl.library.unused)
        if (unused < 1 || unused > cl.library.placeCount) fail(cl.name + ": unused place " + std::to_string(unused));
    }
    if (!t.classes.emplace(cl.name, cl).second) fail("class " + cl.name + " twice");
  }
  if (t.classes.size() > 128) fail("a group holds at most 128 classes");
  int next = 128;
  for (auto& [name, cl] : t.classes) cl.typeByte = next++;
  std::set<std::string> listed, nested;
  for (const auto& [name, cl] : t.classes) {
    for (const Field& f : cl.fields) {
      if (f.kind == "enum" && !t.enums.count(f.target)) fail(name + "." + f.name + ": no enumeration " + f.target);
      if ((f.kind == "record" || f.kind == "records") && !t.classes.count(f.target))
        fail(name + "." + f.name + ": no class " + f.target);
      if (f.kind == "records") listed.insert(f.target);
      if (f.kind == "record") nested.insert(f.target);
      if ((f.kind == "record" || f.kind == "records") && cl.hasLibrary && !t.classes.at(f.target).hasLibrary)
        fail(name + "." + f.name + ": " + f.target + " has no library class");
    }
  }
  for (const auto& [name, cl] : t.classes) {
    if (cl.item && (!listed.count(name) || nested.count(name)))
      fail(name + " is marked as a list item but is not only held in lists");
  }
  if (table.contains("commands")) {
    for (const auto& c : table.at("commands")) {
      Command cmd{c.at("method").get<std::string>(), c.at("request").get<std::string>(),
                  c.at("response").get<std::string>()};
      if (!t.classes.count(cmd.request) || !t.classes.count(cmd.response)) fail("command " + cmd.method + ": no class");
      t.commands.push_back(cmd);
    }
  }
  readKitSections(table, t);
  std::set<std::string> done, busy;
  for (const auto& [name, cl] : t.classes) order(name, t.classes, done, busy, t.declOrder);
  return t;
}

void write(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) fail("cannot write " + path);
}

// ---------------------------------------------------------------- messages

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

void writeMessages(const Table& t, const std::string& hPath, const std::string& include,
                   const std::vector<std::string>& cppPaths) {
  const std::string ns = "POSLink" + t.group;
  const std::string codec = "POSLink" + t.group + "ApiCodecSerializer";

  std::ostringstream h;
  h << "#pragma once\n"
    << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "// The " << t.group << " group's message records and codec.\n"
    << "#include <cstddef>\n#include <cstdint>\n#include <optional>\n#include <string>\n#include <utility>\n#include "
       "<vector>\n\n"
    << "#include <string_view>\n\n"
    << "#include \"common/codec/enumeration_info.h\"\n"
    << "#include \"common/codec/record_fields.h\"\n#include \"common/codec/standard_codec.h\"\n\n"
    << "namespace " << ns << " {\n\n";
  h << "// The group's enumeration of that name, or nullptr.\n"
    << "const kestrio::codec::EnumerationInfo* findEnumeration(std::string_view name);\n\n";
  for (const std::string& name : t.enumOrder) {
    const Enum& en = t.enums.at(name);
    h << "enum class " << name << " : std::int32_t {\n";
    for (size_t i = 0; i < en.values.size(); ++i) h << "  " << en.values[i] << " = " << i << ",\n";
    h << "};\ninline constexpr std::size_t k" << name << "Count = " << en.values.size() << ";\n"
      << "// The value's name (\"" << en.values.back() << "\"); the empty text for an index outside the list.\n"
      << "const char* valueName(" << name << " value);\n"
      << "// The text form: \"" << name << "." << en.values.back() << "\".\n"
      << "std::string textForm(" << name << " value);\n"
      << "const kestrio::codec::EnumerationInfo& enumerationOf(" << name << ");\n\n";
  }
  for (const std::string& name : t.declOrder) {
    const Class& cl = t.classes.at(name);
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
      << "  // The name of field i, in declaration order; nullptr past the last.\n"
      << "  static const char* fieldName(std::size_t i);\n"
      << "  // The field list, in declaration order.\n"
      << "  kestrio::codec::List encode() const;\n"
      << "  // Rebuilds the record from a field list; throws std::out_of_range for a short\n"
      << "  // list or an unknown enumeration index, kestrio::codec::TypeError for a wrong kind.\n"
      << "  static " << name << " decode(const kestrio::codec::List& fields);\n"
      << "  // The fields in a readable form, for logs and test failures; a sensitive field\n"
      << "  // shows only whether it is present.\n"
      << "  std::string dump() const;\n"
      << "};\n"
      << "bool operator==(const " << name << "& a, const " << name << "& b);\n\n";
  }
  h << "// The group's codec: the standard encoding plus the records above.\n"
    << "class " << codec << " final : public kestrio::codec::StandardCodec {\n public:\n"
    << "  void writeValue(kestrio::codec::Writer& writer, const kestrio::codec::Value& value) const override;\n"
    << "  kestrio::codec::Value readValueOfType(std::uint8_t type, kestrio::codec::Reader& reader) const override;\n"
    << "  static const " << codec << "& instance();\n};\n\n"
    << "}  // namespace " << ns << "\n";
  write(hPath, h.str());

  std::vector<std::ostringstream> parts(cppPaths.size());
  for (auto& c : parts) {
    c << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
      << "#include \"" << include << "\"\n\n#include <sstream>\n#include <typeinfo>\n\n"
      << "#include \"common/codec/record_dump.h\"\n\nnamespace " << ns << " {\n\n"
      << "using kestrio::codec::List;\nusing kestrio::codec::Value;\n\n";
  }
  std::ostringstream& first = parts.front();
  for (const std::string& name : t.enumOrder) {
    const Enum& en = t.enums.at(name);
    first << "namespace {\nconstexpr const char* k" << name << "Names[] = {";
    for (size_t i = 0; i < en.values.size(); ++i) first << (i ? ", " : "") << "\"" << en.values[i] << "\"";
    first << "};\n}  // namespace\n\n"
          << "const char* valueName(" << name << " value) {\n  const auto i = static_cast<std::int32_t>(value);\n"
          << "  return i >= 0 && i < " << en.values.size() << " ? k" << name << "Names[i] : \"\";\n}\n\n"
          << "std::string textForm(" << name << " value) { return std::string(\"" << name
          << ".\") + valueName(value); }\n\n"
          << "const kestrio::codec::EnumerationInfo& enumerationOf(" << name << ") {\n"
          << "  static constexpr kestrio::codec::EnumerationInfo kInfo{\"" << name << "\", k" << name << "Names, "
          << en.values.size() << "};\n  return kInfo;\n}\n\n";
  }
  first << "const kestrio::codec::EnumerationInfo* findEnumeration(std::string_view name) {\n";
  for (const std::string& name : t.enumOrder)
    first << "  if (name == \"" << name << "\") return &enumerationOf(" << name << "{});\n";
  first << "  return nullptr;\n}\n\n";
  size_t next = 0;
  for (const std::string& name : t.declOrder) {
    std::ostringstream& c = parts[next++ % parts.size()];
    const Class& cl = t.classes.at(name);
    c << "bool operator==(const " << name << "& a, const " << name << "& b) {\n  return true";
    for (const Field& f : cl.fields) c << " &&\n         a." << f.name << " == b." << f.name;
    c << ";\n}\n\n";
    c << "bool " << name << "::equals(const kestrio::codec::Record& other) const {\n"
      << "  const auto* same = dynamic_cast<const " << name << "*>(&other);\n"
      << "  return same != nullptr && *this == *same;\n}\n\n";
    c << "const char* " << name << "::fieldName(std::size_t i) {\n  static constexpr const char* kNames[] = {";
    for (size_t i = 0; i < cl.fields.size(); ++i) c << (i ? ", " : "") << "\"" << cl.fields[i].name << "\"";
    c << "};\n  return i < kFieldCount ? kNames[i] : nullptr;\n}\n\n";
    c << "List " << name << "::encode() const {\n  List fields;\n  fields.reserve(kFieldCount);\n";
    for (const Field& f : cl.fields) c << "  fields.push_back(" << writeExpr(f) << ");\n";
    c << "  return fields;\n}\n\n";
    c << name << " " << name << "::decode(const List& fields) {\n"
      << "  kestrio::codec::fields::requireCount(fields, kFieldCount, kClassName);\n"
      << "  " << name << " record;\n";
    for (size_t i = 0; i < cl.fields.size(); ++i)
      c << "  record." << cl.fields[i].name << " = " << readExpr(cl.fields[i], i, t.enums) << ";\n";
    c << "  return record;\n}\n\n";
    c << "std::string " << name << "::dump() const {\n  std::ostringstream out;\n  out << kClassName << '{';\n";
    for (size_t i = 0; i < cl.fields.size(); ++i) {
      const Field& f = cl.fields[i];
      c << "  out << \"" << (i ? ", " : "") << f.name << ": \";\n";
      if (f.sensitive) {
        c << "  out << (" << f.name << " ? \"<hidden>\" : \"null\");\n";
      } else {
        c << "  kestrio::codec::dump::field(out, " << f.name << ");\n";
      }
    }
    c << "  out << '}';\n  return out.str();\n}\n\n";
  }
  first << "void " << codec << "::writeValue(kestrio::codec::Writer& writer, const Value& value) const {\n"
        << "  if (const auto* held = std::get_if<kestrio::codec::RecordPtr>(&value.storage()); held && *held) {\n"
        << "    const kestrio::codec::Record& record = **held;\n";
  for (const auto& [name, cl] : t.classes) {
    first << "    if (typeid(record) == typeid(" << name << ")) {\n"
          << "      writer.putByte(" << name << "::kTypeByte);\n"
          << "      writeValue(writer, Value(static_cast<const " << name << "&>(record).encode()));\n"
          << "      return;\n    }\n";
  }
  first << "  }\n  StandardCodec::writeValue(writer, value);\n}\n\n";
  first << "namespace {\ntemplate <typename R>\nValue readRecord(const " << codec
        << "& codec, kestrio::codec::Reader& reader) {\n"
        << "  const Value body = codec.readValue(reader);\n"
        << "  if (!body.is<List>()) throw kestrio::codec::DecodeError(std::string(R::kClassName) + \" without its "
           "field list\");\n"
        << "  return Value(std::make_shared<R>(R::decode(body.as<List>())));\n}\n}  // namespace\n\n";
  first << "Value " << codec << "::readValueOfType(std::uint8_t type, kestrio::codec::Reader& reader) const {\n"
        << "  switch (type) {\n";
  for (const auto& [name, cl] : t.classes)
    first << "    case " << cl.typeByte << ": return readRecord<" << name << ">(*this, reader);\n";
  first << "    default: return StandardCodec::readValueOfType(type, reader);\n  }\n}\n\n";
  first << "const " << codec << "& " << codec << "::instance() {\n  static const " << codec
        << " codec;\n  return codec;\n}\n\n";
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i] << "}  // namespace " << ns << "\n";
    write(cppPaths[i], parts[i].str());
  }
}

// ---------------------------------------------------------------- library

std::string propertyKind(const Field& f) {
  if (f.kind == "text") return "Text";
  if (f.kind == "flag") return "Flag";
  if (f.kind == "enum" || f.kind == "int") return "Integer";
  if (f.kind == "record") return "Object";
  if (f.kind == "records") return "ObjectArray";
  return "TextArray";
}

void writeLibrary(const Table& t, const std::string& cppPath) {
  std::ostringstream c;
  c << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "// The property lists of the terminal library's " << t.group << " classes, in interface order.\n"
    << "#include \"host/terminal_library/library_classes.h\"\n\nnamespace kestrio::terminal {\n\nnamespace {\n\n"
    << "using K = PropertyKind;\n\n";
  std::vector<const Class*> libs;
  for (const auto& [name, cl] : t.classes) {
    if (!cl.hasLibrary) continue;
    libs.push_back(&cl);
    c << "constexpr LibraryProperty k" << name << "[] = {\n";
    size_t fi = 0;
    for (int place = 1; place <= cl.library.placeCount; ++place) {
      if (cl.library.unused.count(place)) {
        c << "    {nullptr, K::Unused, nullptr},\n";
        continue;
      }
      const Field& f = cl.fields[fi++];
      const std::string object = f.kind == "record" || f.kind == "records"
                                     ? "\"" + t.classes.at(f.target).library.name + "\""
                                     : std::string("nullptr");
      c << "    {\"" << f.name << "\", K::" << propertyKind(f) << ", " << object << "},\n";
    }
    c << "};\n";
  }
  c << "\nconstexpr LibraryClass kClasses[] = {\n";
  for (const Class* cl : libs) {
    c << "    {\"" << cl->library.name << "\", \"" << cl->name << "\", \"" << cl->library.iid << "\", "
      << (cl->library.creatable ? "true" : "false") << ", k" << cl->name << ", " << cl->library.placeCount
      << "},\n";
  }
  c << "};\n\n";
  const std::string lower = static_cast<char>(std::tolower(t.group[0])) + t.group.substr(1);
  if (!t.accessor.empty()) {
    c << "// The group object's members in the library's interface order.\nconstexpr LibraryMember kMembers[] = {\n";
    for (const std::string& member : t.members) {
      const Method& m =
          *std::find_if(t.methods.begin(), t.methods.end(), [&](const Method& x) { return x.member == member; });
      const std::string request =
          m.libraryRequest.empty() ? "nullptr" : "\"" + t.classes.at(m.libraryRequest).library.name + "\"";
      c << "    {\"" << member << "\", " << request << ", \"" << t.classes.at(m.response).library.name << "\"},\n";
    }
    c << "};\n\nconstexpr LibraryGroup kGroups[] = {{\"" << t.accessor << "\", kMembers, " << t.members.size()
      << "}};\n\n";
  }
  c << "}  // namespace\n\n"
    << "std::span<const LibraryClass> " << lower << "LibraryClasses() { return kClasses; }\n\n"
    << "std::span<const LibraryGroup> " << lower << "LibraryGroups() { return "
    << (t.accessor.empty() ? "{}" : "kGroups") << "; }\n\n}  // namespace kestrio::terminal\n";
  write(cppPath, c.str());
}

// ---------------------------------------------------------------- converters

std::string converterName(const std::string& className, const std::string& group) {
  std::string block = className.rfind(group, 0) == 0 ? className.substr(group.size()) : className;
  return block + "Converter";
}

// Which classes the bridge sends to the library (ToCom) and reads from it (FromCom).
void reach(const Table& t, const std::string& name, std::set<std::string>& out) {
  if (!out.insert(name).second) return;
  for (const Field& f : t.classes.at(name).fields) {
    if (f.kind == "record" || f.kind == "records") reach(t, f.target, out);
  }
}

// The converters a side needs: the classes it sends to the library (ToCom) and reads
// from it (FromCom), in declaration order, nested classes first.
struct ConverterSet {
  std::vector<std::string> selected;
  std::set<std::string> toCom, fromCom;
};

ConverterSet kitConverters(const Table& t) {
  ConverterSet set;
  for (const Method& m : t.methods) {
    if (!m.libraryRequest.empty()) reach(t, m.libraryRequest, set.toCom);
    reach(t, m.response, set.fromCom);
  }
  for (const std::string& name : t.declOrder) {
    if (set.toCom.count(name) || set.fromCom.count(name)) set.selected.push_back(name);
  }
  return set;
}

void writeConverterDecls(const Table& t, const ConverterSet& set, std::ostream& h) {
  for (const std::string& name : set.selected) {
    const std::string conv = converterName(name, t.group);
    h << "struct " << conv << " {\n  using Message = " << name << ";\n";
    if (set.toCom.count(name)) {
      h << "  static constexpr const char* kProgId = \"" << t.classes.at(name).library.name << "\";\n"
        << "  static std::shared_ptr<kestrio::terminal::LibraryRecord> ToCom(kestrio::terminal::TerminalLibrary& "
           "library,\n"
        << "      kestrio::host::ConverterObject<Message>& converter, const std::optional<Message>& message);\n";
    }
    if (set.fromCom.count(name)) {
      h << "  static const Message* FromCom(kestrio::host::ConverterObject<Message>& converter,\n"
        << "      const std::shared_ptr<kestrio::terminal::LibraryRecord>& object);\n";
    }
    h << "};\n\n";
  }
}

void writeConverterDefs(const Table& t, const ConverterSet& set, std::vector<std::ostringstream>& parts) {
  size_t next = 0;
  for (const std::string& name : set.selected) {
    std::ostringstream& c = parts[next++ % parts.size()];
    const Class& cl = t.classes.at(name);
    const std::string conv = converterName(name, t.group);
    if (set.toCom.count(name)) {
      c << "std::shared_ptr<kestrio::terminal::LibraryRecord> " << conv
        << "::ToCom(kestrio::terminal::TerminalLibrary& library,\n"
        << "    kestrio::host::ConverterObject<Message>& converter, const std::optional<Message>& message) {\n"
        << "  if (!message) return nullptr;\n"
        << "  kestrio::terminal::LibraryRecord& object = bridge::create(library, converter, kProgId);\n";
      for (const Field& f : cl.fields) {
        if (f.neverWritten) continue;
        const std::string at = std::to_string(f.place);
        const std::string field =
            f.conversion.empty() ? "message->" + f.name : f.conversion + "ToLibrary(message->" + f.name + ")";
        if (f.kind == "text") c << "  bridge::putText(object, " << at << ", " << field << ");\n";
        else if (f.kind == "enum" || f.kind == "int") c << "  bridge::putInteger(object, " << at << ", " << field << ");\n";
        else if (f.kind == "flag") c << "  bridge::putFlag(object, " << at << ", " << field << ");\n";
        else if (f.kind == "record")
          c << "  bridge::putRecord<" << converterName(f.target, t.group) << ">(library, object, " << at << ", "
            << field << ");\n";
        else if (f.kind == "records")
          c << "  bridge::putRecords<" << converterName(f.target, t.group) << ">(library, object, " << at << ", "
            << field << ");\n";
        else c << "  bridge::putTexts(object, " << at << ", " << field << ");\n";
      }
      c << "  return converter.object;\n}\n\n";
    }
    if (set.fromCom.count(name)) {
      c << "const " << name << "* " << conv << "::FromCom(kestrio::host::ConverterObject<Message>& converter,\n"
        << "    const std::shared_ptr<kestrio::terminal::LibraryRecord>& object) {\n"
        << "  if (!object) return nullptr;\n"
        << "  Message& message = converter.message.emplace();\n";
      for (const Field& f : cl.fields) {
        if (f.skippedOnReading) continue;
        const std::string at = std::to_string(f.place);
        c << "  message." << f.name << " = ";
        if (!f.conversion.empty()) c << f.conversion << "FromLibrary(";
        const std::string close = f.conversion.empty() ? ";\n" : ");\n";
        if (f.kind == "text")
          c << "bridge::getText(*object, " << at << ")" << close;
        else if (f.kind == "enum")
          c << "bridge::getEnum<" << f.target << ">(*object, " << at << ", k" << f.target << "Count, \"" << name << "."
            << f.name << "\")" << close;
        else if (f.kind == "int")
          c << "bridge::getInteger(*object, " << at << ")" << close;
        else if (f.kind == "flag")
          c << "bridge::getFlag(*object, " << at << ")" << close;
        else if (f.kind == "record")
          c << "bridge::getRecord<" << converterName(f.target, t.group) << ">(*object, " << at << ")" << close;
        else if (f.kind == "records")
          c << "bridge::getRecords<" << converterName(f.target, t.group) << ">(*object, " << at << ")" << close;
        else
          c << "bridge::getTexts(*object, " << at << ")" << close;
      }
      c << "  return &message;\n}\n\n";
    }
  }
}

void writeConverters(const Table& t, const std::string& which, const std::string& hPath, const std::string& include,
                     const std::string& messagesInclude, const std::string& blocksInclude,
                     const std::vector<std::string>& cppPaths) {
  const std::string ns = "POSLink" + t.group;
  std::set<std::string> commandClasses;
  ConverterSet set;
  for (const Command& cmd : t.commands) {
    commandClasses.insert(cmd.request);
    commandClasses.insert(cmd.response);
    reach(t, cmd.request, set.toCom);
    reach(t, cmd.response, set.fromCom);
  }
  const bool commands = which == "commands";
  for (const std::string& name : t.declOrder) {
    const Class& cl = t.classes.at(name);
    if (!cl.hasLibrary || commandClasses.count(name) != (commands ? 1u : 0u)) continue;
    if (!set.toCom.count(name) && !set.fromCom.count(name)) continue;
    set.selected.push_back(name);
  }

  std::ostringstream h;
  h << "#pragma once\n// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "// Between the " << t.group << " messages and the terminal library's objects: ToCom makes and fills\n"
    << "// a library object from a message, FromCom reads one into a message.\n"
    << "#include \"host/terminal_bridge/core/converter_object.h\"\n";
  if (commands) h << "#include \"" << blocksInclude << "\"\n";
  h << "#include \"" << messagesInclude << "\"\n\nnamespace " << ns << " {\n\n";
  writeConverterDecls(t, set, h);
  h << "}  // namespace " << ns << "\n";
  write(hPath, h.str());

  std::vector<std::ostringstream> parts(cppPaths.size());
  for (auto& c : parts) {
    c << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
      << "#include \"" << include << "\"\n\nnamespace " << ns << " {\n\nnamespace bridge = kestrio::host::bridge;\n\n";
  }
  writeConverterDefs(t, set, parts);
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i] << "}  // namespace " << ns << "\n";
    write(cppPaths[i], parts[i].str());
  }
}

// ---------------------------------------------------------------- group kit

void requireKit(const Table& t) {
  if (t.methods.empty()) fail(t.group + ": the table has no methods section");
}

// The program's side of a group served through the kit, in one header and one .cpp.
void writeHost(const Table& t, const std::string& hPath, const std::string& include, const std::string& messagesInclude,
               const std::string& cppPath) {
  requireKit(t);
  const std::string ns = "POSLink" + t.group;
  const std::string api = "POSLink" + t.group + "Api";
  const std::string plugin = "POSLinkPlugin" + t.group;
  const ConverterSet set = kitConverters(t);
  std::ostringstream h;
  h << "#pragma once\n// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "// The " << t.group << " group on the program's side: the converters between its messages and the\n"
    << "// terminal library's objects, the host interface with its channel set-up, and the plugin\n"
    << "// whose operations run on the terminal call runner.\n"
    << "#include <functional>\n\n"
    << "#include \"host/terminal_bridge/core/channel_error.h\"\n"
    << "#include \"host/terminal_bridge/core/converter_object.h\"\n"
    << "#include \"kestrio/host_api.h\"\n"
    << "#include \"" << messagesInclude << "\"\n";
  if (!t.conversionsHeader.empty()) h << "#include \"" << t.conversionsHeader << "\"\n";
  h << "\nnamespace kestrio::host {\nclass TerminalSession;\n}\n\nnamespace " << ns << " {\n\n";
  writeConverterDecls(t, set, h);
  h << "using kestrio::host::ChannelError;\nusing kestrio::host::ErrorOr;\n\n"
    << "template <typename Response>\nusing Reply = std::function<void(ErrorOr<Response>)>;\n\n"
    << "// The group's host interface, its operations in slot order. Each answers once,\n"
    << "// later and from any thread, through its reply callback.\n"
    << "class " << api << " {\n public:\n  virtual ~" << api << "() = default;\n";
  for (const Method& m : t.methods)
    h << "  virtual void " << m.method << "(const " << m.request << "& request, Reply<" << m.response
      << "> reply) = 0;\n";
  h << "\n  // The group's codec, made once for the process.\n"
    << "  static const kestrio::codec::StandardCodec& ChannelCodec();\n"
    << "  // Registers the group's channels in slot order, served by `api`; a null `api`\n"
    << "  // removes their handlers.\n"
    << "  static void SetUpChannels(kestrio::BinaryMessenger& messenger, " << api << "* api);\n};\n\n"
    << "// Serves the group over a terminal session: each operation copies its request\n"
    << "// onto a terminal call worker, which calls the current terminal's group object\n"
    << "// and answers exactly once.\n"
    << "class " << plugin << " final : public " << api << " {\n public:\n"
    << "  explicit " << plugin << "(kestrio::host::TerminalSession& session);\n\n";
  for (const Method& m : t.methods)
    h << "  void " << m.method << "(const " << m.request << "& request, Reply<" << m.response << "> reply) override;\n";
  h << "\n private:\n  kestrio::host::TerminalSession& session_;\n};\n\n}  // namespace " << ns << "\n";
  write(hPath, h.str());

  std::vector<std::ostringstream> parts(1);
  std::ostringstream& c = parts.front();
  c << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "#include \"" << include << "\"\n\n"
    << "#include \"host/terminal_bridge/core/channel_replies.h\"\n"
    << "#include \"host/terminal_bridge/core/terminal_call.h\"\n\n"
    << "namespace " << ns << " {\n\nnamespace bridge = kestrio::host::bridge;\n\n";
  writeConverterDefs(t, set, parts);
  c << "const kestrio::codec::StandardCodec& " << api << "::ChannelCodec() { return " << api
    << "CodecSerializer::instance(); }\n\n"
    << "void " << api << "::SetUpChannels(kestrio::BinaryMessenger& messenger, " << api << "* api) {\n"
    << "  using kestrio::host::ChannelHandler;\n  using kestrio::host::recordCommandHandler;\n"
    << "  const kestrio::codec::StandardCodec& codec = ChannelCodec();\n";
  for (const Method& m : t.methods)
    c << "  kestrio::host::setChannelHandler(messenger, \"" << t.group << "\", \"" << m.method << "\", codec,\n"
      << "      api ? recordCommandHandler(api, &" << api << "::" << m.method << ") : ChannelHandler());\n";
  c << "}\n\n" << plugin << "::" << plugin << "(kestrio::host::TerminalSession& session) : session_(session) {}\n\n";
  for (const Method& m : t.methods) {
    const std::string build = m.libraryRequest.empty() ? std::string("kestrio::host::noLibraryRequest()")
                                                       : "kestrio::host::requestBuilder<" +
                                                             converterName(m.libraryRequest, t.group) + ">(request)";
    c << "void " << plugin << "::" << m.method << "(const " << m.request << "& request, Reply<" << m.response
      << "> reply) {\n";
    if (m.libraryRequest.empty()) c << "  (void)request;\n";
    c << "  kestrio::host::startTerminalCall<" << converterName(m.response, t.group) << ">(\n      session_, " << build
      << ", std::move(reply), kestrio::host::groupMember(\"" << t.accessor << "\", " << m.slot << "));\n}\n\n";
  }
  c << "}  // namespace " << ns << "\n";
  write(cppPath, c.str());
}

// The module's channel client of a group served through the kit.
void writeClient(const Table& t, const std::string& hPath, const std::string& include,
                 const std::string& messagesInclude, const std::string& cppPath) {
  requireKit(t);
  const std::string ns = "POSLink" + t.group;
  const std::string api = "POSLink" + t.group + "Api";
  std::ostringstream h;
  h << "#pragma once\n// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "// The module's client of the " << t.group << " group, one call per method on its own channel.\n"
    << "// Holds no state: every call makes its channel, sends once, awaits once.\n"
    << "#include \"app/poslink2/channels/channel_call.h\"\n#include \"" << messagesInclude << "\"\n\n"
    << "namespace kestrio::poslink {\n\nclass " << api << " {\n public:\n"
    << "  explicit " << api << "(BinaryMessenger& messenger) : messenger_(messenger) {}\n\n";
  for (const Method& m : t.methods)
    h << "  QCoro::Task<ChannelResult<" << ns << "::" << m.response << ">> " << m.method << "(" << ns
      << "::" << m.request << " request);\n";
  h << "\n private:\n  BinaryMessenger& messenger_;\n};\n\n}  // namespace kestrio::poslink\n";
  write(hPath, h.str());
  std::ostringstream c;
  c << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "#include \"" << include << "\"\n\nnamespace kestrio::poslink {\n\n";
  for (const Method& m : t.methods) {
    c << "QCoro::Task<ChannelResult<" << ns << "::" << m.response << ">> " << api << "::" << m.method << "(" << ns
      << "::" << m.request << " request) {\n"
      << "  return callRecordChannel<" << ns << "::" << m.response << ">(messenger_, " << ns << "::" << api
      << "CodecSerializer::instance(), \"" << t.group << "\",\n      \"" << m.method
      << "\", std::move(request));\n}\n\n";
  }
  c << "}  // namespace kestrio::poslink\n";
  write(cppPath, c.str());
}

// ---------------------------------------------------------------- samples

// For tests and benchmarks: every field of every class filled, distinct per seed.
void writeSamples(const Table& t, const std::string& hPath, const std::string& include,
                  const std::string& messagesInclude, const std::string& cppPath) {
  const std::string ns = "POSLink" + t.group;
  std::ostringstream h;
  h << "#pragma once\n// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "// Records of every " << t.group << " class with every field present, for tests and benchmarks:\n"
    << "// texts \"<field>-<seed>\", enumerations and flags varied by seed and place, nested\n"
    << "// records filled the same way and lists of two records around an absent item.\n"
    << "#include <vector>\n\n#include \"" << messagesInclude << "\"\n\nnamespace " << ns << "::samples {\n\n";
  for (const auto& [name, cl] : t.classes) h << name << " sample" << name << "(int seed);\n";
  h << "\n// Every field present and empty: empty texts and lists, enumerations at index 0,\n"
    << "// nested records present and empty in turn.\n";
  for (const auto& [name, cl] : t.classes) h << name << " empty" << name << "();\n";
  h << "\n// One record of each class, in type-byte order.\nstd::vector<kestrio::codec::RecordPtr> everyClass(int "
       "seed);\n"
    << "std::vector<kestrio::codec::RecordPtr> everyClassEmpty();\n\n"
    << "}  // namespace " << ns << "::samples\n";
  write(hPath, h.str());
  std::ostringstream c;
  c << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n#include \"" << include
    << "\"\n\n#include <string>\n\nnamespace " << ns << "::samples {\n\n";
  for (const auto& [name, cl] : t.classes) {
    c << name << " sample" << name << "(int seed) {\n  " << name << " r;\n";
    for (size_t i = 0; i < cl.fields.size(); ++i) {
      const Field& f = cl.fields[i];
      const std::string n = std::to_string(i);
      c << "  r." << f.name << " = ";
      if (f.kind == "text") c << "\"" << f.name << "-\" + std::to_string(seed);\n";
      else if (f.kind == "int") c << "seed + " << n << ";\n";
      else if (f.kind == "flag") c << "(seed + " << n << ") % 2 == 0;\n";
      else if (f.kind == "texts") c << "std::vector<std::string>{\"a-\" + std::to_string(seed), \"b\"};\n";
      else if (f.kind == "enum")
        c << "static_cast<" << f.target << ">((seed + " << n << ") % " << t.enums.at(f.target).values.size() << ");\n";
      else if (f.kind == "record") c << "sample" << f.target << "(seed + 1);\n";
      else
        c << "std::vector<std::optional<" << f.target << ">>{sample" << f.target << "(seed + 1), std::nullopt, sample"
          << f.target << "(seed + 2)};\n";
    }
    c << "  return r;\n}\n\n";
  }
  for (const auto& [name, cl] : t.classes) {
    c << name << " empty" << name << "() {\n  " << name << " r;\n";
    for (const Field& f : cl.fields) {
      c << "  r." << f.name << " = ";
      if (f.kind == "text")
        c << "std::string();\n";
      else if (f.kind == "int")
        c << "std::int64_t{0};\n";
      else if (f.kind == "flag")
        c << "false;\n";
      else if (f.kind == "texts")
        c << "std::vector<std::string>();\n";
      else if (f.kind == "enum")
        c << "static_cast<" << f.target << ">(0);\n";
      else if (f.kind == "record")
        c << "empty" << f.target << "();\n";
      else
        c << "std::vector<std::optional<" << f.target << ">>();\n";
    }
    c << "  return r;\n}\n\n";
  }
  c << "std::vector<kestrio::codec::RecordPtr> everyClassEmpty() {\n  return {\n";
  for (const auto& [name, cl] : t.classes) c << "      std::make_shared<" << name << ">(empty" << name << "()),\n";
  c << "  };\n}\n\n";
  c << "std::vector<kestrio::codec::RecordPtr> everyClass(int seed) {\n  return {\n";
  for (const auto& [name, cl] : t.classes) c << "      std::make_shared<" << name << ">(sample" << name << "(seed)),\n";
  c << "  };\n}\n\n}  // namespace " << ns << "::samples\n";
  write(cppPath, c.str());
}

// ---------------------------------------------------------------- field tables

struct FieldTableGen {
  const Table& t;
  nlohmann::ordered_json attrs;
  std::set<std::string> digits;
  std::map<std::string, std::string> texts, menus;
  std::map<std::string, bool> bitmaps;

  std::string shortName(const std::string& cls) const {
    return cls.rfind(t.group, 0) == 0 ? cls.substr(t.group.size()) : cls;
  }
  static std::string q(const std::string& s) { return "\"" + s + "\""; }

  // Template cells of a list's item class, appended to `cells`; returns the first index.
  int templateOf(const std::string& cls, std::vector<std::string>& cells) const {
    const Class& c = t.classes.at(cls);
    std::vector<std::string> mine;
    std::vector<std::pair<size_t, std::string>> nested;
    for (const Field& f : c.fields) {
      if (f.kind == "enum") mine.push_back("{SpecKind::Menu, " + q(f.name) + ", " + q(f.target) + ", nullptr, 0, 0}");
      else if (f.kind == "records") {
        nested.emplace_back(mine.size(), f.target);
        mine.push_back(f.name);  // filled below
      } else mine.push_back("{SpecKind::Cell, " + q(f.name) + ", nullptr, nullptr, 0, 0}");
    }
    const int first = static_cast<int>(cells.size());
    for (const std::string& m : mine) cells.push_back(m);
    for (const auto& [at, target] : nested) {
      const std::string name = cells[first + at];
      const int nestedFirst = templateOf(target, cells);
      cells[first + at] = "{SpecKind::ModelList, " + q(name) + ", nullptr, " + q(shortName(target)) + ", " +
                          std::to_string(nestedFirst) + ", " + std::to_string(t.classes.at(target).fields.size()) + "}";
    }
    return first;
  }

  void flatten(const std::string& cls, const std::string& prefix, int level, bool request,
               std::vector<std::string>& entries, std::vector<std::string>& cells) const {
    for (const Field& f : t.classes.at(cls).fields) {
      const std::string path = prefix.empty() ? f.name : prefix + "_" + f.name;
      const std::string head = "{SpecKind::";
      const std::string common = q(path) + ", " + q(f.name) + ", " + std::to_string(level) + ", ";
      if (f.kind == "enum") {
        int index = 0;
        if (request && menus.count(path)) {
          const auto& values = t.enums.at(f.target).values;
          const auto it = std::find(values.begin(), values.end(), menus.at(path));
          if (it == values.end()) fail(path + ": no value " + menus.at(path));
          index = static_cast<int>(it - values.begin());
        }
        entries.push_back(head + "Menu, " + common + q(f.target) + ", " + std::to_string(index) +
                          ", nullptr, 0, false, nullptr, 0, 0}");
      } else if (f.kind == "text" || f.kind == "int") {
        const std::string def = request && texts.count(path) ? q(texts.at(path)) : std::string(request ? "\"\"" : "nullptr");
        const int attribute = request ? (digits.count(path) ? 1 : 2) : 0;
        entries.push_back(head + "Cell, " + common + "nullptr, 0, " + def + ", " + std::to_string(attribute) +
                          ", false, nullptr, 0, 0}");
      } else if (f.kind == "texts") {
        entries.push_back(head + "StringList, " + common + "nullptr, 0, nullptr, 0, false, nullptr, 0, 0}");
      } else if (f.kind == "records") {
        const int first = templateOf(f.target, cells);
        entries.push_back(head + "ModelList, " + common + "nullptr, 0, nullptr, 0, false, " + q(shortName(f.target)) +
                          ", " + std::to_string(first) + ", " + std::to_string(t.classes.at(f.target).fields.size()) +
                          "}");
      } else if (f.kind == "record") {
        if (request && bitmaps.count(path)) {
          const bool on = bitmaps.at(path);
          const std::string sw = on ? "true" : "false";
          entries.push_back(head + "BitmapGroup, " + common + "nullptr, 0, nullptr, 0, " + sw + ", nullptr, 0, 0}");
          for (const Field& flag : t.classes.at(f.target).fields) {
            if (flag.kind != "flag") fail(path + " holds more than flags");
            entries.push_back(head + "Flag, " + q(path + "_" + flag.name) + ", " + q(flag.name) + ", " +
                              std::to_string(level + 1) + ", nullptr, 0, nullptr, 0, " + sw + ", nullptr, 0, 0}");
          }
        } else {
          entries.push_back(head + "Group, " + common + "nullptr, 0, nullptr, 0, false, nullptr, 0, 0}");
          flatten(f.target, path, level + 1, request, entries, cells);
        }
      } else {
        fail(path + ": a flag outside a bitmap record");
      }
    }
  }

  // --- the request form builder: one assignment per field, records created empty first.
  void formFields(const std::string& cls, const std::string& target, const std::string& prefix,
                  std::ostringstream& c, const std::string& indent) const {
    for (const Field& f : t.classes.at(cls).fields) {
      const std::string path = prefix.empty() ? f.name : prefix + "_" + f.name;
      const std::string kid = "kPrefix + std::string(" + q(path) + ")";
      const std::string lhs = target + f.name;
      if (f.kind == "text") c << indent << lhs << " = field::text(table, " << kid << ");\n";
      else if (f.kind == "flag") c << indent << lhs << " = field::flag(table, " << kid << ");\n";
      else if (f.kind == "enum")
        c << indent << lhs << " = field::enumeration<POSLinkTransaction::" << f.target << ">(table, " << kid << ");\n";
      else if (f.kind == "texts") c << indent << lhs << " = field::texts(table, " << kid << ");\n";
      else if (f.kind == "records")
        c << indent << lhs << " = rowsOf" << f.target << "(table, " << kid << ");\n";
      else if (f.kind == "record") {
        const bool bitmap = bitmaps.count(path) > 0;
        c << indent << "{\n";
        if (bitmap) c << indent << "  const bool off = GroupQuery::queryIfNull(" << kid << ", given);\n";
        c << indent << "  " << lhs << ".emplace();\n";
        formFields(f.target, lhs + "->", path, c, indent + "  ");
        if (bitmap) c << indent << "  if (off) " << lhs << ".reset();\n";
        c << indent << "}\n";
      }
    }
  }

  // --- rows of a request list into records
  void rowReaders(std::set<std::string>& done, const std::string& cls, std::ostringstream& decl,
                  std::ostringstream& c) const {
    if (!done.insert(cls).second) return;
    for (const Field& f : t.classes.at(cls).fields)
      if (f.kind == "records") rowReaders(done, f.target, decl, c);
    const std::string full = "POSLinkTransaction::" + cls;
    decl << "std::optional<std::vector<std::optional<" << full << ">>> rowsOf" << cls
         << "(const Table& table, const std::string& kID);\n";
    c << "std::optional<std::vector<std::optional<" << full << ">>> rowsOf" << cls
      << "(const Table& table, const std::string& kID) {\n"
      << "  const std::optional<std::vector<Table>> rows = field::rows(table, kID);\n"
      << "  if (!rows) return std::nullopt;\n"
      << "  std::vector<std::optional<" << full << ">> records;\n"
      << "  for (const Table& row : *rows) {\n    " << full << " r;\n"
      << "    for (const EntryPtr& cell : row) {\n"
      << "      const std::string name = field::cellName(*cell, kID);\n"
      << "      const FieldValue& value = (*cell)[\"kValue\"];\n";
    for (const Field& f : t.classes.at(cls).fields) {
      const std::string at = "kID + \"_" + f.name + "\"";
      c << "      if (name == " << q(f.name) << ") {\n        r." << f.name << " = ";
      if (f.kind == "text") c << "field::asText(value, " << at << ");\n";
      else if (f.kind == "enum") c << "field::asEnumeration<POSLinkTransaction::" << f.target << ">(value, " << at << ");\n";
      else if (f.kind == "flag") c << "field::asFlag(value, " << at << ");\n";
      else if (f.kind == "records") c << "rowsOf" << f.target << "(row, " << at << ");\n";
      else fail(cls + "." + f.name + ": no row form");
      c << "        continue;\n      }\n";
    }
    c << "    }\n    records.emplace_back(std::move(r));\n  }\n  return records;\n}\n\n";
  }

  // --- records of a response list into rows
  void rowWriters(std::set<std::string>& done, const std::string& cls, std::ostringstream& c) const {
    if (!done.insert(cls).second) return;
    const std::string full = "POSLinkTransaction::" + cls;
    c << "std::optional<FieldList> rowOf" << cls << "(const codec::Record& record, const std::string& kID) {\n"
      << "  const auto* r = dynamic_cast<const " << full << "*>(&record);\n  if (r == nullptr) return std::nullopt;\n"
      << "  FieldList row;\n";
    for (const Field& f : t.classes.at(cls).fields) {
      std::string value;
      if (f.kind == "text") value = "reply::text(r->" + f.name + ").value";
      else if (f.kind == "enum") value = "reply::enumeration(r->" + f.name + ").value";
      else fail(cls + "." + f.name + ": a response row holds texts and menus only");
      c << "  row.push_back(field::responseCell(kID + \"-" << f.name << "\", " << value << ", " << q(f.name) << ", "
        << (f.kind == "enum" ? "DataItemType::Menu" : "DataItemType::CellInput") << "));\n";
    }
    c << "  return row;\n}\n\n";
  }

  void listPaths(const std::string& cls, const std::string& prefix, std::vector<std::pair<std::string, std::string>>& out) const {
    for (const Field& f : t.classes.at(cls).fields) {
      const std::string path = prefix.empty() ? f.name : prefix + "_" + f.name;
      if (f.kind == "records") {
        out.emplace_back(path, f.target);
        listPaths(f.target, path, out);
      }
      if (f.kind == "record") listPaths(f.target, path, out);
    }
  }

  // --- the response value reader
  void readerCases(const std::string& cls, const std::string& prefix, const std::string& guard,
                   const std::string& access, std::vector<std::pair<std::string, std::string>>& out) const {
    for (const Field& f : t.classes.at(cls).fields) {
      const std::string path = prefix.empty() ? f.name : prefix + "_" + f.name;
      const std::string member = access + f.name;
      std::string expr;
      if (f.kind == "text") expr = "reply::text(" + member + ")";
      else if (f.kind == "enum") expr = "reply::enumeration(" + member + ")";
      else if (f.kind == "texts") expr = "reply::texts(" + member + ")";
      else if (f.kind == "records") expr = "reply::records(" + member + ")";
      else if (f.kind == "record") expr = "reply::record(" + member + ")";
      else fail(path + ": no reply form");
      out.emplace_back(path, guard.empty() ? "return " + expr + ";" : "return " + guard + " ? " + expr + " : ReplyValue{};");
      if (f.kind == "record") {
        const std::string g = guard.empty() ? member : guard + " && " + member;
        readerCases(f.target, path, g, member + "->", out);
      }
    }
  }
};

void writeFieldTables(const Table& t, const char* attrPath, const std::string& specsPath, const std::string& hPath,
                      const std::string& include, const std::string& codePath) {
  FieldTableGen g{t, {}, {}, {}, {}, {}};
  {
    std::ifstream in(attrPath);
    if (!in) fail(std::string("cannot read ") + attrPath);
    g.attrs = nlohmann::ordered_json::parse(in);
  }
  const auto& req = g.attrs.at("request");
  for (const auto& d : req.at("digits")) g.digits.insert(d.get<std::string>());
  for (const auto& [k, v] : req.at("texts").items()) g.texts[k] = v.get<std::string>();
  for (const auto& [k, v] : req.at("menus").items()) g.menus[k] = v.get<std::string>();
  for (const auto& [k, v] : req.at("bitmaps").items()) g.bitmaps[k] = v.get<bool>();
  const std::string requestClass = req.at("class").get<std::string>();
  const std::string responseClass = g.attrs.at("response").at("class").get<std::string>();
  const std::string commandEnum = req.at("commandEnum").get<std::string>();
  const std::string command = req.at("command").get<std::string>();
  const std::string reqPrefix = t.group + "_Request_" + g.shortName(requestClass) + "-";
  const std::string rspPrefix = t.group + "_Response_" + g.shortName(responseClass) + "-";
  for (const std::string& path : g.digits) (void)path;

  // specs
  std::ostringstream s;
  s << "// Generated by kestrio_message_generator from common/codec/tables/" << " and the field tables' attribute file;\n"
    << "// do not edit. The credit request and response tables, entry by entry.\n"
    << "#include \"" << include << "\"\n\nnamespace kestrio::poslink::generated {\n\nnamespace {\n\n";
  int commandIndex = -1;
  std::vector<std::pair<std::string, std::vector<std::string>>> commandEnums;
  for (const auto& e : g.attrs.at("commandEnums"))
    commandEnums.emplace_back(e.at("name").get<std::string>(), e.at("values").get<std::vector<std::string>>());
  for (const auto& [name, values] : commandEnums) {
    s << "constexpr const char* k" << name << "Values[] = {";
    for (size_t i = 0; i < values.size(); ++i) s << (i ? ", " : "") << "\"" << values[i] << "\"";
    s << "};\n";
    if (name == commandEnum) {
      const auto it = std::find(values.begin(), values.end(), command);
      if (it == values.end()) fail("no command " + command);
      commandIndex = static_cast<int>(it - values.begin());
    }
  }
  if (commandIndex < 0) fail("no command enumeration " + commandEnum);
  s << "\nconstexpr codec::EnumerationInfo kCommandEnumerations[] = {\n";
  for (const auto& [name, values] : commandEnums)
    s << "    {\"" << name << "\", k" << name << "Values, " << values.size() << "},\n";
  s << "};\n\n";
  for (int side = 0; side < 2; ++side) {
    const bool request = side == 0;
    std::vector<std::string> entries, cells;
    if (request) entries.push_back("{SpecKind::CommandMenu, \"" + commandEnum + "\", \"" + commandEnum + "\", 1, \"" +
                                   commandEnum + "\", " + std::to_string(commandIndex) + ", nullptr, 0, false, nullptr, 0, 0}");
    g.flatten(request ? requestClass : responseClass, "", 1, request, entries, cells);
    const std::string n = request ? "Request" : "Response";
    s << "constexpr TemplateCellSpec k" << n << "Cells[] = {\n";
    for (const std::string& cell : cells) s << "    " << cell << ",\n";
    s << "};\n\nconstexpr EntrySpec k" << n << "Entries[] = {\n";
    for (const std::string& e : entries) s << "    " << e << ",\n";
    s << "};\n\n";
  }
  s << "}  // namespace\n\n"
    << "const TableSpec& doCreditRequestSpec() {\n  static constexpr TableSpec spec{\"" << reqPrefix
    << "\", true, kRequestEntries, kRequestCells, \"" << commandEnum << "\", " << commandIndex << "};\n  return spec;\n}\n\n"
    << "const TableSpec& doCreditResponseSpec() {\n  static constexpr TableSpec spec{\"" << rspPrefix
    << "\", false, kResponseEntries, kResponseCells, nullptr, 0};\n  return spec;\n}\n\n"
    << "std::span<const codec::EnumerationInfo> commandEnumerations() { return kCommandEnumerations; }\n\n"
    << "}  // namespace kestrio::poslink::generated\n";
  write(specsPath, s.str());

  // code
  std::ostringstream h, c, rows;
  h << "#pragma once\n// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "// The credit tables' specs, the request form builder, the reply reader and the list conversions.\n"
    << "#include <optional>\n#include <span>\n#include <string>\n#include <string_view>\n#include <vector>\n\n"
    << "#include \"app/poslink2/field_tables/field_table.h\"\n#include \"app/poslink2/field_tables/reply_value.h\"\n"
    << "#include \"app/poslink2/field_tables/table_spec.h\"\n#include \"poslink/transaction_messages.h\"\n\n"
    << "namespace kestrio::poslink::generated {\n\n"
    << "const TableSpec& doCreditRequestSpec();\nconst TableSpec& doCreditResponseSpec();\n"
    << "std::span<const codec::EnumerationInfo> commandEnumerations();\n\n"
    << "// Throws FieldTypeError for a value of the wrong kind; missing entries leave fields absent.\n"
    << "POSLinkTransaction::" << requestClass << " formDoCreditRequest(const Table& table);\n"
    << "// The value the kID names in the reply; nothing for another kID or an absent record on the way.\n"
    << "ReplyValue parseDoCreditResponse(std::string_view kID, const POSLinkTransaction::" << responseClass
    << "& response);\n\n"
    << "// The records of a request list entry, for the list kIDs of every Transaction request.\n"
    << "using RequestListReader = std::optional<std::vector<codec::RecordPtr>> (*)(const Table& table, const std::string& kID);\n"
    << "RequestListReader requestListReader(std::string_view kID);\n"
    << "// The row of one reply record, for the list kIDs of every Transaction response; nullopt for a\n"
    << "// record of another class.\n"
    << "using ResponseRowWriter = std::optional<FieldList> (*)(const codec::Record& record, const std::string& kID);\n"
    << "ResponseRowWriter responseRowWriter(std::string_view kID);\n\n";
  c << "// Generated by kestrio_message_generator from common/codec/tables/; do not edit.\n"
    << "#include \"" << include << "\"\n\n#include <unordered_map>\n\n#include \"app/poslink2/field_tables/form_fields.h\"\n"
    << "#include \"app/poslink2/field_tables/request_queries.h\"\n\n"
    << "namespace kestrio::poslink::generated {\n\n";
  // request rows
  std::set<std::string> readDone;
  std::ostringstream rowDecl;
  std::vector<std::pair<std::string, std::string>> requestLists, responseLists;
  for (const Command& cmd : t.commands) {
    std::vector<std::pair<std::string, std::string>> paths;
    g.listPaths(cmd.request, "", paths);
    for (const auto& [path, cls] : paths) {
      requestLists.emplace_back(t.group + "_Request_" + g.shortName(cmd.request) + "-" + path, cls);
      g.rowReaders(readDone, cls, rowDecl, rows);
    }
    std::vector<std::pair<std::string, std::string>> rpaths;
    g.listPaths(cmd.response, "", rpaths);
    for (const auto& [path, cls] : rpaths)
      responseLists.emplace_back(t.group + "_Response_" + g.shortName(cmd.response) + "-" + path, cls);
  }
  c << "namespace {\n\n" << rowDecl.str() << "\n" << rows.str();
  std::set<std::string> writeDone;
  for (const auto& [kid, cls] : responseLists) g.rowWriters(writeDone, cls, c);
  std::set<std::string> listed;
  for (const auto& [kid, cls] : requestLists) {
    if (!listed.insert(cls).second) continue;
    c << "std::optional<std::vector<codec::RecordPtr>> recordsOf" << cls
      << "(const Table& table, const std::string& kID) {\n  auto items = rowsOf" << cls << "(table, kID);\n"
      << "  if (!items) return std::nullopt;\n  std::vector<codec::RecordPtr> records;\n"
      << "  for (auto& item : *items) records.push_back(std::make_shared<POSLinkTransaction::" << cls
      << ">(std::move(*item)));\n  return records;\n}\n\n";
  }
  c << "}  // namespace\n\n";
  c << "POSLinkTransaction::" << requestClass << " formDoCreditRequest(const Table& given) {\n"
    << "  // Lookups run on a copy that shares the entries; the bitmap switches are read from the table given.\n"
    << "  const Table table = given;\n  const std::string kPrefix = \"" << reqPrefix << "\";\n"
    << "  POSLinkTransaction::" << requestClass << " request;\n";
  g.formFields(requestClass, "request.", "", c, "  ");
  c << "  return request;\n}\n\n";
  std::vector<std::pair<std::string, std::string>> cases;
  g.readerCases(responseClass, "", "", "response.", cases);
  c << "ReplyValue parseDoCreditResponse(std::string_view kID, const POSLinkTransaction::" << responseClass
    << "& response) {\n  static const std::unordered_map<std::string_view, int> kPaths = {\n";
  for (size_t i = 0; i < cases.size(); ++i) c << "      {\"" << rspPrefix << cases[i].first << "\", " << i << "},\n";
  c << "  };\n  const auto it = kPaths.find(kID);\n  if (it == kPaths.end()) return {};\n  switch (it->second) {\n";
  for (size_t i = 0; i < cases.size(); ++i) c << "    case " << i << ": " << cases[i].second << "\n";
  c << "    default: return {};\n  }\n}\n\n";
  c << "RequestListReader requestListReader(std::string_view kID) {\n";
  for (const auto& [kid, cls] : requestLists) c << "  if (kID == \"" << kid << "\") return &recordsOf" << cls << ";\n";
  c << "  return nullptr;\n}\n\n";
  c << "ResponseRowWriter responseRowWriter(std::string_view kID) {\n";
  for (const auto& [kid, cls] : responseLists) c << "  if (kID == \"" << kid << "\") return &rowOf" << cls << ";\n";
  c << "  return nullptr;\n}\n\n}  // namespace kestrio::poslink::generated\n";
  h << "}  // namespace kestrio::poslink::generated\n";
  write(hPath, h.str());
  write(codePath, c.str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto usage = [] {
    fail(
        "usage: messages <table> <out.h> <include> <out.cpp>... | library <table> <out.cpp> | "
        "host|client <table> <out.h> <include> <messages include> <out.cpp> | "
        "converters <blocks|commands> <table> <out.h> <include> <messages include> <blocks include> <out.cpp>...");
  };
  if (args.empty()) usage();
  if (args[0] == "messages" && args.size() >= 5) {
    writeMessages(readTable(args[1].c_str()), args[2], args[3], {args.begin() + 4, args.end()});
  } else if (args[0] == "samples" && args.size() == 6) {
    writeSamples(readTable(args[1].c_str()), args[2], args[3], args[4], args[5]);
  } else if (args[0] == "fieldtables" && args.size() == 7) {
    writeFieldTables(readTable(args[1].c_str()), args[2].c_str(), args[3], args[4], args[5], args[6]);
  } else if (args[0] == "host" && args.size() == 6) {
    writeHost(readTable(args[1].c_str()), args[2], args[3], args[4], args[5]);
  } else if (args[0] == "client" && args.size() == 6) {
    writeClient(readTable(args[1].c_str()), args[2], args[3], args[4], args[5]);
  } else if (args[0] == "library" && args.size() == 3) {
    writeLibrary(readTable(args[1].c_str()), args[2]);
  } else if (args[0] == "converters" && args.size() >= 8 && (args[1] == "blocks" || args[1] == "commands")) {
    writeConverters(readTable(args[2].c_str()), args[1], args[3], args[4], args[5], args[6],
                    {args.begin() + 7, args.end()});
  } else {
    usage();
  }
  return 0;
}
