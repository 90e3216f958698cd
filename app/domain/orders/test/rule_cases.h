#pragma once
// The case tables the station and the guest site both run (tests/shared_rules at the top
// of the repository): a case changed for one side only fails on the other.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kestrio/json.h"

namespace kestrio::testing {

// The table's document; a missing or broken file fails the test that reads it.
inline Json ruleCases(const std::string& name) {
  const std::string path = std::string(KESTRIO_RULE_CASES_DIR) + "/" + name + ".json";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  Json doc = Json::parse(text.str(), nullptr, false);
  EXPECT_TRUE(in.good() || in.eof()) << "cannot read " << path;
  EXPECT_FALSE(doc.is_discarded()) << path << " is not JSON";
  return doc.is_discarded() ? Json::object() : doc;
}

// A section of cases: a list that must hold some, so a section renamed or emptied on one
// side fails here rather than passing with nothing checked.
inline const Json& ruleSection(const Json& table, const char* key) {
  static const Json none = Json::array();
  const auto it = table.find(key);
  if (it == table.end() || !it->is_array() || it->empty()) {
    ADD_FAILURE() << "the case table has no cases under \"" << key << "\"";
    return none;
  }
  return *it;
}

// Equal as values, whatever the order of their keys.
inline bool sameValue(const Json& a, const Json& b) {
  return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

inline std::string caseName(const Json& c) { return c.value("name", std::string("(unnamed)")); }

}  // namespace kestrio::testing
