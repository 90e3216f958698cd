/*
 * Checks the menu workbook in both directions: trees written to .xlsx bytes, bytes read back into
 * trees, and refusal of bytes that are broken or too large. The exporter is compared with rows
 * read through the parser's raw sheet reader, while the importer is mostly fed workbooks zipped
 * here from literal XML, so that a mistake shared by writer and reader can't hide. Fresh ids
 * differ between parses, so results are compared as nested names, or by following "subs" down from
 * "POS". The last group of tests sets size caps against small files that unpack or expand to much
 * more, and compares the refusal's wording.
 */
#include "app/apps/admin/menu_settings_edit/excel_menu_parser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <chrono>
#include <map>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <set>

namespace kestrio {
namespace {

using WorkbookRows = std::vector<std::vector<QString>>;

// A workbook written by hand, as another spreadsheet program would: a cell "n:12" is a
// number, "f:3.5" a formula with its cached value, "i:x" an inline string, "b:1" a
// boolean, anything else a shared string; "" leaves the cell out.
QByteArray workbookByHand(const std::vector<std::pair<QString, WorkbookRows>>& sheets) {
  // Filled as a side effect of cellXml while the sheets are built, so the sharedStrings part has
  // to be put together after the last sheet. The same text used twice gets two entries, which
  // keeps a cell's index equal to the list size at the moment it was added, less one.
  QStringList shared;
  auto cellXml = [&shared](const QString& ref, const QString& v) -> QString {
    // Both arguments go into one arg() call, so a text that itself holds "%2" is not filled in a
    // second time. The text of these marked cells goes into the XML as it is, so cases must pass
    // text without markup; shared strings are escaped further down.
    if (v.startsWith("n:")) return QString("<c r=\"%1\"><v>%2</v></c>").arg(ref, v.mid(2));
    if (v.startsWith("f:")) return QString("<c r=\"%1\"><f>1+1</f><v>%2</v></c>").arg(ref, v.mid(2));
    if (v.startsWith("i:")) return QString("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, v.mid(2));
    if (v.startsWith("b:")) return QString("<c r=\"%1\" t=\"b\"><v>%2</v></c>").arg(ref, v.mid(2));
    shared << v;
    return QString("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(shared.size() - 1);
  };
  std::vector<QByteArray> sheetXml;
  for (const auto& [name, rows] : sheets) {
    QString xml = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
      xml += QString("<row r=\"%1\">").arg(r + 1);
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        // A skipped cell leaves a gap in the XML, so the reader has to place cells by their
        // reference and not by counting. A row of {"", "G"} holds the single cell B1, and a row of
        // {} still gives an empty row element.
        if (rows[r][c].isEmpty()) continue;
        // One letter per column reaches no further than Z, so a row here may have at most 26
        // cells; the menu sheet's 14 end at N. Row numbers count from 1: r = 0, c = 7 gives H1.
        xml += cellXml(QString(QChar('A' + int(c))) + QString::number(r + 1), rows[r][c]);
      }
      xml += "</row>";
    }
    sheetXml.push_back((xml + "</sheetData></worksheet>").toUtf8());
  }
  QString book = "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  QString rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // The sheet's number serves as both sheetId and relationship id, because arg() replaces both
    // places marked %2. The relationship written below has the same rId, and that pair is what
    // leads from the sheet's name to its part: the second sheet is rId2 and worksheets/sheet2.xml.
    book += QString("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(sheets[i].first).arg(i + 1);
    rels += QString("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                .arg(i + 1);
  }
  rels += "<Relationship Id=\"rSst\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
  QString sst = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (const QString& s : shared) sst += "<si><t>" + s.toHtmlEscaped() + "</t></si>";
  sst += "</sst>";

  QByteArray out;
  QBuffer buffer(&out);
  QuaZip zip(&buffer);
  // EXPECT and not ASSERT, here and in put: the ASSERT macros return without a value, so they
  // don't compile in a function that returns a QByteArray. A failed open is reported and the
  // helper carries on.
  EXPECT_TRUE(zip.open(QuaZip::mdCreate));
  auto put = [&zip](const QString& name, const QByteArray& data) {
    QuaZipFile f(&zip);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
    f.write(data);
    // A zip takes one entry at a time, so this entry has to be closed before put is called for the
    // next part.
    f.close();
  };
  put("xl/workbook.xml", (book + "</sheets></workbook>").toUtf8());
  put("xl/_rels/workbook.xml.rels", rels.toUtf8());
  for (std::size_t i = 0; i < sheetXml.size(); ++i) put(QString("xl/worksheets/sheet%1.xml").arg(i + 1), sheetXml[i]);
  put("xl/sharedStrings.xml", sst.toUtf8());
  // Closing writes the zip's central directory into out through the buffer. Returned before this,
  // the bytes would hold the parts but no index to find them by.
  zip.close();
  return out;
}

const WorkbookRows kWorkbookMenuHeader{{"id", "group name", "group lan2", "cat name", "cat lan2", "item name", "item lan2",
                        "unit price", "size name", "size lan2", "price", "prefix", "popup", "code"}};

// Puts the header in front of the body, since the first row of a sheet is taken as headings. Cases
// can then list just their data rows; the first of them becomes row 2 of the sheet.
WorkbookRows workbookMenuRows(WorkbookRows body) {
  WorkbookRows rows = kWorkbookMenuHeader;
  rows.insert(rows.end(), body.begin(), body.end());
  return rows;
}

// The rows of a sheet as text, without the header; cells at their column.
std::vector<std::vector<QString>> workbookSheetTexts(const ExcelMenuParser::Workbook& book, const QString& name) {
  std::vector<std::vector<QString>> out;
  for (const auto& [sheetName, sheet] : book) {
    if (sheetName != name) continue;
    // Starting at 1 drops the header, and a sheet with no rows at all gives an empty list. Blanks
    // at the end of a row are trimmed below while inner ones stay, so an expected row can stop at
    // its last filled cell: {"g2", "Food"} stands for 14 columns.
    for (std::size_t r = 1; r < sheet.size(); ++r) {
      std::vector<QString> row;
      for (int c = 0; c < 14; ++c) row.push_back(ExcelMenuParser::_cellStr(sheet[r], c));
      while (!row.empty() && row.back().isEmpty()) row.pop_back();
      out.push_back(row);
    }
  }
  return out;
}

// The tree read back as names: each group "name[cat[item ...] ...]" from the root down.
std::string workbookShapeOf(const Json& tree, const std::string& id = "POS") {
  // at() throws on an id the tree doesn't have, so a dangling child fails the test and can't pass
  // as a missing name. The recursion relies on the tree having no cycles.
  const Json& node = tree.at(id);
  std::string out = id == "POS" ? "" : node.value("name", "");
  const Json subs = node.value("subs", Json::array());
  const Json actions = node.value("actions", Json::array());
  // A node without children is its bare name, with no brackets. For the root, whose name is left
  // out, that makes an empty tree the empty string. It also ensures that at least one child
  // follows the opening bracket, which the last step depends on.
  if (subs.empty() && actions.empty()) return out;
  out += "[";
  // Actions are marked with "!" and come before the subs, whatever order their rows had in the
  // sheet. The two lists are stored apart, so their order relative to each other is not part of
  // the shape.
  for (const Json& a : actions) out += "!" + workbookShapeOf(tree, a.get<std::string>()) + " ";
  for (const Json& s : subs) out += workbookShapeOf(tree, s.get<std::string>()) + " ";
  // Each child leaves a space behind it, and the last one is overwritten by the closing bracket:
  // "[G G " becomes "[G G]".
  out.back() = ']';
  return out;
}

// A menu with the awkward cases on purpose. "gone" and "missing" are listed as children but have
// no node, and "orphan" has a node but no parent; none of them may reach the workbook. Prices come
// as number, as text and not at all. Latte keeps its pop-up groups under "modifier", Mocha in the
// plain "popup" list, and both have to be exported.
Json workbookMenu() {
  return Json::parse(R"({
    "POS": {"id": "POS", "subs": ["g1", "gone", "g2"]},
    "g1": {"name": "Drinks", "lan2": "Boissons", "subs": ["c1", "missing"]},
    "g2": {"name": "Food", "subs": []},
    "c1": {"name": "Coffee", "lan2": "Cafe", "code": "C1", "subs": ["i1", "i2", "i3"]},
    "i1": {"name": "Latte", "code": "L1", "prices": {"unit_price": {"price": 7, "sub_prices": [
             {"size": "S", "lan2": "P", "price": "3", "prefix": false},
             {"size": "L", "price": 4.5, "prefix": true}]}},
           "modifier": {"popup": {"enable": true, "data": ["m1", "m2"]}}},
    "i2": {"name": "Mocha", "prices": {"unit_price": {"price": "7.5"}}, "popup": ["m2"]},
    "i3": {"name": "Tea"},
    "orphan": {"name": "Never written"}
  })");
}

// The three items cover three ways a price can stand: nested as text, as a number directly on the
// node, and absent. Milk has both an action and items, which shows the order of the two in the
// sheet. The ids m1 and m2 are those the menu's pop-up lists refer to.
Json workbookModifier() {
  return Json::parse(R"({
    "POS": {"id": "POS", "subs": ["m1", "m2"]},
    "m1": {"name": "Milk", "lan2": "Lait", "actions": ["a1"], "subs": ["x1", "x2"]},
    "m2": {"name": "Syrup", "subs": ["x3"]},
    "a1": {"name": "No"},
    "x1": {"name": "Oat", "prices": {"unit_price": {"price": "0.5"}}},
    "x2": {"name": "Soy", "unit_price": 1},
    "x3": {"name": "Vanilla"}
  })");
}

TEST(ExcelMenuParser, EmptyTreesGiveHeaderOnlySheetsAndReadBackEmpty) {
  const QByteArray bytes = ExcelMenuParser::exportWorkbook(Json::object(), Json::object());
  const auto book = ExcelMenuParser::_readWorkbook(bytes);
  // ASSERT stops the test here, because the lines below index into the two sheets and their first
  // rows and would read past the end if one were missing.
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[0].first, "menu");
  EXPECT_EQ(book[1].first, "modifier");
  ASSERT_EQ(book[0].second.size(), 1u);
  ASSERT_EQ(book[1].second.size(), 1u);
  EXPECT_EQ(ExcelMenuParser::_cellStr(book[0].second[0], 13), "code");
  EXPECT_EQ(ExcelMenuParser::_cellStr(book[1].second[0], 4), "lan2");
  EXPECT_EQ(ExcelMenuParser::_cellStr(book[1].second[0], 7), "unit price");
  const Json parsed = ExcelMenuParser::parse(bytes);
  EXPECT_EQ(parsed, (Json{{"menu", ExcelMenuParser::_emptyMenuData()}, {"modifier", ExcelMenuParser::_emptyMenuData()}}));
}

