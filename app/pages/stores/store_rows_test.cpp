/*
 * Checks the row helpers on small hand-built rows: first how organisation names reach the rows,
 * then the search, fed through searchTerm as text typed into a field would be.
 */
#include "app/pages/stores/store_rows.h"

#include <gtest/gtest.h>

namespace kestrio::stores {
namespace {

// A null organisation stays in the row as `org_id: null`, while a null name leaves `org_name` out
// altogether, so both absent forms reach textOf.
Json store(const char* id, const char* name, Json orgId = nullptr, Json orgName = nullptr) {
  Json row{{"id", id}, {"name", name}, {"org_id", orgId}};
  if (!orgName.is_null()) row["org_name"] = orgName;
  return row;
}

TEST(StoreRows, OrgNamesGoOnlyToRowsWhoseOrganisationWasRead) {
  const Json rows = Json::array({store("1", "Main", "o1"), store("2", "Annex", "o2"), store("3", "Loose"),
                                 store("4", "Blank", ""), store("5", "Twin", "o1")});
  EXPECT_EQ(distinctOrgIds(rows), QStringList({"o1", "o2"}));
  // "o9" has a name but no row, and "o2" a row but no name; neither may add anything.
  const Json named = withOrgNames(rows, {{"o1", "Acme"}, {"o9", "Other"}});
  EXPECT_EQ(named[0]["org_name"], "Acme");
  EXPECT_EQ(named[4]["org_name"], "Acme");
  EXPECT_FALSE(named[1].contains("org_name"));  // o2 could not be read
  EXPECT_FALSE(named[2].contains("org_name"));  // no org_id
  EXPECT_FALSE(named[3].contains("org_name"));
}

struct SearchCase {
  const char* name;
  const char* typed;
  std::vector<std::string> ids;
};

TEST(StoreRows, SearchMatchesNameOrOrganisationInAnyCase) {
  const Json rows = Json::array({store("1", "Harbour Grill", "o1", "Blue Fin Group"),
                                 store("2", "Noodle Bar", "o2", "Acme"), store("3", "grill express")});
  // "  GRILL " becomes "grill", which is found in "Harbour Grill" and "grill express".
  const SearchCase cases[] = {
      {"empty shows all", "", {"1", "2", "3"}},
      {"blanks only shows all", "   ", {"1", "2", "3"}},
      {"capitals and blanks around", "  GRILL ", {"1", "3"}},
      {"organisation name", "blue fin", {"1"}},
      {"nothing left", "pizza", {}},
  };
  for (const auto& c : cases) {
    const Json kept = filterStores(rows, searchTerm(QString::fromLatin1(c.typed)));
    std::vector<std::string> ids;
    for (const Json& row : kept) ids.push_back(row["id"]);
    EXPECT_EQ(ids, c.ids) << c.name;
  }
}

}  // namespace
}  // namespace kestrio::stores
