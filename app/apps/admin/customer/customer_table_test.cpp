// The customer page's rules: the list's pages, search and sort, the balance, the
// loyalty settings editor and the inspector's form.
#include "app/apps/admin/customer/customer_table.h"

#include <gtest/gtest.h>

namespace kestrio::customer {
namespace {

// Each row can be predicted from its index: row 3 has phone "555-1003", 30 points, a visit on
// "2024-05-04" and the source "manual". Only rows 0 to 4 have a visit in May, and only odd rows
// have a source, which gives the searches known hit counts.
Json customerTableRow(int i) {
  return Json{{"phone", "555-" + std::to_string(1000 + i)},
              {"name", "Guest " + std::to_string(i)},
              {"point", i * 10},
              {"ticket", 0},
              {"checkin", 0},
              {"spending", "0"},
              {"street", ""},
              {"city", ""},
              {"state", ""},
              {"zip", ""},
              {"pvt", ""},
              {"email", ""},
              {"last_visit", i < 5 ? "2024-05-0" + std::to_string(i + 1) : "2024-06-01"},
              {"source", i % 2 ? "manual" : ""}};
}

CustomerList customerTableList(int count) {
  std::vector<Json> rows;
  for (int i = 0; i < count; ++i) rows.push_back(customerTableRow(i));
  CustomerList list;
  list.setRows(std::move(rows));
  return list;
}

// Takes the list by non-const reference because pageRows() may correct the stored page index. It
// returns only the current page, so a list of more than ten rows is seen in part.
std::vector<std::string> customerTablePhones(CustomerList& list) {
  std::vector<std::string> out;
  for (const Json* row : list.pageRows()) out.push_back((*row)["phone"].get<std::string>());
  return out;
}

// The 23 rows make pages of 10, 10 and 3, so the last page shows both the rounding up and the
// short slice.
TEST(CustomerList, PagesFollowTheSizeAndASearchReturnsToTheFirst) {
  CustomerList list = customerTableList(23);
  EXPECT_EQ(list.pageCount(), 3);
  list.setPage(2);
  EXPECT_EQ(list.page(), 2);
  EXPECT_EQ(list.pageRows().size(), 3u);
  list.setPageSize(25);
  EXPECT_EQ(list.page(), 0);
  EXPECT_EQ(list.pageCount(), 1);

  list.setPageSize(10);
  list.setPage(2);
  // The capitals check that case is ignored. The match is in "source", which is no table column,
  // so the search covers values the table does not show.
  list.setQuery(QStringLiteral("MANUAL"));  // every odd row: 11 of them
  EXPECT_EQ(list.page(), 0);
  EXPECT_EQ(list.filtered().size(), 11u);
  list.setPage(2);
  // The outer spaces have to be trimmed, or this would match nothing.
  list.setQuery(QStringLiteral("  2024-05 "));
  EXPECT_EQ(list.page(), 0);
  EXPECT_EQ(customerTablePhones(list), (std::vector<std::string>{"555-1000", "555-1001", "555-1002", "555-1003", "555-1004"}));

  list.setQuery(QStringLiteral("nobody"));
  EXPECT_EQ(list.pageCount(), 1) << "no rows is one empty page";
  EXPECT_TRUE(list.pageRows().empty());
  // A page index beyond the pages is brought back.
  list.setQuery({});
  // setPage() stores 7 as it is; the next page() call clamps it to 2, the last of three pages.
  list.setPage(7);
  EXPECT_EQ(list.page(), 2);
  EXPECT_EQ(customerTableList(0).pageCount(), 1);
}

// If the page were kept, index 2 would start at row 20 of only four hits. "Guest 12" is no hit,
// since the query needs the 2 directly after the space.
TEST(CustomerList, ASearchOnPageThreeLeavingFourRowsShowsThemOnPageOne) {
  CustomerList list = customerTableList(23);
  list.setPage(2);
  list.setQuery(QStringLiteral("guest 2"));  // 2, 20, 21, 22
  EXPECT_EQ(list.page(), 0);
  EXPECT_EQ(list.pageRows().size(), 4u);
}

TEST(CustomerList, EveryClickFlipsTheDirectionWhicheverColumn) {
  CustomerList list = customerTableList(3);
  list.rows();
  struct Step {
    int column;
    std::vector<std::string> first;
    bool ascending;
  };
  // The steps share one list and depend on their order, as each starts from the direction the
  // previous one left. The third would be ascending if a new column reset the direction.
  const Step steps[] = {
      {3, {"555-1002", "555-1001", "555-1000"}, false},  // the first click: largest points first
      {3, {"555-1000", "555-1001", "555-1002"}, true},
      {2, {"555-1002", "555-1001", "555-1000"}, false},  // another column keeps flipping
  };
  for (const Step& step : steps) {
    // The rate is only used by the balance column, so 10 has no effect on these results.
    list.sort(step.column, 10);
    EXPECT_EQ(customerTablePhones(list), step.first) << step.column;
    EXPECT_EQ(list.ascending(), step.ascending);
    EXPECT_EQ(list.sortColumn(), step.column);
  }
  // Texts by code units: upper case before lower case, "1" before "9".
  std::vector<Json> rows = {Json{{"name", "apple"}}, Json{{"name", "Zed"}}, Json{{"name", "9"}}, Json{{"name", "10"}}};
  CustomerList names;
  names.setRows(rows);
  names.sort(2, 10);  // descending
  names.sort(2, 10);  // ascending
  std::vector<std::string> order;
  for (const Json& row : names.rows()) order.push_back(row["name"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"10", "9", "Zed", "apple"}));
  names.setPage(0);
  // Column 9 is beyond the eight sortable ones, so sort() returns before it changes the column,
  // the direction or the rows.
  names.sort(9, 10);
  EXPECT_EQ(names.sortColumn(), 2) << "the columns after Spending do not sort";
}

TEST(CustomerBalance, TheRateIsTheIntegerTextOrTen) {
  struct Case {
    const char* text;
    std::int64_t points;
    const char* shown;
  };
  // "12.5" is a number but no integer, so the rate falls back to 10 and 150 points show as 15.00.
  // The padded " 5 " is read as 5, giving 12 / 5 = 2.40. A rate of 0 is kept, not replaced by 10,
  // and shows the dash.
  const Case cases[] = {
      {"20", 150, "7.50"}, {"12.5", 150, "15.00"}, {"", 150, "15.00"}, {"abc", 150, "15.00"},
      {" 5 ", 12, "2.40"}, {"0", 150, "—"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(balanceText(c.points, balanceRate(QString::fromLatin1(c.text))), QString::fromUtf8(c.shown)) << c.text;
  // Trailing letters make the whole text unreadable; the leading 15 is not salvaged.
  EXPECT_EQ(typedInteger(QStringLiteral("15a")), 0);
  EXPECT_EQ(typedInteger(QStringLiteral(" 150 ")), 150);
}

TEST(CustomerForm, CountsAreIntegersAndTextsAreTrimmed) {
  // Several fields are left out on purpose, so that "last_visit" below shows what a missing field
  // becomes.
  std::map<std::string, QString> fields = {{"phone", " 555-0100 "}, {"name", " Ann "}, {"point", "12.5"},
                                           {"ticket", "3"},         {"checkin", "x"},  {"spending", "12.50"},
                                           {"pvt", " note "}};
  const Json form = customerForm(fields);
  EXPECT_EQ(form["phone"], "555-0100");
  EXPECT_EQ(form["name"], "Ann");
  // The text "12.5" is not rounded or cut to 12; as a count it is unreadable and becomes 0.
  EXPECT_EQ(form["point"], 0);
  EXPECT_EQ(form["ticket"], 3);
  EXPECT_EQ(form["checkin"], 0);
  EXPECT_EQ(form["spending"], 12.5);
  EXPECT_EQ(form["pvt"], "note");
  EXPECT_EQ(form["last_visit"], "");
  EXPECT_EQ(customerForm({{"spending", "lots"}})["spending"], 0.0);
  // The JSON type decides the output: the double 12.0 keeps a decimal, while the integer 12 does
  // not.
  EXPECT_EQ(valueText(Json(12.0)), QStringLiteral("12.0"));
  EXPECT_EQ(valueText(Json(12.5)), QStringLiteral("12.5"));
  EXPECT_EQ(valueText(Json(12)), QStringLiteral("12"));
}

TEST(LoyaltySettings, AnAbsentRateShowsWhatItsReadersUseAndSavesIt) {
  LoyaltySettingsEditor editor;
  editor.hydrate(Json::object());
  QStringList shown;
  for (const char* key : kLoyaltyTextKeys) shown << editor.text(key);
  EXPECT_EQ(shown, (QStringList{"0", "10", "10", "10", "1"}));
  // The shown defaults differ from the empty baseline, so the rates start out dirty. An absent
  // switch is compared as false and therefore starts unchanged.
  for (const char* key : kLoyaltyTextKeys) EXPECT_TRUE(editor.dirty(key)) << key;
  for (const char* key : kLoyaltySwitchKeys) EXPECT_FALSE(editor.dirty(key)) << key;

  editor.setSwitch("auto_count_point", true);
  const Json saved = editor.save();
  // Comparing the whole map also proves that no further key is written and that rates are stored
  // as text.
  EXPECT_EQ(saved, Json::parse(R"({"dollar2point":"0","auto_count_point":true,"auto_count_visit":false,
      "auto_count_spending":false,"point2dollar":"10","click2point":"10","ticket2point":"10","frequency":"1",
      "sms":false,"redemption_coupon":null})"));
  EXPECT_FALSE(editor.anyDirty());
}

TEST(LoyaltySettings, DirtyMarksRestoresAndTheSavedMap) {
  LoyaltySettingsEditor editor;
  // Mixes the shapes a stored document may have: a rate as text, a rate as number, a switch as
  // text, a key the editor does not know, and absent keys.
  const Json stored = Json::parse(R"({"point2dollar":"20","sms":"true","frequency":3,"other":1,
      "redemption_coupon":{"id":"c-gone","code":"OLD","name":"Old"}})");
  editor.hydrate(stored);
  EXPECT_EQ(editor.text("frequency"), QStringLiteral("3"));
  EXPECT_FALSE(editor.dirty("frequency")) << "a stored number compares by its text";
  EXPECT_TRUE(editor.dirty("sms")) << "a text \"true\" is no boolean";
  EXPECT_FALSE(editor.dirty("redemption_coupon"));

  editor.text("point2dollar") = QStringLiteral(" 20 ");
  // Needed after each write through text(), which hands out a plain reference and updates no
  // marks.
  editor.recompute();
  EXPECT_FALSE(editor.dirty("point2dollar")) << "compared trimmed";
  editor.text("point2dollar") = QStringLiteral(" 2.5 ");
  editor.recompute();
  EXPECT_TRUE(editor.dirty("point2dollar"));
  editor.revert("point2dollar");
  EXPECT_EQ(editor.text("point2dollar"), QStringLiteral("20"));
  // No recompute() follows, because save() reads the text itself and not the marks. It also trims
  // it, hence "2.5" below.
  editor.text("point2dollar") = QStringLiteral(" 2.5 ");

  editor.setCoupon(Json{{"id", "c-1"}, {"code", "VIP"}, {"name", "Free drink"}});
  EXPECT_TRUE(editor.dirty("redemption_coupon"));
  editor.revert("redemption_coupon");
  EXPECT_EQ(editor.coupon()["id"], "c-gone") << "a coupon missing from the list stays stored";

  const Json saved = editor.save();
  EXPECT_EQ(saved["point2dollar"], "2.5");
  EXPECT_EQ(saved["frequency"], "3");
  // The stored text "true" was loaded as off, so saving writes a real false.
  EXPECT_EQ(saved["sms"], false);
  EXPECT_EQ(saved["redemption_coupon"]["id"], "c-gone");
  EXPECT_FALSE(saved.contains("other")) << "keys outside the ten go at a save";
  // An empty coupon clears the choice, and save() then writes the key as null instead of leaving
  // it out.
  editor.setCoupon(Json());
  EXPECT_TRUE(editor.save()["redemption_coupon"].is_null());
}

}  // namespace
}  // namespace kestrio::customer