TEST(ExcelMenuParser, ExportWalksTheTreesRowByRow) {
  const auto book = ExcelMenuParser::_readWorkbook(ExcelMenuParser::exportWorkbook(workbookMenu(), workbookModifier()));
  using R = std::vector<QString>;
  // Rows go depth first: a group, its category, that category's items, then each item's sizes on
  // rows of their own with an empty id. A prefix of false is written out while true leaves the
  // cell empty, so the "L" row ends at its price. A missing price becomes 0.00, as for Tea.
  const std::vector<R> menu{
      R{"g1", "Drinks", "Boissons"},
      R{"c1", "", "", "Coffee", "Cafe"},
      R{"i1", "", "", "", "", "Latte", "", "7.00", "", "", "", "", "m1,m2", "L1"},
      R{"", "", "", "", "", "", "", "", "S", "P", "3.00", "false"},
      R{"", "", "", "", "", "", "", "", "L", "", "4.50"},
      R{"i2", "", "", "", "", "Mocha", "", "7.50", "", "", "", "", "m2"},
      R{"i3", "", "", "", "", "Tea", "", "0.00"},
      R{"g2", "Food"},
  };
  EXPECT_EQ(workbookSheetTexts(book, "menu"), menu);
  // Milk's action comes before its items, one row per node, with actions in column 3 and items in
  // column 5. The item name and price sit at the same indexes as in the menu sheet. Soy's price, a
  // number directly on the node, is written the same way as Oat's nested one.
  const std::vector<R> modifier{
      R{"m1", "Milk", "Lait"},
      R{"a1", "", "", "No"},
      R{"x1", "", "", "", "", "Oat", "", "0.50"},
      R{"x2", "", "", "", "", "Soy", "", "1.00"},
      R{"m2", "Syrup"},
      R{"x3", "", "", "", "", "Vanilla", "", "0.00"},
  };
  EXPECT_EQ(workbookSheetTexts(book, "modifier"), modifier);
}

