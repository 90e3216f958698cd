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
//   kestrio_message_generator fieldtables <commands.json> <tables dir> <out dir> <source> <resource path>
//                             [<Group>=<table.json>]...
//     the field tables (app/poslink2/field_tables): every data file under <tables dir>/<group>/ expanded
//     against its message class into the prototype resource <source>.json (with its .qrc), per group
//     the field access of every message class and the given entry points (<group>_field_tables.h/.cpp),
//     and the registry of every group's commands and tables (<source>_registry.cpp)
//   kestrio_message_generator client <table.json> <out.h> <include of out.h> <messages include> <out.cpp>
//     the module's channel client of the group, one coroutine per method (app/poslink2/channels)
//   kestrio_message_generator host <table.json> <out.h> <include of out.h> <messages include> <out.cpp>
//     the program's side of the group in one file: the converters of every library
//     class, the host interface with its channel set-up, and the plugin whose
//     methods run on the terminal call runner (host/terminal_bridge)
//
// Field kinds: "text", "int" (64-bit), "flag", "texts" (list of texts, items may be null),
// "enum:<Name>", "record:<Class>" (nested, untagged), "records:<Class>" (list of
// tagged records). A class's type byte is 128 + its place in the group's class
// names sorted byte by byte. A class may name its terminal-library class:
// "library": {"progId" (made by the bridge) or "libraryClass" (made by the
// library), "iid", "unused": [places the bridge never touches]}; its properties
// are its fields in order, places counted from 1 with the unused ones skipped.
// "item": true marks a class that only travels as an item of a list. The library
// class's layout is positional (property k carries field k) but for its written
// exceptions: "neverWritten" and "skippedOnReading" (field names the converters
// leave out going to and coming from the library), "conversions" ({field: name}:
// the value passes through nameToLibrary, which gives the property's value or none
// to leave it unwritten, and nameFromLibrary, declared in the header the table's
// "library" section names as "conversions") and "libraryKinds" ({field: kind}: the
// property's kind in the library where a conversion changes it, "IntegerArray").
//
// A group served through the kit has two more sections. "methods", in the host
// interface's slot order: {"method", "request", "response", "member" (the library
// member it calls), "libraryRequest" (the class whose library object is handed to
// the member, or null for a member that takes none)}. "library": {"accessor" (the
// terminal's accessor of the group object), "members" (the group object's members
// in the library's order), "commandObjects" (true when each member gives a command
// object whose one member runs the command)}. "sensitive": ["Class.field", ...] marks fields that
// are never logged or dumped.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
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
  std::string conversion;   // the library conversion's name, or empty
  std::string libraryKind;  // the library property's kind where a conversion changes it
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
  bool commandObjects = false;  // each member gives a command object that runs the command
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
  static const std::set<std::string> kLibraryKinds = {"IntegerArray"};
  const nlohmann::ordered_json kinds = lib.value("libraryKinds", nlohmann::ordered_json::object());
  for (const auto& [name, kind] : kinds.items()) {
    Field& f = fieldOf(name);
    f.libraryKind = kind.get<std::string>();
    if (!kLibraryKinds.count(f.libraryKind)) fail(cl.name + "." + name + ": unknown library kind " + f.libraryKind);
    if (f.conversion.empty()) fail(cl.name + "." + name + ": a library kind needs a conversion");
  }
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
    t.commandObjects = lib.value("commandObjects", false);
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

// A file whose text has not changed is left alone: the build re-reads its time, so a
// generator relinked for another reason recompiles none of the files that include it.
void write(const std::string& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream current;
      current << in.rdbuf();
      if (in && current.str() == text) return;
    }
  }
  // Written beside the target and renamed over it, so an interrupted build never leaves
  // a half-written source with a new time.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) fail("cannot write " + part);
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) fail("cannot write " + path + ": " + ec.message());
}

// ---------------------------------------------------------------- messages