TEST(ExcelMenuParser, ExportRefusesValuesOfTheWrongKind) {
  // A number where a text belongs makes the export throw: as a group's name, inside an item's
  // pop-up list, and as a child id. The second case needs the whole path from group to category to
  // item, because the pop-up list is not reached otherwise. An id that is text but has no node is
  // different, and is passed over.
  const Json cases[] = {
      Json::parse(R"({"POS": {"subs": ["g"]}, "g": {"name": 5}})"),
      Json::parse(R"({"POS": {"subs": ["g"]}, "g": {"subs": ["c"]}, "c": {"subs": ["i"]}, "i": {"popup": [1]}})"),
      Json::parse(R"({"POS": {"subs": [3]}})"),
  };
  for (const Json& menu : cases) EXPECT_THROW(ExcelMenuParser::exportWorkbook(menu, Json::object()), std::exception) << menu.dump();
}

TEST(ExcelMenuParser, AmountsReadAsTwoDecimals) {
  struct Case {
    QString cell;
    const char* stored;
  };
  // Rounding is to the nearest cent (3.456 gives 3.46) and negative amounts are kept. A currency
  // sign or a thousands comma makes the text no number, so it reads as 0.00, not as 5 or 1000. The
  // limit itself, 9999999.99, is still accepted; 10000000 is past it and becomes 0.00, not the
  // limit.
  const Case cases[] = {{"12", "12.00"}, {"n:12", "12.00"}, {"f:3.456", "3.46"}, {"i:7.5", "7.50"}, {"$5", "0.00"},
                        {"1,000", "0.00"}, {"", "0.00"},       {"abc", "0.00"},   {"n:-2.5", "-2.50"},
                        {"9999999.99", "9999999.99"}, {"n:1e300", "0.00"}, {"10000000", "0.00"}, {"-1e20", "0.00"}};
  for (const Case& c : cases) {
    const QByteArray bytes = workbookByHand({{"menu", workbookMenuRows({{"", "G"}, {"", "", "", "C"}, {"", "", "", "", "", "I", "", c.cell}})}});
    const Json menu = ExcelMenuParser::parse(bytes)["menu"];
    // Ids are new on each import, so the item is reached from the root through the first child at
    // each level.
    const std::string g = menu["POS"]["subs"][0], cat = menu[g]["subs"][0], item = menu[cat]["subs"][0];
    EXPECT_EQ(menu[item]["prices"]["unit_price"]["price"], c.stored) << c.cell.toStdString();
  }
}

TEST(ExcelMenuParser, PrefixColumnReadsFalseOnlyFromFalseOrZero) {
  struct Case {
    QString cell;
    bool prefix;
  };
  // Number and boolean cells both arrive as the text "0", and letter case doesn't matter for
  // "false". Any other word counts as true, even "no", and so does an empty cell. That default has
  // to match the export, which leaves the cell empty for a prefix of true.
  for (const Case& c : {Case{"FALSE", false}, Case{"false", false}, Case{"0", false}, Case{"n:0", false},
                        Case{"b:0", false}, Case{"no", true}, Case{"", true}, Case{"true", true}}) {
    // The size goes on a row of its own, with the group, category and item columns empty; it then
    // belongs to the item row above it. On the item's own row it would be ignored.
    const QByteArray bytes = workbookByHand({{"menu", workbookMenuRows({{"", "G"},
                                                                 {"", "", "", "C"},
                                                                 {"", "", "", "", "", "I"},
                                                                 {"", "", "", "", "", "", "", "", "S", "", "1", c.cell}})}});
    const Json menu = ExcelMenuParser::parse(bytes)["menu"];
    const std::string g = menu["POS"]["subs"][0], cat = menu[g]["subs"][0], item = menu[cat]["subs"][0];
    const Json sizes = menu[item]["prices"]["unit_price"]["sub_prices"];
    // Stops before sizes[0] is read, which would be out of range if the size row had been dropped.
    ASSERT_EQ(sizes.size(), 1u) << c.cell.toStdString();
    EXPECT_EQ(sizes[0]["prefix"], c.prefix) << c.cell.toStdString();
    EXPECT_EQ(sizes[0]["price"], "1.00");
  }
}

TEST(ExcelMenuParser, MenuRowsFollowThePointerRules) {
  struct Case {
    const char* name;
    WorkbookRows body;
    std::string shape;
  };
  // A row attaches to the last group, category or item seen, and is dropped when the parent it
  // needs is not there yet. In the first case C0 and I0 come before any group, I1 after G but
  // before a category, and both S rows have no item, so G and C alone remain. When a row fills
  // both group and category, just the group is made: C is lost and C2 is kept.
  const Case cases[] = {
      {"stray category, item and size rows", {{"", "", "", "C0"}, {"", "", "", "", "", "I0"}, {"", "G"},
                                              {"", "", "", "", "", "I1"}, {"", "", "", "", "", "", "", "", "S"},
                                              {"", "", "", "C"}, {"", "", "", "", "", "", "", "", "S"}},
       "[G[C]]"},
      {"group and category on one row", {{"", "G", "", "C"}, {"", "", "", "C2"}}, "[G[C2]]"},
      {"repeated group names stay apart", {{"", "G"}, {"", "G"}}, "[G G]"},
      {"blank rows keep the pointers", {{"", "G"}, {}, {"", "", "", "C"}, {"", "", "", "", "", "", ""},
                                        {"", "", "", "", "", "I"}},
       "[G[C[I]]]"},
      {"an item row's size columns are ignored", {{"", "G"}, {"", "", "", "C"}, {"", "", "", "", "", "I", "", "", "S"}},
       "[G[C[I]]]"},
  };
  for (const Case& c : cases) {
    const Json menu = ExcelMenuParser::parse(workbookByHand({{"menu", workbookMenuRows(c.body)}}))["menu"];
    EXPECT_EQ(workbookShapeOf(menu), c.shape) << c.name;
    // The shape shows names alone, so the size "S" on the item's row has to be looked for
    // separately. Ids are unknown, so the item is found by its name.
    for (const auto& [id, node] : menu.items()) {
      if (node.value("name", "") != "I") continue;
      EXPECT_TRUE(node["prices"]["unit_price"]["sub_prices"].empty()) << c.name;
    }
  }
}

TEST(ExcelMenuParser, ModifierRowsMergeRepeatedGroupAndActionNames) {
  struct Case {
    const char* name;
    WorkbookRows body;
    std::string shape;
  };
  // Unlike in the menu sheet, one row may make a group, an action and an item together, and a name
  // equal to the current group's or action's continues it. The comparison is with the current one
  // alone: No, No, Extra, No gives three actions, since Extra came between. Items are not merged,
  // so Soy appears twice. A new group clears the action, so B gets a "No" of its own.
  const Case cases[] = {
      {"one group name on three rows", {{"", "Milk", "", "", "", "Oat"}, {"", "Milk", "", "", "", "Soy"},
                                        {"", "Milk", "", "", "", "Soy"}},
       "[Milk[Oat Soy Soy]]"},
      {"repeated actions", {{"", "Milk", "", "No"}, {"", "", "", "No"}, {"", "", "", "Extra"}, {"", "", "", "No"}},
       "[Milk[!No !Extra !No]]"},
      {"one row makes all three", {{"", "Milk", "", "No", "", "Oat"}}, "[Milk[!No Oat]]"},
      {"a new group forgets the action", {{"", "A", "", "No"}, {"", "B", "", "No"}}, "[A[!No] B[!No]]"},
      {"rows before any group", {{"", "", "", "No", "", "Oat"}, {"", "G"}}, "[G]"},
  };
  for (const Case& c : cases) {
    WorkbookRows rows{{"id", "group name", "lan2", "action", "lan2", "item", "lan2", "unit price"}};
    rows.insert(rows.end(), c.body.begin(), c.body.end());
    const Json modifier = ExcelMenuParser::parse(workbookByHand({{"modifier", rows}}))["modifier"];
    EXPECT_EQ(workbookShapeOf(modifier), c.shape) << c.name;
  }
}