std::string cppType(const Field& f) {
  if (f.kind == "text") return "std::optional<std::string>";
  if (f.kind == "int") return "std::optional<std::int64_t>";
  if (f.kind == "flag") return "std::optional<bool>";
  if (f.kind == "texts") return "std::optional<std::vector<std::optional<std::string>>>";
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
        << "  // A record's body may itself begin with a record type byte: counted like a list,\n"
        << "  // so a corrupted chain of them is refused before it runs the reader out of stack.\n"
        << "  const kestrio::codec::Reader::Nested nested(reader);\n"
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
  if (!f.libraryKind.empty()) return f.libraryKind;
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
        << "  if (!message) return nullptr;\n";
      // A class whose every field stays out of the library is made with no property set.
      const bool writes = std::any_of(cl.fields.begin(), cl.fields.end(), [](const Field& f) { return !f.neverWritten; });
      if (writes) c << "  kestrio::terminal::LibraryRecord& object = bridge::create(library, converter, kProgId);\n";
      else c << "  bridge::create(library, converter, kProgId);\n";
      for (const Field& f : cl.fields) {
        if (f.neverWritten) continue;
        const std::string at = std::to_string(f.place);
        const std::string field = "message->" + f.name;
        if (!f.conversion.empty())
          c << "  bridge::putConverted(object, " << at << ", " << f.conversion << "ToLibrary(" << field << "));\n";
        else if (f.kind == "text") c << "  bridge::putText(object, " << at << ", " << field << ");\n";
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
      << ", std::move(reply), kestrio::host::" << (t.commandObjects ? "groupCommand" : "groupMember") << "(\""
      << t.accessor << "\", " << m.slot << "));\n}\n\n";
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
      else if (f.kind == "texts")
        c << "std::vector<std::optional<std::string>>{\"a-\" + std::to_string(seed), \"b\"};\n";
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
        c << "std::vector<std::optional<std::string>>();\n";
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

// A group's command enumeration, in menu order, and the command its request tables show.
struct CommandEnum {
  std::string group, name;
  std::vector<std::string> values;
  int defaultIndex = 0;
  nlohmann::ordered_json layout;  // the group's key order per entry kind, null for none
};

std::string lowerFirst(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}
std::string lowerAll(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string withoutSuffix(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0
             ? s.substr(0, s.size() - suffix.size())
             : s;
}
std::string quoted(const std::string& s) { return nlohmann::ordered_json(s).dump(); }

using OJson = nlohmann::ordered_json;

// The groups whose tables share one set of conventions, so their data files say only
// what departs from it: kIDs "<Group>_Request_<Command>-<path>" and
// "<Group>_Response_<Reply>-<path>", every request timeout in digits with the unit
// "0.1s" and no other unit, every record of flags only a bitmap group that starts
// closed and off, a Manage edcType menu without Other, and an ExpandButton showing its
// caption.
bool followsConventions(const std::string& group) {
  static const std::set<std::string> kGroups = {"Manage", "Form", "Device", "Ped", "Payload"};
  return kGroups.count(group) != 0;
}
constexpr const char* kTimeoutUnit = "0.1s";

// One data file expanded against its message class.
struct TableFile {
  std::string file;  // as named in errors: <group folder>/<stem>.json
  std::string key;   // <group folder>/<stem>
  std::string cls, shortName, prefix;
  bool request = false;
  std::vector<std::string> shared;  // further commands served by this request table
  OJson resource;                   // what the module loads
};

struct TableExpander {
  const Table& t;
  const TableFile& tf;
  const OJson& spec;
  std::set<std::string> paths;  // every path the class offers
  std::set<std::string> used;   // every path the file names and the expansion met
  std::vector<OJson> entries;
  std::vector<std::string> switchable, rowLists;

  [[noreturn]] void error(const std::string& path, const std::string& what) const {
    fail(tf.file + ": " + path + ": " + what);
  }
  const OJson* section(const char* name) const {
    return spec.contains(name) ? &spec.at(name) : nullptr;
  }
  bool has(const char* sectionName, const std::string& path) const {
    const OJson* s = section(sectionName);
    if (!s) return false;
    if (s->is_array()) return std::find(s->begin(), s->end(), path) != s->end();
    return s->contains(path);
  }
  const OJson* value(const char* sectionName, const std::string& path) const {
    const OJson* s = section(sectionName);
    return s && s->is_object() && s->contains(path) ? &s->at(path) : nullptr;
  }
  void use(const char* sectionName, const std::string& path) {
    if (has(sectionName, path)) used.insert(std::string(sectionName) + ":" + path);
  }

  // The option indices a menu at `path` offers, in enumeration order.
  std::vector<int> optionsOf(const std::string& path, const Enum& en) {
    std::vector<int> out;
    const OJson* subset = value("options", path);
    // The terminal takes no edcType Other from these commands.
    const bool withoutOther = followsConventions(t.group) && en.name == "ManageEdcType";
    if (!subset) {
      for (size_t i = 0; i < en.values.size(); ++i)
        if (!withoutOther || en.values[i] != "Other") out.push_back(static_cast<int>(i));
      return out;
    }
    use("options", path);
    std::set<std::string> wanted;
    for (const auto& v : *subset) {
      const std::string name = v.get<std::string>();
      if (std::find(en.values.begin(), en.values.end(), name) == en.values.end())
        error(path, "the option " + name + " is not a value of " + en.name);
      if (withoutOther && name == "Other") error(path, "an edcType menu never offers Other");
      wanted.insert(name);
    }
    for (size_t i = 0; i < en.values.size(); ++i)
      if (wanted.count(en.values[i])) out.push_back(static_cast<int>(i));
    return out;
  }

  static OJson enumValue(const std::string& en, int index) { return OJson{{"$e", OJson::array({en, index})}}; }
  static OJson options(const std::string& en, const std::vector<int>& indices, size_t count) {
    OJson o = OJson::array({en});
    if (indices.size() != count) o.push_back(indices);
    return OJson{{"$o", o}};
  }

  // The menu's starting value: the file's default, else its first option.
  int menuDefault(const std::string& path, const Enum& en, const std::vector<int>& offered) {
    const OJson* d = tf.request ? value("defaults", path) : nullptr;
    if (!d) return offered.empty() ? 0 : offered.front();
    use("defaults", path);
    if (!d->is_string()) error(path, "a menu's default is a value name");
    const std::string name = d->get<std::string>();
    const auto it = std::find(en.values.begin(), en.values.end(), name);
    if (it == en.values.end()) error(path, "the default " + name + " is not a value of " + en.name);
    const int index = static_cast<int>(it - en.values.begin());
    if (std::find(offered.begin(), offered.end(), index) == offered.end())
      error(path, "the default " + name + " is not one of the options offered");
    return index;
  }

  OJson base(const char* type, const std::string& kID, const std::string& name, int level, bool shown) const {
    OJson e;
    e["type"] = type;
    e["kID"] = kID;
    e["name"] = name;
    e["level"] = level;
    e["kEnable"] = tf.request;
    e["kShow"] = shown;
    return e;
  }

  // The cells of one record of a list, in field order.
  OJson templateOf(const std::string& cls, const std::string& listPath, const std::string& listID) {
    OJson cells = OJson::array();
    for (const Field& f : t.classes.at(cls).fields) {
      const std::string path = listPath + "_" + f.name;
      const std::string kID = listID + "_" + f.name;
      paths.insert(path);
      if (f.kind == "enum") {
        const Enum& en = t.enums.at(f.target);
        const std::vector<int> offered = optionsOf(path, en);
        OJson c;
        c["type"] = "Menu";
        c["kID"] = kID;
        c["name"] = f.name;
        c["kShow"] = true;
        c["level"] = 1;
        c["kValue"] = enumValue(en.name, offered.empty() ? 0 : offered.front());
        c["data"] = options(en.name, offered, en.values.size());
        cells.push_back(c);
      } else if (f.kind == "records") {
        OJson c;
        c["kID"] = kID;
        c["type"] = "ModelList";
        c["kClass"] = shortOf(f.target);
        c["kShow"] = true;
        c["name"] = f.name;
        c["kValue"] = templateOf(f.target, path, kID);
        cells.push_back(c);
      } else if (f.kind == "record") {
        OJson g;
        g["kEnable"] = tf.request;
        g["level"] = 1;
        g["kGroupArrowOpen"] = true;
        g["name"] = f.name;
        g["kValue"] = "";
        g["kID"] = kID;
        g["type"] = "Group";
        g["kShow"] = true;
        cells.push_back(g);
        for (const Field& m : t.classes.at(f.target).fields) {
          paths.insert(path + "_" + m.name);
          OJson c;
          c["kEnable"] = tf.request;
          c["level"] = 2;
          c["name"] = m.name;
          c["kValue"] = tf.request ? "" : " ";
          c["kID"] = kID + "_" + m.name;
          c["type"] = "CellInput";
          c["kShow"] = true;
          cells.push_back(c);
        }
      } else {
        OJson c;
        c["type"] = "CellInput";
        c["kID"] = kID;
        c["name"] = f.name;
        cells.push_back(c);
      }
    }
    return cells;
  }

  // A row template the file gives: cells of a kind, a name and a kID after the list's.
  OJson givenTemplate(const std::string& path, const std::string& listID, const OJson& cellsSpec) {
    OJson cells = OJson::array();
    for (const auto& c : cellsSpec) {
      const std::string kind = c.at("type").get<std::string>();
      const std::string kID = listID + c.value("kID", std::string());
      OJson cell;
      if (kind == "Menu") {
        const std::string en = c.at("enum").get<std::string>();
        if (!t.enums.count(en)) error(path, "no enumeration " + en + " for a template cell");
        const Enum& e = t.enums.at(en);
        std::vector<int> all;
        for (size_t i = 0; i < e.values.size(); ++i) all.push_back(static_cast<int>(i));
        cell["type"] = "Menu";
        cell["kID"] = kID;
        cell["name"] = c.at("name");
        cell["kShow"] = true;
        cell["level"] = 1;
        cell["kValue"] = enumValue(en, 0);
        cell["data"] = options(en, all, all.size());
      } else if (kind == "CellInput") {
        cell["type"] = "CellInput";
        cell["kID"] = kID;
        cell["name"] = c.at("name");
      } else {
        error(path, "a template cell of kind " + kind);
      }
      cells.push_back(cell);
    }
    return cells;
  }

  inline static const OJson kClosedBitmap = OJson::object();
  bool onlyFlags(const std::string& cls) const {
    const std::vector<Field>& fields = t.classes.at(cls).fields;
    return !fields.empty() &&
           std::all_of(fields.begin(), fields.end(), [](const Field& f) { return f.kind == "flag"; });
  }

  std::string shortOf(const std::string& cls) const {
    return cls.rfind(t.group, 0) == 0 ? cls.substr(t.group.size()) : cls;
  }

  void flatten(const std::string& cls, const std::string& prefix, int level) {
    for (const Field& f : t.classes.at(cls).fields) {
      const std::string path = prefix.empty() ? f.name : prefix + "_" + f.name;
      const std::string kID = tf.prefix + path;
      paths.insert(path);
      if (has("without", path)) {
        use("without", path);
        continue;
      }
      if (f.kind == "enum") {
        const Enum& en = t.enums.at(f.target);
        const std::vector<int> offered = optionsOf(path, en);
        if (offered.empty()) error(path, "a menu without options");
        OJson e = base("Menu", kID, f.name, level, true);
        e["kValue"] = enumValue(en.name, menuDefault(path, en, offered));
        e["kMenuID"] = kID + "_menubtn";
        e["data"] = options(en.name, offered, en.values.size());
        entries.push_back(e);
      } else if (f.kind == "int") {
        error(path, "a number field has no entry form; the tables hold texts");
      } else if (f.kind == "text") {
        OJson e = base("CellInput", kID, f.name, level, true);
        if (tf.request) {
          std::string def;
          if (const OJson* d = value("defaults", path)) {
            if (!d->is_string()) error(path, "a cell's default is a text");
            def = d->get<std::string>();
            use("defaults", path);
          }
          e["kValue"] = def;
          const bool timeout = followsConventions(t.group) && f.name == "timeout";
          e["kTextAttribute"] = timeout || has("digits", path) ? 1 : 2;
          use("digits", path);
          std::string unit = timeout ? kTimeoutUnit : "";
          if (const OJson* u = value("units", path)) {
            unit = u->get<std::string>();
            use("units", path);
            if (followsConventions(t.group) && (!timeout || unit != kTimeoutUnit))
              error(path, std::string("only a timeout shows a unit, and that is ") + kTimeoutUnit);
          }
          e["kUnit"] = unit;
        } else {
          e["kValue"] = " ";
        }
        if (const OJson* b = value("fileButtons", path)) {
          e["kTextFieldButtonName"] = b->get<std::string>();
          use("fileButtons", path);
        }
        entries.push_back(e);
      } else if (f.kind == "texts") {
        if (const OJson* tpl = value("templates", path)) {
          use("templates", path);
          OJson e = base("ModelList", kID, f.name, level, true);
          e["kValue"] = givenTemplate(path, kID, tpl->at("cells"));
          e["kClass"] = tpl->at("kClass");
          entries.push_back(e);
          if (tf.request) rowLists.push_back(path);
        } else {
          OJson e = base("StringList", kID, f.name, level, true);
          e["kValue"] = " ";
          entries.push_back(e);
        }
      } else if (f.kind == "records") {
        OJson e = base("ModelList", kID, f.name, level, true);
        if (const OJson* tpl = value("templates", path)) {
          use("templates", path);
          e["kValue"] = givenTemplate(path, kID, tpl->at("cells"));
          e["kClass"] = tpl->at("kClass");
        } else {
          e["kValue"] = templateOf(f.target, path, kID);
          e["kClass"] = shortOf(f.target);
        }
        entries.push_back(e);
      } else if (f.kind == "record") {
        if (has("switchable", path)) {
          use("switchable", path);
          switchable.push_back(path);
        }
        const OJson* b = value("bitmaps", path);
        if (b) use("bitmaps", path);
        else if (followsConventions(t.group) && onlyFlags(f.target)) b = &kClosedBitmap;
        if (b) {
          const bool on = b->value("on", false);
          const bool show = b->value("show", on);
          const bool all = b->value("flags", on);
          OJson e = base("Group", kID, f.name, level, true);
          e["kValue"] = "";
          e["kGroupArrowOpen"] = on;
          e["kBitmapEnable"] = on;
          entries.push_back(e);
          std::set<std::string> named;
          for (const Field& flag : t.classes.at(f.target).fields) {
            if (flag.kind != "flag") error(path, "a bitmap holds flags only, not " + flag.name);
            paths.insert(path + "_" + flag.name);
            bool v = all;
            if (b->contains("values") && b->at("values").contains(flag.name)) {
              v = b->at("values").at(flag.name).get<bool>();
              named.insert(flag.name);
            }
            OJson fe = base("Boolen", kID + "_" + flag.name, flag.name, level + 1, show);
            fe["kValue"] = v;
            entries.push_back(fe);
          }
          if (b->contains("values")) {
            for (const auto& [name, v] : b->at("values").items())
              if (!named.count(name)) error(path + "_" + name, "no such flag in " + f.target);
          }
        } else {
          OJson e = base("Group", kID, f.name, level, true);
          e["kValue"] = "";
          e["kGroupArrowOpen"] = true;
          entries.push_back(e);
          flatten(f.target, path, level + 1);
        }
      } else if (f.kind == "flag") {
        OJson e = base("Boolen", kID, f.name, level, tf.request);
        e["kValue"] = false;
        entries.push_back(e);
      } else {
        error(path, "no entry form for a field of kind " + f.kind);
      }
    }
  }

  void addExtras() {
    const OJson* extras = section("extra");
    if (!extras) return;
    for (const auto& x : *extras) {
      const std::string path = x.at("path").get<std::string>();
      OJson e = base(x.at("type").get<std::string>().c_str(), tf.prefix + path, x.value("name", path),
                     x.value("level", 1), x.value("kShow", true));
      if (x.contains("kValue")) e["kValue"] = x.at("kValue");
      else if (followsConventions(t.group) && x.at("type") == "ExpandButton") e["kValue"] = e["name"];
      auto at = entries.end();
      if (x.contains("after")) {
        const std::string after = tf.prefix + x.at("after").get<std::string>();
        at = std::find_if(entries.begin(), entries.end(), [&](const OJson& o) { return o.at("kID") == after; });
        if (at == entries.end()) error(x.at("after").get<std::string>(), "no entry to put " + path + " after");
        ++at;
      }
      entries.insert(at, e);
    }
  }

  // Every path the file names must be one the expansion met.
  void checkNamed() {
    for (const char* s : {"digits", "defaults", "units", "fileButtons", "bitmaps", "switchable", "options", "without",
                          "templates"}) {
      const OJson* sec = section(s);
      if (!sec) continue;
      std::vector<std::string> named;
      if (sec->is_array()) {
        for (const auto& p : *sec) named.push_back(p.get<std::string>());
      } else {
        for (const auto& [p, v] : sec->items()) named.push_back(p);
      }
      for (const std::string& p : named) {
        if (!paths.count(p)) error(p, "no such field in " + tf.cls);
        if (!used.count(std::string(s) + ":" + p)) error(p, std::string("not a field that takes ") + s);
      }
    }
  }
};

// An entry with its keys in the order the group's layout gives its kind ("command" for
// the command menu, else "request" or "response" and the entry's type). An entry that
// lacks a key of its layout or carries one it lacks is refused: the layout says which
// keys an entry holds, not only their order.
OJson laidOut(const OJson& entry, const CommandEnum& ce, const TableFile& tf, bool commandMenu) {
  const std::string kID = entry.at("kID").get<std::string>();
  const std::string type = entry.at("type").get<std::string>();
  const OJson* order = nullptr;
  if (commandMenu) {
    if (ce.layout.contains("command")) order = &ce.layout.at("command");
  } else {
    const char* side = tf.request ? "request" : "response";
    if (ce.layout.contains(side) && ce.layout.at(side).contains(type)) order = &ce.layout.at(side).at(type);
  }
  if (!order) {
    fail(tf.file + ": " + kID + ": the " + ce.group + " layout has no " + (commandMenu ? "command menu" : type) +
         " entry");
  }
  OJson out = OJson::object();
  for (const auto& k : *order) {
    const std::string key = k.get<std::string>();
    if (!entry.contains(key)) fail(tf.file + ": " + kID + ": the " + ce.group + " layout wants a " + key);
    out[key] = entry.at(key);
  }
  for (const auto& [key, v] : entry.items()) {
    if (!out.contains(key)) fail(tf.file + ": " + kID + ": the " + ce.group + " layout has no " + key);
  }
  return out;
}

TableFile expandFile(const Table& t, const CommandEnum& ce, const std::string& path, const std::string& display) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  OJson spec;
  try {
    spec = OJson::parse(in);
  } catch (const std::exception& e) {
    fail(display + ": " + e.what());
  }
  static const std::set<std::string> kSections = {"comment", "class",  "prefix",     "digits",   "defaults",
                                                   "units",   "fileButtons", "bitmaps", "switchable", "options",
                                                   "without", "templates", "extra",   "commands"};
  for (const auto& [key, v] : spec.items())
    if (!kSections.count(key)) fail(display + ": " + key + ": not a section of a table file");
  TableFile tf;
  tf.file = display;
  tf.key = withoutSuffix(display, ".json");
  tf.cls = spec.at("class").get<std::string>();
  if (!t.classes.count(tf.cls)) fail(display + ": no class " + tf.cls + " in the " + t.group + " messages");
  bool found = false;
  for (const Command& c : t.commands) {
    if (c.request == tf.cls) tf.request = found = true;
    if (c.response == tf.cls) found = true;
  }
  if (!found) fail(display + ": " + tf.cls + " is no command's request or response");
  tf.shortName = tf.cls.substr(t.group.size());
  const std::string command = tf.request ? tf.shortName : withoutSuffix(tf.shortName, "Response") + "Request";
  if (std::find(ce.values.begin(), ce.values.end(), command) == ce.values.end())
    fail(display + ": " + command + " is not a value of " + ce.name);
  if (followsConventions(t.group)) {
    const std::string own = t.group + (tf.request ? "_Request_" : "_Response_") + tf.shortName + "-";
    tf.prefix = spec.value("prefix", own);
    if (tf.prefix != own) fail(display + ": the prefix of a " + tf.cls + " table is " + own);
  } else {
    tf.prefix = spec.at("prefix").get<std::string>();
  }
  if (spec.contains("commands")) {
    if (!tf.request) fail(display + ": only a request table serves further commands");
    for (const auto& c : spec.at("commands")) {
      const std::string name = c.get<std::string>();
      if (std::find(ce.values.begin(), ce.values.end(), name) == ce.values.end())
        fail(display + ": " + name + " is not a value of " + ce.name);
      tf.shared.push_back(name);
    }
  }
  TableExpander x{t, tf, spec, {}, {}, {}, {}, {}};
  if (tf.request) {
    OJson menu;
    menu["type"] = "Menu";
    menu["kID"] = ce.name;
    menu["name"] = ce.name;
    menu["level"] = 1;
    menu["kEnable"] = true;
    menu["kShow"] = true;
    menu["kValue"] = TableExpander::enumValue(ce.name, ce.defaultIndex);
    menu["kMenuID"] = ce.name + "_menubtn";
    menu["data"] = OJson{{"$o", OJson::array({ce.name})}};
    x.entries.push_back(menu);
  }
  x.flatten(tf.cls, "", 1);
  x.addExtras();
  x.checkNamed();
  if (!ce.layout.is_null()) {
    for (size_t i = 0; i < x.entries.size(); ++i) x.entries[i] = laidOut(x.entries[i], ce, tf, tf.request && i == 0);
  }
  std::set<std::string> ids;
  for (const OJson& e : x.entries) {
    const std::string id = e.at("kID").get<std::string>();
    if (!ids.insert(id).second) x.error(id.substr(id.find('-') + 1), "two entries with the kID " + id);
  }
  tf.resource["class"] = tf.cls;
  tf.resource["prefix"] = tf.prefix;
  tf.resource["request"] = tf.request;
  if (!x.switchable.empty()) tf.resource["switchable"] = x.switchable;
  if (!x.rowLists.empty()) tf.resource["rowLists"] = x.rowLists;
  tf.resource["entries"] = x.entries;
  return tf;
}

// A group of the command file, its message table (when it has landed) and its table files.
struct FieldGroup {
  CommandEnum commands;
  std::optional<Table> messages;
  std::string messagesInclude;
  std::vector<TableFile> files;
};

struct CommandRow {
  std::string command, requestTable, responseTable, requestClass, responseClass, requestPrefix;
};

std::vector<CommandRow> commandRows(const FieldGroup& g) {
  std::vector<CommandRow> rows;
  for (const std::string& v : g.commands.values) {
    CommandRow row{v, {}, {}, {}, {}, g.commands.group + "_Request_" + v + "-"};
    if (g.messages) {
      for (const Command& c : g.messages->commands) {
        if (c.request == g.commands.group + v) {
          row.requestClass = c.request;
          row.responseClass = c.response;
        }
      }
    }
    for (const TableFile& f : g.files) {
      if (f.cls == row.requestClass && !row.requestClass.empty()) row.requestTable = f.key;
      if (f.cls == row.responseClass && !row.responseClass.empty()) row.responseTable = f.key;
    }
    for (const TableFile& f : g.files) {
      if (row.requestTable.empty() && std::find(f.shared.begin(), f.shared.end(), v) != f.shared.end())
        row.requestTable = f.key;
    }
    rows.push_back(row);
  }
  return rows;
}

std::string accessFor(const Field& f) {
  if (f.kind == "text") return "Text";
  if (f.kind == "int") return "Integer";
  if (f.kind == "flag") return "Flag";
  if (f.kind == "enum") return "Enumeration";
  if (f.kind == "record") return "Record";
  if (f.kind == "records") return "Records";
  return "Texts";
}

// The group's header: the given names of its tables, builders, readers and fills.
void writeGroupCode(const FieldGroup& g, const std::string& source, const std::string& outDir) {
  const std::string group = g.commands.group;
  const std::string lower = lowerAll(group);
  const std::string ns = "POSLink" + group;
  const std::vector<CommandRow> rows = commandRows(g);
  std::ostringstream h;
  h << "#pragma once\n// Generated by kestrio_message_generator from the field tables' data files; do not edit.\n"
    << "// The " << group << " group's field tables: one-line entry points over the generic table code.\n"
    << "#include <functional>\n#include <optional>\n#include <string_view>\n\n"
    << "#include \"app/poslink2/field_tables/field_table.h\"\n#include \"app/poslink2/field_tables/reply_value.h\"\n";
  if (!g.files.empty()) h << "#include \"" << g.messagesInclude << "\"\n";
  h << "\nnamespace kestrio::poslink {\n\n";
  std::ostringstream req, rsp, c;
  c << "// Generated by kestrio_message_generator from the field tables' data files; do not edit.\n"
    << "#include \"poslink/" << lower << "_field_tables.h\"\n\n"
    << "#include \"app/poslink2/field_tables/message_access.h\"\n#include \"app/poslink2/field_tables/table_registry.h\"\n";
  if (g.messages && g.files.empty()) c << "#include \"" << g.messagesInclude << "\"\n";
  c << "\nnamespace kestrio::poslink {\n\nnamespace generated {\nconst GroupTables& " << source << group << "Tables();\n";
  if (g.messages) {
    c << "const MessageClass* " << source << group << "Class(std::string_view name);\n"
      << "const codec::EnumerationInfo* " << source << group << "Enumeration(std::string_view name);\n";
  }
  c << "}  // namespace generated\n\nnamespace {\nconst GroupTables& tables() { return generated::" << source << group
    << "Tables(); }\n}  // namespace\n\n";
  req << "struct " << group << "ReqData {\n";
  rsp << "struct " << group << "RspData {\n";
  for (const TableFile& f : g.files) {
    const std::string cmd = lowerFirst(withoutSuffix(withoutSuffix(f.shortName, "Request"), "Response"));
    (f.request ? req : rsp) << "  static Table " << cmd << "Data();\n";
    c << "Table " << group << (f.request ? "ReqData::" : "RspData::") << cmd << "Data() { return buildTable(tables(), "
      << quoted(f.key) << "); }\n";
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const CommandRow& r = rows[i];
    const std::string cmd = withoutSuffix(r.command, "Request");
    if (!r.requestTable.empty()) {
      req << "  static " << ns << "::" << r.requestClass << " form" << cmd << "Request(const Table& table);\n";
      c << ns << "::" << r.requestClass << " " << group << "ReqData::form" << cmd
        << "Request(const Table& table) {\n  return requestAs<" << ns << "::" << r.requestClass
        << ">(formRequest(tables(), tables().entries[" << i << "], table));\n}\n";
    }
    if (!r.responseTable.empty()) {
      const std::string reply = ns + "::" + r.responseClass;
      rsp << "  static ReplyValue _parse" << group << cmd << "Response(std::string_view kID, const " << reply
          << "& response);\n"
          << "  static std::function<void(Entry&)> parseRsp" << group << cmd << "Response(" << reply << " response);\n";
      c << "ReplyValue " << group << "RspData::_parse" << group << cmd << "Response(std::string_view kID, const "
        << reply << "& response) {\n  return parseResponse(tables(), " << quoted(r.responseTable)
        << ", kID, response);\n}\n"
        << "std::function<void(Entry&)> " << group << "RspData::parseRsp" << group << cmd << "Response(" << reply
        << " response) {\n  return fillStep(tables(), " << quoted(r.responseTable) << ", std::make_shared<const "
        << reply << ">(std::move(response)));\n}\n";
    }
  }
  req << "  // The table of the command a text form (\"" << g.commands.name << "." << g.commands.values.front()
      << "\") names:\n  // nullopt without a \".\", an empty table for a name the group lacks.\n"
      << "  static std::optional<Table> queryDataByString(std::string_view text);\n};\n\n";
  rsp << "  static std::optional<Table> queryDataByString(std::string_view text);\n};\n\n";
  c << "std::optional<Table> " << group
    << "ReqData::queryDataByString(std::string_view text) { return poslink::queryDataByString(tables(), TableSide::Request, "
       "text); }\n"
    << "std::optional<Table> " << group
    << "RspData::queryDataByString(std::string_view text) { return poslink::queryDataByString(tables(), TableSide::Response, "
       "text); }\n\n";

  // Field access of every message class of the group.
  if (g.messages) {
    const Table& t = *g.messages;
    c << "namespace generated {\nnamespace {\n\n";
    for (const std::string& name : t.declOrder) c << "const MessageClass& class" << name << "();\n";
    c << "\n";
    for (const std::string& name : t.declOrder) {
      const Class& cl = t.classes.at(name);
      const std::string full = ns + "::" + name;
      c << "const MessageClass& class" << name << "() {\n";
      if (!cl.fields.empty()) {
        c << "  static constexpr MessageField kFields[] = {\n";
        for (const Field& f : cl.fields) {
          c << "      {" << quoted(f.name) << ", FieldAccess::" << accessFor(f) << ", ";
          if (f.kind == "enum")
            c << "[]() -> const codec::EnumerationInfo& { return " << ns << "::enumerationOf(" << ns
              << "::" << f.target << "{}); }, ";
          else c << "nullptr, ";
          if (f.kind == "record" || f.kind == "records") c << "&class" << f.target << ", ";
          else c << "nullptr, ";
          c << "[](const codec::Record& r) { return access::get(static_cast<const " << full << "&>(r)." << f.name
            << "); },\n       [](codec::Record& r, ReplyValue v) { access::put(static_cast<" << full << "&>(r)."
            << f.name << ", std::move(v)); }},\n";
        }
        c << "  };\n";
      }
      c << "  static const MessageClass kClass{" << quoted(name) << ", "
        << (cl.fields.empty() ? "{}" : "kFields")
        << ", []() -> std::shared_ptr<codec::Record> { return std::make_shared<" << full << ">(); }};\n"
        << "  return kClass;\n}\n\n";
    }
    c << "}  // namespace\n\nconst MessageClass* " << source << group << "Class(std::string_view name) {\n";
    for (const std::string& name : t.declOrder)
      c << "  if (name == " << quoted(name) << ") return &class" << name << "();\n";
    c << "  return nullptr;\n}\n\nconst codec::EnumerationInfo* " << source << group
      << "Enumeration(std::string_view name) { return " << ns << "::findEnumeration(name); }\n\n"
      << "}  // namespace generated\n\n";
  }
  c << "}  // namespace kestrio::poslink\n";
  h << req.str() << rsp.str() << "}  // namespace kestrio::poslink\n";
  write(outDir + "/" + lower + "_field_tables.h", h.str());
  write(outDir + "/" + lower + "_field_tables.cpp", c.str());
}

void writeRegistry(const std::vector<FieldGroup>& groups, const std::string& source, const std::string& resource,
                   const std::string& outDir) {
  std::ostringstream c;
  c << "// Generated by kestrio_message_generator from the field tables' command file and data files; do not edit.\n"
    << "// Per group its commands in menu order with their tables, and where the tables' prototypes are.\n"
    << "#include <QtCore/qglobal.h>\n\n#include \"app/poslink2/field_tables/table_registry.h\"\n\n"
    << "static void init" << source << "Resource() { Q_INIT_RESOURCE(" << source << "); }\n\n"
    << "namespace kestrio::poslink::generated {\n\n";
  for (const FieldGroup& g : groups) {
    if (g.messages) {
      c << "const MessageClass* " << source << g.commands.group << "Class(std::string_view name);\n"
        << "const codec::EnumerationInfo* " << source << g.commands.group << "Enumeration(std::string_view name);\n";
    }
  }
  c << "\nnamespace {\n\n";
  for (const FieldGroup& g : groups) {
    c << "constexpr const char* k" << g.commands.name << "Values[] = {";
    for (size_t i = 0; i < g.commands.values.size(); ++i) c << (i ? ", " : "") << quoted(g.commands.values[i]);
    c << "};\n";
  }
  c << "\nconstexpr codec::EnumerationInfo kCommandEnumerations[] = {\n";
  for (const FieldGroup& g : groups)
    c << "    {" << quoted(g.commands.name) << ", k" << g.commands.name << "Values, " << g.commands.values.size()
      << "},\n";
  c << "};\n\nconst TableSource& source();\n\n";
  for (const FieldGroup& g : groups) {
    c << "constexpr CommandTables k" << g.commands.group << "Commands[] = {\n";
    const auto str = [](const std::string& s) { return s.empty() ? std::string("nullptr") : quoted(s); };
    for (const CommandRow& r : commandRows(g)) {
      c << "    {" << quoted(r.command) << ", " << str(r.requestTable) << ", " << str(r.responseTable) << ", "
        << str(r.requestClass) << ", " << str(r.responseClass) << ", " << quoted(r.requestPrefix) << "},\n";
    }
    c << "};\n";
  }
  c << "\nconstexpr GroupTables kGroups[] = {\n";
  for (size_t i = 0; i < groups.size(); ++i) {
    const FieldGroup& g = groups[i];
    c << "    {" << quoted(g.commands.group) << ", &kCommandEnumerations[" << i << "], " << g.commands.defaultIndex
      << ", k" << g.commands.group << "Commands, &source},\n";
  }
  c << "};\n\nconst codec::EnumerationInfo* findEnumeration(std::string_view name) {\n"
    << "  for (const codec::EnumerationInfo& e : kCommandEnumerations)\n    if (name == e.name) return &e;\n";
  for (const FieldGroup& g : groups) {
    if (!g.messages) continue;
    c << "  if (const auto* e = " << source << g.commands.group << "Enumeration(name)) return e;\n";
  }
  c << "  return nullptr;\n}\n\nconst MessageClass* findClass(std::string_view name) {\n";
  for (const FieldGroup& g : groups) {
    if (!g.messages) continue;
    c << "  if (const auto* m = " << source << g.commands.group << "Class(name)) return m;\n";
  }
  c << "  return nullptr;\n}\n\nconst TableSource& source() {\n  static const TableSource kSource{"
    << quoted(resource) << ", &init" << source << "Resource, &findEnumeration, &findClass, kGroups, "
    << "kCommandEnumerations};\n  return kSource;\n}\n\n}  // namespace\n\n";
  for (size_t i = 0; i < groups.size(); ++i)
    c << "const GroupTables& " << source << groups[i].commands.group << "Tables() { return kGroups[" << i
      << "]; }\n";
  c << "const TableSource& " << source << "Source() { return source(); }\n\n}  // namespace kestrio::poslink::generated\n";
  write(outDir + "/" + source + "_registry.cpp", c.str());
}

//   fieldtables <commands.json> <tables dir> <out dir> <source name> <resource path> [<Group>=<messages.json>]...
void writeFieldTables(const std::vector<std::string>& args) {
  const std::string commandsPath = args[1], tablesDir = args[2], outDir = args[3], source = args[4],
                    resource = args[5];
  std::map<std::string, std::string> messageTables;
  for (size_t i = 6; i < args.size(); ++i) {
    const auto eq = args[i].find('=');
    if (eq == std::string::npos) fail("expected <Group>=<messages.json>, got " + args[i]);
    messageTables[args[i].substr(0, eq)] = args[i].substr(eq + 1);
  }
  std::ifstream in(commandsPath);
  if (!in) fail("cannot read " + commandsPath);
  const OJson commands = OJson::parse(in);
  std::vector<FieldGroup> groups;
  OJson tables = OJson::object();
  for (const auto& c : commands.at("groups")) {
    FieldGroup g;
    g.commands.group = c.at("group").get<std::string>();
    g.commands.name = c.at("enum").get<std::string>();
    g.commands.values = c.at("values").get<std::vector<std::string>>();
    const std::string def = c.value("default", g.commands.values.front());
    const auto it = std::find(g.commands.values.begin(), g.commands.values.end(), def);
    if (it == g.commands.values.end()) fail(commandsPath + ": " + def + " is not a value of " + g.commands.name);
    g.commands.defaultIndex = static_cast<int>(it - g.commands.values.begin());
    if (c.contains("layout")) {
      const std::string name = c.at("layout").get<std::string>();
      if (!commands.contains("layouts") || !commands.at("layouts").contains(name))
        fail(commandsPath + ": no layout " + name + " for the " + g.commands.group + " group");
      g.commands.layout = commands.at("layouts").at(name);
    }
    const std::string folder = lowerAll(g.commands.group);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(tablesDir + "/" + folder)) {
      for (const auto& e : std::filesystem::directory_iterator(tablesDir + "/" + folder))
        if (e.path().extension() == ".json") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    if (messageTables.count(g.commands.group)) {
      const std::string path = messageTables.at(g.commands.group);
      g.messages = readTable(path.c_str());
      g.messagesInclude = "poslink/" + std::filesystem::path(path).stem().string() + "_messages.h";
    } else if (!files.empty()) {
      fail(folder + "/: the " + g.commands.group + " group has table files but no message table");
    }
    for (const auto& f : files) {
      TableFile tf = expandFile(*g.messages, g.commands, f.string(), folder + "/" + f.filename().string());
      tables[tf.key] = tf.resource;
      g.files.push_back(std::move(tf));
    }
    std::set<std::string> classes;
    for (const TableFile& f : g.files)
      if (!classes.insert(f.cls).second) fail(f.file + ": a second table of " + f.cls);
    for (const TableFile& f : g.files) {
      for (const std::string& shared : f.shared)
        if (classes.count(g.commands.group + shared)) fail(f.file + ": " + shared + " has a request table of its own");
    }
    groups.push_back(std::move(g));
  }
  for (const FieldGroup& g : groups) writeGroupCode(g, source, outDir);
  writeRegistry(groups, source, resource, outDir);
  write(outDir + "/" + source + ".json", OJson{{"tables", tables}}.dump());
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
  } else if (args[0] == "fieldtables" && args.size() >= 6) {
    writeFieldTables(args);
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