TEST(ExcelMenuParser, SheetNamesAreReadInLowerOrCapitalisedForm) {
  struct Case {
    const char* menu;
    const char* modifier;
    bool read;
  };
  // Two spellings of each name are accepted, not any mix of case. A workbook with neither is still
  // read without an error and gives empty trees, whose shape is the empty string.
  for (const Case c : {Case{"menu", "modifier", true}, Case{"Menu", "Modifier", true}, Case{"MENU", "MODIFIER", false},
                       Case{"Sheet1", "Sheet2", false}}) {
    const QByteArray bytes = workbookByHand({{c.menu, workbookMenuRows({{"", "G"}})},
                                             {c.modifier, WorkbookRows{{"id"}, {"", "M"}}}});
    const Json parsed = ExcelMenuParser::parse(bytes);
    EXPECT_EQ(workbookShapeOf(parsed["menu"]), c.read ? "[G]" : "") << c.menu;
    EXPECT_EQ(workbookShapeOf(parsed["modifier"]), c.read ? "[M]" : "") << c.modifier;
  }
}

TEST(ExcelMenuParser, ImportMakesNodesFromTheTemplatesWithFreshIds) {
  const QByteArray bytes = workbookByHand(
      {{"menu", workbookMenuRows({{"", "G", "g2"}, {"", "", "", "C", "c2", "", "", "", "", "", "", "", "", "CC"},
                          {"", "", "", "", "", "I", "i2", "n:3", "", "", "", "", "", "IC"}})},
       {"modifier", WorkbookRows{{"id"}, {"", "M", "", "A", "", "X", "", "1"}}}});
  const Json first = ExcelMenuParser::parse(bytes);
  const Json second = ExcelMenuParser::parse(bytes);
  EXPECT_EQ(workbookShapeOf(first["menu"]), workbookShapeOf(second["menu"]));
  // Six prefixes, one for each kind of node in the two trees, followed by twelve lower-case hex
  // digits. The root is left out of the check because its id stays "POS" in both trees.
  const QRegularExpression idForm("^(grp|cat|itm|mod-grp|act|mod-itm)-[0-9a-f]{12}$");
  std::set<std::string> ids;
  // The ids of both trees from both parses go into one set, so a repeat between menu and modifier,
  // or between two imports of the same bytes, fails as well as one within a tree.
  for (const Json* tree : {&first["menu"], &first["modifier"], &second["menu"], &second["modifier"]}) {
    for (const auto& [id, node] : tree->items()) {
      if (id == "POS") continue;
      EXPECT_TRUE(idForm.match(QString::fromStdString(id)).hasMatch()) << id;
      EXPECT_EQ(node["id"], id);
      EXPECT_TRUE(ids.insert(id).second) << "repeated id " << id;
    }
  }
  const Json& menu = first["menu"];
  const std::string g = menu["POS"]["subs"][0], c = menu[g]["subs"][0], i = menu[c]["subs"][0];
  // This colour has no column in the sheet, so it has to come from the template for new groups.
  // The same goes for "max" and "toggle" on the modifier side below.
  EXPECT_EQ(menu[g]["bg_color"], "#ff5500");
  EXPECT_EQ(menu[g]["lan2"], "g2");
  EXPECT_EQ(menu[c]["code"], "CC");
  EXPECT_EQ(menu[i]["code"], "IC");
  // With the pop-up column empty, the item gets an empty list and a false flag, and no "modifier"
  // key at all. Code that reads that key has to expect it to be absent.
  EXPECT_EQ(menu[i]["popup_modifiers"], false);
  EXPECT_EQ(menu[i]["popup"], Json::array());
  EXPECT_FALSE(menu[i].contains("modifier"));
  // In an object sorted by key, "POS" would come first, since capitals sort before the lower-case
  // id prefixes. The check therefore needs the tree to keep the order of insertion; it looks at
  // the first key alone.
  EXPECT_EQ(menu.items().begin().key() == "POS", false) << "the root comes last";
  const Json& mod = first["modifier"];
  const std::string m = mod["POS"]["subs"][0], x = mod[m]["subs"][0];
  EXPECT_EQ(mod[m]["max"], -1);
  EXPECT_EQ(mod[x]["toggle"], true);
  EXPECT_EQ(mod[x]["prices"]["unit_price"]["price"], "1.00");
  EXPECT_FALSE(mod[x].contains("subs"));
}

TEST(ExcelMenuParser, RoundTripKeepsNamesPricesSizesCodesAndPopupGroups) {
  const Json parsed = ExcelMenuParser::parse(ExcelMenuParser::exportWorkbook(workbookMenu(), workbookModifier()));
  const Json& menu = parsed["menu"];
  const Json& mod = parsed["modifier"];
  EXPECT_EQ(workbookShapeOf(menu), "[Drinks[Coffee[Latte Mocha Tea]] Food]");
  EXPECT_EQ(workbookShapeOf(mod), "[Milk[!No Oat Soy] Syrup[Vanilla]]");
  // The new ids of Milk and Syrup, read by position. The workbook still says "m1,m2" for Latte;
  // the import turns these into the new ids through column A of the modifier sheet, so the two
  // sheets have to be read as a pair.
  const std::string milk = mod["POS"]["subs"][0], syrup = mod["POS"]["subs"][1];
  const std::string g = menu["POS"]["subs"][0], c = menu[g]["subs"][0];
  const Json& latte = menu[menu[c]["subs"][0].get<std::string>()];
  const Json& mocha = menu[menu[c]["subs"][1].get<std::string>()];
  EXPECT_EQ(menu[g]["lan2"], "Boissons");
  EXPECT_EQ(latte["code"], "L1");
  EXPECT_EQ(latte["prices"]["unit_price"]["price"], "7.00");
  const Json& sizes = latte["prices"]["unit_price"]["sub_prices"];
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0]["size"], "S");
  EXPECT_EQ(sizes[0]["lan2"], "P");
  EXPECT_EQ(sizes[0]["price"], "3.00");
  EXPECT_EQ(sizes[0]["prefix"], false);
  EXPECT_EQ(sizes[1]["price"], "4.50");
  EXPECT_EQ(sizes[1]["prefix"], true);
  // Pop-up groups follow their groups to the new ids, in both places.
  EXPECT_EQ(latte["popup"], (Json{milk, syrup}));
  EXPECT_EQ(latte["modifier"]["popup"], (Json{{"enable", true}, {"data", Json{milk, syrup}}}));
  EXPECT_EQ(mocha["popup"], (Json{syrup}));
  EXPECT_EQ(mocha["popup_modifiers"], true);
  // A second trip keeps them too: the export reads the editor's place.
  const Json again = ExcelMenuParser::parse(ExcelMenuParser::exportWorkbook(menu, mod));
  const std::string g2 = again["menu"]["POS"]["subs"][0], c2 = again["menu"][g2]["subs"][0];
  const Json& latte2 = again["menu"][again["menu"][c2]["subs"][0].get<std::string>()];
  // The second trip gives new ids again, so the list is compared with that trip's own groups and
  // not with milk and syrup from the first.
  EXPECT_EQ(latte2["modifier"]["popup"]["data"], (Json{again["modifier"]["POS"]["subs"][0], again["modifier"]["POS"]["subs"][1]}));
}

TEST(ExcelMenuParser, UnknownPopupIdsStayAsWritten) {
  const QByteArray bytes = workbookByHand({{"menu", workbookMenuRows({{"", "G"}, {"", "", "", "C"},
                                                              {"", "", "", "", "", "I", "", "", "", "", "", "", "old1, ,m9"}})},
                                           {"modifier", WorkbookRows{{"id"}, {"m9", "Milk"}}}});
  const Json parsed = ExcelMenuParser::parse(bytes);
  const Json& menu = parsed["menu"];
  const std::string g = menu["POS"]["subs"][0], c = menu[g]["subs"][0], i = menu[c]["subs"][0];
  // The list is split at commas, and its length and order are kept. "old1" matches no group in the
  // modifier sheet and stays as it is, the blank between the commas becomes an empty text, and
  // "m9" is replaced by the new id of Milk.
  EXPECT_EQ(menu[i]["popup"], (Json{"old1", "", parsed["modifier"]["POS"]["subs"][0]}));
}

// The same menu written three ways: as inline strings, as shared strings with a number, and with a
// formula whose stored result is 2.5. The formula itself, 1+1, is not worked out; a reader that
// did so would give 2.00.
TEST(ExcelMenuParser, CellKindsReadTheSame) {
  const WorkbookRows bodies[] = {
      {{"", "i:G"}, {"", "", "", "i:C"}, {"", "", "", "", "", "i:Item", "", "i:2.5"}},
      {{"", "G"}, {"", "", "", "C"}, {"", "", "", "", "", "Item", "", "n:2.5"}},
      {{"", "G"}, {"", "", "", "C"}, {"", "", "", "", "", "Item", "", "f:2.5"}},
  };
  for (const WorkbookRows& body : bodies) {
    const Json menu = ExcelMenuParser::parse(workbookByHand({{"menu", workbookMenuRows(body)}}))["menu"];
    EXPECT_EQ(workbookShapeOf(menu), "[G[C[Item]]]");
    const std::string g = menu["POS"]["subs"][0], c = menu[g]["subs"][0], i = menu[c]["subs"][0];
    EXPECT_EQ(menu[i]["prices"]["unit_price"]["price"], "2.50");
  }
}

TEST(ExcelMenuParser, BytesThatAreNoWorkbookFail) {
  const QByteArray xls = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
  const QByteArray cases[] = {xls, QByteArray(), QByteArray("PK\x03\x04 broken", 12)};
  // Failing means throwing, for empty bytes too. An empty pair of trees would look like a valid
  // workbook that has no menu in it. The size in the message tells which case failed.
  for (const QByteArray& bytes : cases) EXPECT_THROW(ExcelMenuParser::parse(bytes), std::exception) << bytes.size();
}

// ---- workbooks made to hurt: every one is refused or read once, and none hangs ----

// A workbook of the given parts as they stand, with the usual workbook and relationships
// unless the parts carry their own.
QByteArray workbookOfParts(std::map<QString, QByteArray> parts) {
  const QString ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  // try_emplace leaves a part alone when the caller has brought one of that name. The default
  // lists a single sheet, "menu", as rId1, so a test that replaces just the relationships must
  // still define rId1 there.
  parts.try_emplace("xl/workbook.xml",
                    ("<workbook " + ns + "><sheets><sheet name=\"menu\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                        .toUtf8());
  parts.try_emplace("xl/_rels/workbook.xml.rels",
                    QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                               "</Relationships>"));
  QByteArray out;
  QBuffer buffer(&out);
  QuaZip zip(&buffer);
  EXPECT_TRUE(zip.open(QuaZip::mdCreate));
  // The map hands out its parts in name order, so the relationships come first in the zip and the
  // worksheets after xl/workbook.xml. workbookByHand writes in another order, and both have to be
  // readable.
  for (const auto& [name, data] : parts) {
    QuaZipFile f(&zip);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
    f.write(data);
    f.close();
  }
  zip.close();
  return out;
}

// The bytes go in between the tags as they are, so a test can pass plain blanks to make a large
// part with no rows in it.
QByteArray workbookSheetOf(const QByteArray& rows) {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
         "</sheetData></worksheet>";
}

// Turns the outcome into a text that can be compared: the refusal's message, or an empty string
// when the workbook was read. The caps are parameters, so the tests can use a few megabytes in
// place of the full limits.
std::string workbookRefusal(const QByteArray& bytes, qint64 maxEntry, qint64 maxTotal) {
  try {
    (void)ExcelMenuParser::_readWorkbook(bytes, maxEntry, maxTotal);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

TEST(ExcelMenuWorkbookBounds, APartPastItsCapOrAllPartsPastTheTotalAreRefused) {
  // A sheet that compresses to little and unpacks to 1.5 MB of blanks.
  const QByteArray big = workbookSheetOf(QByteArray(3 << 19, ' '));
  const QByteArray oneBig = workbookOfParts({{"xl/worksheets/sheet1.xml", big}});
  // Shows that the file itself is small, so the refusal below can't come from the size of the
  // bytes and must come from what they unpack to.
  EXPECT_LT(oneBig.size(), 100000);
  EXPECT_NE(workbookRefusal(oneBig, 1 << 20, 8 << 20).find("xl/worksheets/sheet1.xml unpacks to more than 1 MB"),
            std::string::npos);
  EXPECT_EQ(workbookRefusal(oneBig, 2 << 20, 8 << 20), "") << "within its cap it reads";

  // Two sheets, each within its cap, past the total together.
  const QString ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const QByteArray two = workbookOfParts(
      {{"xl/workbook.xml", ("<workbook " + ns + "><sheets><sheet name=\"menu\" r:id=\"rId1\"/>"
                                                "<sheet name=\"modifier\" r:id=\"rId2\"/></sheets></workbook>").toUtf8()},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Target=\"worksheets/sheet2.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", big},
       {"xl/worksheets/sheet2.xml", big}});
  // Each sheet unpacks to about 1.5 MB, under the 2 MB part cap, and the two make about 3 MB. That
  // is refused with a total of 2 MB and read with a total of 4 MB, so the sum decides here and not
  // either part.
  EXPECT_NE(workbookRefusal(two, 2 << 20, 2 << 20).find("with the parts before it"), std::string::npos);
  EXPECT_EQ(workbookRefusal(two, 2 << 20, 4 << 20), "");
}

TEST(ExcelMenuWorkbookBounds, ThePartCapIsSixtyFourMegabytes) {
  // One blank more than the cap, plus the tags around it. This goes through parse() and not
  // through the reader with its own caps, to show that the real limit is the one in force there.
  const QByteArray bytes = workbookOfParts(
      {{"xl/worksheets/sheet1.xml", workbookSheetOf(QByteArray(ExcelMenuParser::kMaxEntryBytes + 1, ' '))}});
  try {
    (void)ExcelMenuParser::parse(bytes);
    FAIL() << "a part past 64 MB was read";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("unpacks to more than 64 MB"), std::string::npos) << e.what();
  }
}

TEST(ExcelMenuWorkbookBounds, ASheetListedManyTimesIsReadOnce) {
  const QString ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  QString listing;
  for (int i = 0; i < 5000; ++i) listing += QString("<sheet name=\"menu%1\" r:id=\"rId1\"/>").arg(i);
  const QByteArray bytes = workbookOfParts(
      {{"xl/workbook.xml", ("<workbook " + ns + "><sheets>" + listing + "</sheets></workbook>").toUtf8()},
       {"xl/worksheets/sheet1.xml", workbookSheetOf("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>")}});
  const ExcelMenuParser::Workbook book = ExcelMenuParser::_readWorkbook(bytes);
  // All 5,000 entries lead to the same part through rId1. One sheet comes back, under the first
  // name that listed it; reading the part again for each entry would multiply the work while the
  // file stays small.
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].first, "menu0");
}

TEST(ExcelMenuWorkbookBounds, ColumnLettersStopAfterThree) {
  const QByteArray bytes = workbookOfParts({{"xl/worksheets/sheet1.xml",
                                             workbookSheetOf("<row r=\"1\">"
                                                             "<c r=\"XFD1\" t=\"inlineStr\"><is><t>last</t></is></c>"
                                                             "<c r=\"ABCDEFGH1\" t=\"inlineStr\"><is><t>long</t></is></c>"
                                                             "<c r=\"ZZZZZZZZZZZZZZZZ1\" t=\"inlineStr\"><is><t>longer</t></is></c>"
                                                             "</row>")}});
  const ExcelMenuParser::Workbook book = ExcelMenuParser::_readWorkbook(bytes);
  ASSERT_EQ(book.size(), 1u);
  const ExcelMenuParser::Row& row = book[0].second.at(0);
  // XFD counts in base 26 with A as 1: 24*676 + 6*26 + 4 = 16384, which is index 16383 from zero.
  // The longer references are not worked out as columns; sixteen letters would not fit in a 64-bit
  // number.
  EXPECT_EQ(ExcelMenuParser::_cellStr(row, 16383), "last");
  // No usable reference: each takes the column after the one before.
  EXPECT_EQ(ExcelMenuParser::_cellStr(row, 16384), "long");
  EXPECT_EQ(ExcelMenuParser::_cellStr(row, 16385), "longer");
  EXPECT_EQ(row.size(), 3u);
}

// A workbook whose sheet names shared string 0 from `cells` cells of column B (rows 2 on).
QByteArray workbookNamingOneString(const QByteArray& text, int cells) {
  // Row 1 holds an ordinary inline cell, so the cells naming the shared string start at B2, the
  // cell the refusals mention. The relationships are given here because the defaults list no
  // sharedStrings part; the sheet keeps rId1 to match the default workbook.
  QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Category</t></is></c></row>";
  for (int i = 0; i < cells; ++i) {
    const QByteArray r = QByteArray::number(i + 2);
    rows += "<row r=\"" + r + "\"><c r=\"B" + r + "\" t=\"s\"><v>0</v></c></row>";
  }
  return workbookOfParts(
      {{"xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
       {"xl/sharedStrings.xml", "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                                    text + "</t></si></sst>"},
       {"xl/worksheets/sheet1.xml", workbookSheetOf(rows)}});
}

// A shared string is produced once per cell that names it: a long one is refused by its
// cell, and many short ones count against the workbook's budget together.
TEST(ExcelMenuWorkbookBounds, CellsAreBoundedOneByOneAndTogether) {
  // The length limit is inclusive: 1,000 characters are read and 1,001 refused, whether shared,
  // inline or a plain value. The cell without a reference is the second in the first row, hence
  // B1. The budget counts text in memory at two bytes a character, so 1,500 cells of 1,000
  // characters need 3,000,000 bytes: too much for 2 MB, within 8 MB.
  const struct {
    const char* name;
    QByteArray bytes;
    qint64 maxTotal;
    const char* refusal;  // empty: read
  } cases[] = {
      {"a shared string as long as a name can be", workbookNamingOneString(QByteArray(1000, 'n'), 1), 8 << 20, ""},
      {"one character more", workbookNamingOneString(QByteArray(1001, 'n'), 1), 8 << 20,
       "cell B2 of xl/worksheets/sheet1.xml is longer than 1000 characters"},
      {"an inline string past the length",
       workbookOfParts({{"xl/worksheets/sheet1.xml",
                         workbookSheetOf("<row r=\"3\"><c r=\"AB3\" t=\"inlineStr\"><is><t>" + QByteArray(1001, 'x') +
                                         "</t></is></c></row>")}}),
       8 << 20, "cell AB3 of xl/worksheets/sheet1.xml is longer than 1000 characters"},
      {"a cell without its reference is named by its place",
       workbookOfParts({{"xl/worksheets/sheet1.xml",
                         workbookSheetOf("<row><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>" + QByteArray(1001, '7') +
                                         "</v></c></row>")}}),
       8 << 20, "cell B1 of xl/worksheets/sheet1.xml is longer than 1000 characters"},
      // 1,500 cells of 1,000 characters: about 3 MB of text from a part of a few kilobytes.
      {"short cells past the budget together", workbookNamingOneString(QByteArray(1000, 'n'), 1500), 2 << 20,
       "the workbook's cells hold more than 2 MB of text"},
      {"the same cells within a larger budget", workbookNamingOneString(QByteArray(1000, 'n'), 1500), 8 << 20, ""},
  };
  // The part cap stays at 8 MB for each case, far above what these parts unpack to, so a refusal
  // comes from the cell length or the total. The whole message is compared, not a piece of it.
  for (const auto& c : cases)
    EXPECT_EQ(workbookRefusal(c.bytes, 8 << 20, c.maxTotal), c.refusal) << c.name;
}

// A small file with one 60 MB string named by 10,000 cells would ask for about 600 GB.
TEST(ExcelMenuWorkbookBounds, OneHugeSharedStringNamedByManyCellsIsRefused) {
  // The string is 60 MB so that its part stays under the 64 MB cap and gets unpacked. The refusal
  // then has to come from the cell limit, at the first cell that names the string, before copies
  // are made for the other 9,999.
  const QByteArray bytes = workbookNamingOneString(QByteArray(60 << 20, 'h'), 10000);
  EXPECT_LT(bytes.size(), 200000);
  try {
    (void)ExcelMenuParser::parse(bytes);
    FAIL() << "the workbook was read";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "cell B2 of xl/worksheets/sheet1.xml is longer than 1000 characters");
  }
}

}  // namespace
}  // namespace kestrio
