/*
 * Turns a menu and its modifiers, held as flat JSON maps of nodes keyed by id, into an .xlsx
 * archive and back. Export walks both trees from their "POS" node through the id lists, lays the
 * nodes out as rows in a WorkbookWriter, then encodes that as XML parts in a ZIP. Import unpacks
 * the parts under one shared WorkbookBudget, resolves cells to text and rebuilds both trees with
 * fresh ids. The modifier sheet has to be parsed before the menu sheet, because it fills the
 * old-to-new id map that translates pop-up lists.
 */
#include "app/apps/admin/menu_settings_edit/excel_menu_parser.h"

#include <QBuffer>
#include <QUuid>
#include <QXmlStreamReader>
#include <cmath>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "app/utils/json_text.h"

namespace kestrio {
namespace {

// Row 0 of the menu sheet. Import skips it and finds fields by column number, so the order here
// has to match the numbers used in workbookMenuSheet and _parseMenuSheet: "popup" is column 12,
// "code" column 13. The writing loop has its own count of 14, which must follow the length of this
// array.
const char* const kMenuSheetHeaders[] = {"id",        "group name", "group lan2", "cat name", "cat lan2",
                                         "item name", "item lan2",  "unit price", "size name", "size lan2",
                                         "price",     "prefix",     "popup",      "code"};
// Three columns share the title "lan2"; only their positions 2, 4 and 6 tell group, action and
// item apart. The loop in workbookModifierSheet repeats the length, 8, as a literal.
const char* const kModifierSheetHeaders[] = {"id", "group name", "lan2", "action", "lan2", "item", "lan2", "unit price"};

// A text field of a node; absent is empty, another kind is an error.
std::string workbookText(const Json& node, const char* key) {
  const Json& v = jsonField(node, key);
  if (v.is_null()) return {};
  if (!v.is_string()) throw std::runtime_error(std::string("'") + key + "' is not text");
  return v.get<std::string>();
}

// A field shown as text: numbers by their decimal text.
std::string workbookLoose(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return v.get<std::string>();
  // dump() gives 2.5 as "2.5" and true as "true". Arrays and objects fall through to the throw,
  // which stops the whole export.
  if (v.is_number() || v.is_boolean()) return v.dump();
  throw std::runtime_error("a value is not text");
}

// Reads a list of child ids. A value that is not an array counts as no children, but an entry of
// another kind inside an array throws.
std::vector<std::string> workbookIds(const Json& node, const char* key) {
  std::vector<std::string> out;
  const Json& list = jsonField(node, key);
  if (!list.is_array()) return out;
  for (const Json& v : list) {
    if (!v.is_string()) throw std::runtime_error(std::string("'") + key + "' holds a value that is not text");
    out.push_back(v.get<std::string>());
  }
  return out;
}

// Prices get the same normalising on export as on import: the number 12.5 and the text "12.5" both
// leave as "12.50", and a null price as "0.00".
std::string workbookAmount(const Json& price) {
  return ExcelMenuParser::_amountText(QString::fromStdString(workbookLoose(price))).toStdString();
}

// The sheets being written: text cells by row and column, strings shared.
struct WorkbookWriter {
  // The maps are sorted, so plain iteration in workbookSheetXml yields rows and cells in the
  // ascending order a worksheet needs.
  struct SheetCells {
    QString name;
    std::map<int, std::map<int, int>> rows;  // row -> column -> shared string index
  };
  // The position in this vector numbers the sheet: entry 0 becomes sheet1.xml with sheetId 1 and
  // rId1 in workbookEncode.
  std::vector<SheetCells> sheets;
  // Distinct texts in order of first use, common to all sheets. Cells store positions in this
  // list, so entries must not be removed or reordered once a cell refers to them.
  std::vector<std::string> strings;
  std::unordered_map<std::string, int> stringIndex;

  // The pointer leads into the vector, and adding another sheet may move its elements. Finish
  // filling one sheet before asking for the next, as exportWorkbook does.
  SheetCells* sheet(const char* name) {
    sheets.push_back(SheetCells{QString::fromLatin1(name), {}});
    return &sheets.back();
  }
  void cell(SheetCells* sheet, int row, int column, const std::string& text) {
    // Empty text makes no cell, so callers can pass optional fields unchecked; they advance the
    // row number themselves.
    if (text.empty()) return;
    // The candidate index is the current count, the place push_back will use. With two texts
    // stored a new one gets 2; for a known text the map stays as it is and it->second is the
    // earlier index.
    auto [it, added] = stringIndex.emplace(text, static_cast<int>(strings.size()));
    if (added) strings.push_back(text);
    sheet->rows[row][column] = it->second;
  }
};

// Column letters have no zero digit, hence the + 1 at the start and the - 1 in each step. Column
// 27 starts as c = 28: 27 % 26 = 1 gives "B", then c = 27 / 26 = 1 gives "A", so the name is "AB".
QString workbookColumnName(int column) {
  QString name;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) name.prepend(QChar('A' + (c - 1) % 26));
  return name;
}

// Makes text fit for element content and for double-quoted attributes. The cast to unsigned char
// in the control test matters: where char is signed, the bytes of a multi-byte UTF-8 character are
// negative and would be dropped as control characters.
QByteArray workbookEscaped(const std::string& text) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters other than tab and line ends are not allowed in XML 1.0.
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') break;
        out += ch;
    }
  }
  return out;
}

// Each cell has type "s", so its value is a position in the shared strings part; prices too leave
// as text, not as numbers. The maps count from 0 and the sheet from 1: row 6, column 2 becomes
// "C7".
QByteArray workbookSheetXml(const WorkbookWriter::SheetCells& sheet) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
  for (const auto& [row, cells] : sheet.rows) {
    const QByteArray number = QByteArray::number(row + 1);
    xml += "<row r=\"" + number + "\">";
    for (const auto& [column, index] : cells)
      xml += "<c r=\"" + workbookColumnName(column).toLatin1() + number + "\" t=\"s\"><v>" + QByteArray::number(index) +
             "</v></c>";
    xml += "</row>";
  }
  return xml + "</sheetData></worksheet>";
}

// Builds the linking parts as text first, then packs everything. A further part needs its content
// type in types and its relationship in rels besides a put call, or spreadsheet programs will not
// find it.
QByteArray workbookEncode(const WorkbookWriter& w) {
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  QByteArray types = head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  QByteArray book = head + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  QByteArray rels = head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // One number ties a sheet together. For i = 0 the part is sheet1.xml, and the rId1 in the
  // workbook must equal the id of the relationship that targets this part.
  for (std::size_t i = 0; i < w.sheets.size(); ++i) {
    const QByteArray n = QByteArray::number(static_cast<int>(i + 1));
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    book += "<sheet name=\"" + workbookEscaped(w.sheets[i].name.toStdString()) + "\" sheetId=\"" + n + "\" r:id=\"rId" +
            n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + relType + "worksheet\" Target=\"worksheets/sheet" + n +
            ".xml\"/>";
  }
  // Styles and shared strings take the ids after the sheets, rId3 and rId4 when there are two, so
  // they do not collide with a sheet's id.
  const QByteArray next = QByteArray::number(static_cast<int>(w.sheets.size()) + 1);
  const QByteArray after = QByteArray::number(static_cast<int>(w.sheets.size()) + 2);
  rels += "<Relationship Id=\"rId" + next + "\" Type=\"" + relType + "styles\" Target=\"styles.xml\"/>";
  rels += "<Relationship Id=\"rId" + after + "\" Type=\"" + relType + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
  QByteArray sst = head + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                   QByteArray::number(static_cast<qulonglong>(w.strings.size())) + "\" uniqueCount=\"" +
                   QByteArray::number(static_cast<qulonglong>(w.strings.size())) + "\">";
  // The order must be that of w.strings, since cells refer to entries by position. The preserve
  // attribute keeps leading and trailing blanks from being stripped by a reader.
  for (const std::string& text : w.strings) sst += "<si><t xml:space=\"preserve\">" + workbookEscaped(text) + "</t></si>";
  // The least a spreadsheet program needs: one font, fill, border and cell format.
  const QByteArray styles =
      head + "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
             "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
             "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
             "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
             "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
             "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
             "</styleSheet>";
  const QByteArray rootRels =
      head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" + relType + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

  // The archive writes into the buffer and the buffer into out. Declared in this order they are
  // destroyed in reverse, so the archive goes first if a put throws.
  QByteArray out;
  QBuffer buffer(&out);
  QuaZip zip(&buffer);
  if (!zip.open(QuaZip::mdCreate)) throw std::runtime_error("the workbook archive cannot be made");
  // Writes one complete part. The entry is closed before the next begins because the archive takes
  // one at a time, and a short write counts as a failure.
  auto put = [&zip](const QString& name, const QByteArray& data) {
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) throw std::runtime_error("cannot write " + name.toStdString());
    if (file.write(data) != data.size()) throw std::runtime_error("cannot write " + name.toStdString());
    file.close();
  };
  // types, book, rels and sst are still unclosed XML at this point; each gets its closing tag in
  // the put call that stores it.
  put(QStringLiteral("[Content_Types].xml"), types + "</Types>");
  put(QStringLiteral("_rels/.rels"), rootRels);
  put(QStringLiteral("xl/workbook.xml"), book + "</sheets></workbook>");
  put(QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>");
  for (std::size_t i = 0; i < w.sheets.size(); ++i)
    put(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), workbookSheetXml(w.sheets[i]));
  put(QStringLiteral("xl/styles.xml"), styles);
  put(QStringLiteral("xl/sharedStrings.xml"), sst + "</sst>");
  // Closing writes the ZIP's central directory, without which the bytes cannot be opened. So out
  // is complete only after this line, and the error state is checked after it.
  zip.close();
  if (zip.getZipError() != 0) throw std::runtime_error("the workbook archive could not be finished");
  return out;
}

// Writes the tree depth first, with one row for each group, category, item and size. The filled
// name column (1, 3, 5 or 8) tells the kind, and a child belongs to the nearest parent above it.
// Row order is therefore the only record of the nesting that _parseMenuSheet gets.
void workbookMenuSheet(WorkbookWriter& w, const Json& menu) {
  WorkbookWriter::SheetCells* s = w.sheet("menu");
  for (int c = 0; c < 14; ++c) w.cell(s, 0, c, kMenuSheetHeaders[c]);
  const Json& root = jsonField(menu, "POS");
  // Without a root the sheet holds just its headers, which reads back as an empty menu.
  if (!root.is_object()) return;
  int row = 1;
  for (const std::string& gid : workbookIds(root, "subs")) {
    const Json& group = jsonField(menu, gid.c_str());
    // An id with no node behind it is passed over before row advances, so it leaves no gap in the
    // sheet.
    if (!group.is_object()) continue;
    w.cell(s, row, 0, gid);
    w.cell(s, row, 1, workbookText(group, "name"));
    w.cell(s, row, 2, workbookText(group, "lan2"));
    ++row;
    for (const std::string& cid : workbookIds(group, "subs")) {
      const Json& cat = jsonField(menu, cid.c_str());
      if (!cat.is_object()) continue;
      w.cell(s, row, 0, cid);
      w.cell(s, row, 3, workbookText(cat, "name"));
      w.cell(s, row, 4, workbookText(cat, "lan2"));
      ++row;
      for (const std::string& iid : workbookIds(cat, "subs")) {
        const Json& item = jsonField(menu, iid.c_str());
        if (!item.is_object()) continue;
        const Json& unit = jsonField(jsonField(item, "prices"), "unit_price");
        // The editor keeps pop-up groups under modifier.popup; an older import left a list.
        const Json& editorPopup = jsonField(jsonField(jsonField(item, "modifier"), "popup"), "data");
        const bool fromEditor = editorPopup.is_array() && !editorPopup.empty();
        // The holder and the key passed to workbookIds must be chosen by the same flag: "data"
        // inside the editor's object, "popup" directly on the item.
        const Json& holder = fromEditor ? jsonField(jsonField(item, "modifier"), "popup") : item;
        std::string popup;
        bool first = true;
        for (const std::string& id : workbookIds(holder, fromEditor ? "data" : "popup")) {
          if (!first) popup += ",";
          popup += id;
          first = false;
        }
        w.cell(s, row, 0, iid);
        w.cell(s, row, 5, workbookText(item, "name"));
        w.cell(s, row, 6, workbookText(item, "lan2"));
        w.cell(s, row, 7, workbookAmount(jsonField(unit, "price")));
        // Ids joined as in "a,b". Import looks each one up among the ids that the modifier sheet
        // keeps in column 0 of its group rows.
        w.cell(s, row, 12, popup);
        w.cell(s, row, 13, workbookText(item, "code"));
        ++row;
        const Json& sizes = jsonField(unit, "sub_prices");
        // Moves on to the next item; row already points past this one.
        if (!sizes.is_array()) continue;
        for (const Json& size : sizes) {
          w.cell(s, row, 8, workbookLoose(jsonField(size, "size")));
          w.cell(s, row, 9, workbookLoose(jsonField(size, "lan2")));
          w.cell(s, row, 10, workbookAmount(jsonField(size, "price")));
          const Json& prefix = jsonField(size, "prefix");
          // Only an explicit false is written. A blank cell reads back as true, so any other value
          // needs no text.
          if (prefix.is_boolean() && !prefix.get<bool>()) w.cell(s, row, 11, "false");
          ++row;
        }
      }
    }
  }
}

// A group's row is followed by its actions and then its items, tied to the group by position
// alone. Each node has a row of its own here, though _parseModifierSheet also accepts a group, an
// action and an item on one row.
void workbookModifierSheet(WorkbookWriter& w, const Json& modifier) {
  WorkbookWriter::SheetCells* s = w.sheet("modifier");
  for (int c = 0; c < 8; ++c) w.cell(s, 0, c, kModifierSheetHeaders[c]);
  const Json& root = jsonField(modifier, "POS");
  if (!root.is_object()) return;
  int row = 1;
  for (const std::string& gid : workbookIds(root, "subs")) {
    const Json& group = jsonField(modifier, gid.c_str());
    if (!group.is_object()) continue;
    // The key that lets import connect pop-up lists to this group. The ids in action and item rows
    // are not read back.
    w.cell(s, row, 0, gid);
    w.cell(s, row, 1, workbookText(group, "name"));
    w.cell(s, row, 2, workbookText(group, "lan2"));
    ++row;
    for (const std::string& aid : workbookIds(group, "actions")) {
      const Json& action = jsonField(modifier, aid.c_str());
      if (!action.is_object()) continue;
      w.cell(s, row, 0, aid);
      w.cell(s, row, 3, workbookText(action, "name"));
      w.cell(s, row, 4, workbookText(action, "lan2"));
      ++row;
    }
    for (const std::string& iid : workbookIds(group, "subs")) {
      const Json& item = jsonField(modifier, iid.c_str());
      if (!item.is_object()) continue;
      // A copy, because the next line may replace it. An item without the nested price falls back
      // to a flat "unit_price"; if that is null as well, the cell says "0.00".
      Json price = jsonField(jsonField(jsonField(item, "prices"), "unit_price"), "price");
      if (price.is_null()) price = jsonField(item, "unit_price");
      w.cell(s, row, 0, iid);
      w.cell(s, row, 5, workbookText(item, "name"));
      w.cell(s, row, 6, workbookText(item, "lan2"));
      w.cell(s, row, 7, workbookAmount(price));
      ++row;
    }
  }
}

// --- reading ---

// What a workbook may unpack to: an archive is outside input, and a few kilobytes can
// declare (or really hold) gigabytes. Each entry is read in chunks and refused past its
// cap, whatever its header claims.
struct WorkbookBudget {
  qint64 perEntry = ExcelMenuParser::kMaxEntryBytes;
  // The starting amount, kept unchanged for error messages while left shrinks.
  qint64 total = ExcelMenuParser::kMaxTotalBytes;
  // What remains for everything still to be read. Parts take their unpacked bytes from it, and
  // cells take the size of their text.
  qint64 left = ExcelMenuParser::kMaxTotalBytes;
};

// Unpacks one part into memory. A missing part throws when required and gives empty bytes
// otherwise. The budget is charged only after the part was read in full.
QByteArray workbookEntry(QuaZip& zip, const QString& name, bool required, WorkbookBudget& budget) {
  if (!zip.setCurrentFile(name)) {
    if (required) throw std::runtime_error("the workbook has no " + name.toStdString());
    return {};
  }
  QuaZipFile file(&zip);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + name.toStdString());
  const auto tooLarge = [&name](qint64 cap, const char* what) {
    return std::runtime_error("the workbook's " + name.toStdString() + " unpacks to more than " +
                              std::to_string(cap / (1024 * 1024)) + " MB" + what);
  };
  QByteArray data;
  constexpr qint64 kChunk = 1 << 20;
  for (;;) {
    // Checking after each 1 MB read means that no more than about one chunk beyond the cap is held
    // before the part is refused.
    const QByteArray chunk = file.read(kChunk);
    if (chunk.isEmpty()) break;
    data += chunk;
    if (data.size() > budget.perEntry) throw tooLarge(budget.perEntry, "");
    if (data.size() > budget.left) throw tooLarge(budget.total, " with the parts before it");
  }
  // An empty chunk ends the loop at the end of the data and also on a read error; the ZIP error
  // state tells the two apart. It is taken before close(), which may set a result of its own.
  const bool failed = file.getZipError() != UNZ_OK;
  file.close();
  if (failed) throw std::runtime_error("cannot read " + name.toStdString());
  budget.left -= data.size();
  return data;
}

// "xl/worksheets/sheet1.xml" from a relationship target beside xl/workbook.xml.
QString workbookPartPath(const QString& target) {
  // An absolute target counts from the archive root, where entry names have no leading slash:
  // "/xl/styles.xml" becomes "xl/styles.xml".
  if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
  QString path = QStringLiteral("xl/") + target;
  while (path.contains(QStringLiteral("/../"))) {
    // Cuts out one step up together with the folder before it. For "xl/../a/b.xml", at is 2 and
    // start is -1, so nothing is kept on the left and the result is "a/b.xml".
    const int at = path.indexOf(QStringLiteral("/../"));
    const int start = path.lastIndexOf(QLatin1Char('/'), at - 1);
    path = path.left(start + 1) + path.mid(at + 4);
  }
  return path;
}

// The reading loops stop on malformed XML just as they do at a proper end. Call this after such a
// loop, or a part cut off halfway would pass for a short one.
void workbookCheck(const QXmlStreamReader& xml, const QString& part) {
  if (xml.hasError())
    throw std::runtime_error("broken " + part.toStdString() + ": " + xml.errorString().toStdString());
}

// The text of every <t> inside the current element (shared string or inline string),
// phonetic runs left out.
QString workbookRichText(QXmlStreamReader& xml) {
  QString text;
  // The reader must stand on the start of the enclosing element. Its name marks where to stop, and
  // on return the reader stands on that element's end.
  const QString end = xml.name().toString();
  // Phonetic runs contain t elements of their own, which would otherwise be appended to the text
  // as a second reading of it.
  int phonetic = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("rPh")) ++phonetic;
      if (xml.name() == QLatin1String("t") && phonetic == 0) text += xml.readElementText();
    } else if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("rPh")) --phonetic;
      if (xml.name() == end) break;
    }
  }
  return text;
}

// The column of a cell reference ("C7" gives 2); -1 when it has none. A sheet has at most
// three letters ("XFD"); a longer run is no reference, and folding it would overflow.
int workbookColumnOf(QStringView ref) {
  // Letters act as digits 1 to 26: "AB" folds to 1, then to 1 * 26 + 2 = 28, and the final - 1
  // gives column 27. Reading stops at the first character that is not a letter, normally the row
  // number.
  int column = 0;
  int letters = 0;
  for (QChar ch : ref) {
    const char16_t c = ch.toUpper().unicode();
    if (c < u'A' || c > u'Z') break;
    if (++letters > 3) return -1;
    column = column * 26 + (c - u'A' + 1);
  }
  return letters ? column - 1 : -1;
}

// Tidies the stored form of a number cell: "7.0" gives "7", and "0.30000000000000004" gives "0.3",
// since 15 digits hide the binary rounding. Text that is no finite number is returned unchanged.
QString workbookNumberText(const QString& raw) {
  bool ok = false;
  const double d = raw.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return raw;
  // Whole numbers go out without a point or exponent. The bound keeps the cast inside the range of
  // long long.
  if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(static_cast<long long>(d));
  return QString::number(d, 'g', 15);
}

// "C7" for column 2 of row 7 (row index 6).
QString workbookCellName(int column, int rowIndex) {
  QString letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
  return letters + QString::number(rowIndex + 1);
}

ExcelMenuParser::Sheet workbookReadSheet(const QByteArray& data, const std::vector<QString>& shared, const QString& part,
                                         WorkbookBudget& budget) {
  // Entry 0 is the header row; after it come only rows that hold a value. Blank rows are dropped,
  // so a position in this list is not a sheet row number.
  ExcelMenuParser::Sheet rows;
  QXmlStreamReader xml(data);
  int nextRow = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement() || xml.name() != QLatin1String("row")) continue;
    bool ok = false;
    const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
    // The row number is optional in the format. A row without one follows directly on the row
    // before it.
    const int index = ok ? number - 1 : nextRow;
    nextRow = index + 1;
    ExcelMenuParser::Row row;
    int nextColumn = 0;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isEndElement() && xml.name() == QLatin1String("row")) break;
      if (!xml.isStartElement() || xml.name() != QLatin1String("c")) continue;
      const auto attrs = xml.attributes();
      int column = workbookColumnOf(attrs.value(QLatin1String("r")));
      // A cell may lack its reference too; it then takes the column after the previous cell.
      if (column < 0) column = nextColumn;
      nextColumn = column + 1;
      const QString type = attrs.value(QLatin1String("t")).toString();
      QString value;
      bool has = false;
      // Only the v and is elements are used. A formula's own text is passed over, and its stored
      // result in v is what counts.
      while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("c")) break;
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("v")) {
          value = xml.readElementText();
          has = true;
        } else if (xml.name() == QLatin1String("is")) {
          value = workbookRichText(xml);
          has = true;
        }
      }
      // A cell that has only formatting makes no entry, so a row of such cells counts as blank.
      if (!has) continue;
      // The type decides what the raw text means. For "s" it is a position in shared, and a
      // malformed or out-of-range one gives empty text instead of an error. Types not handled
      // here, such as inline strings, keep the text as read.
      if (type == QLatin1String("s")) {
        bool okIndex = false;
        const int at = value.toInt(&okIndex);
        value = okIndex && at >= 0 && at < static_cast<int>(shared.size()) ? shared[at] : QString();
      } else if (type == QLatin1String("b")) {
        value = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
      } else if (type.isEmpty() || type == QLatin1String("n")) {
        value = workbookNumberText(value.trimmed());
      }
      // A shared string is produced once per cell that names it: no cell may be longer than
      // a name can be, and all of them together count against the workbook's budget.
      if (value.size() > ExcelMenuParser::kMaxCellChars)
        throw std::runtime_error("cell " + workbookCellName(column, index).toStdString() + " of " + part.toStdString() +
                                 " is longer than " + std::to_string(ExcelMenuParser::kMaxCellChars) + " characters");
      // Repeats are charged in full: ten cells naming one string of 100 characters cost 10 * 100 *
      // 2 = 2000 bytes.
      const qint64 produced = qint64(value.size()) * qint64(sizeof(QChar));
      if (produced > budget.left)
        throw std::runtime_error("the workbook's cells hold more than " + std::to_string(budget.total / (1024 * 1024)) +
                                 " MB of text");
      budget.left -= produced;
      row[column] = value;
    }
    // Row 1 is the header, kept in place even when it holds nothing.
    if (rows.empty() && index > 0) rows.emplace_back();
    if (index == 0 || !row.empty()) rows.push_back(std::move(row));
  }
  workbookCheck(xml, part);
  return rows;
}

// Collects the nodes while a sheet is parsed. Parents refer to children by id only, so a parent
// can be stored first and have ids appended as later rows arrive.
struct WorkbookTree {
  Json nodes = Json::object();
  Json rootSubs = Json::array();
  // Adds the root and hands over the whole map. Both members are moved from, so call it once, as
  // the last step.
  Json finish() {
    nodes["POS"] = Json{{"id", "POS"}, {"kind", "ROOT"}, {"name", "POS"}, {"subs", std::move(rootSubs)}};
    return std::move(nodes);
  }
};

// Names are compared exactly, and the lowercase one is tried on all sheets before the capitalised
// one; "MENU" is not found. The result points into book, which must outlive it.
const ExcelMenuParser::Sheet* workbookSheet(const ExcelMenuParser::Workbook& book, const char* lower,
                                            const char* capital) {
  for (const char* name : {lower, capital}) {
    for (const auto& [sheetName, sheet] : book)
      if (sheetName == QLatin1String(name)) return &sheet;
  }
  return nullptr;
}

}  // namespace

// Joins the prefix and the first 12 hex digits of a new UUID, as in "grp-" plus 12 digits. Nothing
// checks for a clash with an id already in use.
std::string ExcelMenuParser::_newId(const char* prefix) {
  const QString hex = QUuid::createUuid().toString(QUuid::Id128);
  return std::string(prefix) + "-" + hex.left(12).toLower().toStdString();
}

// The result of either parser when its sheet is missing or has no row below the header: the same
// root that WorkbookTree::finish makes, without children.
Json ExcelMenuParser::_emptyMenuData() {
  return Json{{"POS", Json{{"id", "POS"}, {"kind", "ROOT"}, {"name", "POS"}, {"subs", Json::array()}}}};
}

// Rows are sparse, so an absent column reads as empty. Trimming makes a cell of blanks count as
// empty too, which matters because the parsers tell the kind of a row by which cells are filled.
QString ExcelMenuParser::_cellStr(const Row& row, int index) {
  auto it = row.find(index);
  return it == row.end() ? QString() : it->second.trimmed();
}

QString ExcelMenuParser::_amountText(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  double v = t.isEmpty() ? 0.0 : t.toDouble(&ok);
  // "1e300" reads as a number but is no price: the order screens count in cents.
  if (!ok || !std::isfinite(v) || std::fabs(v) > kMaxAmount) v = 0.0;
  return QString::number(v, 'f', 2);
}

QByteArray ExcelMenuParser::exportWorkbook(const Json& menu, const Json& modifier) {
  WorkbookWriter w;
  workbookMenuSheet(w, menu);
  workbookModifierSheet(w, modifier);
  return workbookEncode(w);
}

ExcelMenuParser::Workbook ExcelMenuParser::_readWorkbook(const QByteArray& bytes) {
  return _readWorkbook(bytes, kMaxEntryBytes, kMaxTotalBytes);
}

ExcelMenuParser::Workbook ExcelMenuParser::_readWorkbook(const QByteArray& bytes, qint64 maxEntryBytes,
                                                         qint64 maxTotalBytes) {
  // QBuffer takes a pointer to a non-const array, hence the copy.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  QuaZip zip(&buffer);
  if (!zip.open(QuaZip::mdUnzip)) throw std::runtime_error("the file is not an .xlsx workbook (no ZIP archive)");
  WorkbookBudget budget{maxEntryBytes, maxTotalBytes, maxTotalBytes};
  // Both parts are needed to find a sheet: the first pairs its name with a relationship id, the
  // second pairs that id with a file in the archive.
  const QByteArray book = workbookEntry(zip, QStringLiteral("xl/workbook.xml"), true, budget);
  const QByteArray rels = workbookEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true, budget);

  std::map<QString, QString> targets;  // relationship id -> part path
  QString sharedPath;
  {
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship")) continue;
      const auto a = xml.attributes();
      const QString path = workbookPartPath(a.value(QLatin1String("Target")).toString());
      targets[a.value(QLatin1String("Id")).toString()] = path;
      // Only the end of the type is compared, because the address before it differs between the
      // transitional and the strict form of the format.
      if (a.value(QLatin1String("Type")).endsWith(QLatin1String("/sharedStrings"))) sharedPath = path;
    }
    workbookCheck(xml, QStringLiteral("workbook relationships"));
  }
  // Has to be filled before any sheet is read, since cells are resolved against it at once. Each
  // si element adds one entry even when its text is empty, or all later positions would shift.
  std::vector<QString> shared;
  if (!sharedPath.isEmpty()) {
    const QByteArray data = workbookEntry(zip, sharedPath, false, budget);
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && xml.name() == QLatin1String("si")) shared.push_back(workbookRichText(xml));
    }
    workbookCheck(xml, sharedPath);
  }
  Workbook out;
  QXmlStreamReader xml(book);
  std::vector<std::pair<QString, QString>> sheets;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement() || xml.name() != QLatin1String("sheet")) continue;
    const auto a = xml.attributes();
    // The relationship prefix is normally r, but a file may bind another one, so any attribute
    // with the local name id serves as a fallback. "sheetId" is a different name and does not
    // match.
    QString rid;
    for (const auto& attr : a)
      if (attr.name() == QLatin1String("id") && attr.prefix() == QLatin1String("r")) rid = attr.value().toString();
    if (rid.isEmpty()) {
      for (const auto& attr : a)
        if (attr.name() == QLatin1String("id")) rid = attr.value().toString();
    }
    sheets.emplace_back(a.value(QLatin1String("name")).toString(), rid);
  }
  workbookCheck(xml, QStringLiteral("xl/workbook.xml"));
  // Each part once: a workbook that lists one sheet many times would otherwise be read
  // and parsed once per listing.
  std::set<QString> read;
  for (const auto& [name, rid] : sheets) {
    auto it = targets.find(rid);
    // A sheet whose id leads to no part is left out. When several names share one part, the first
    // in workbook order is kept.
    if (it == targets.end() || !read.insert(it->second).second) continue;
    out.emplace_back(name, workbookReadSheet(workbookEntry(zip, it->second, true, budget), shared, it->second, budget));
  }
  return out;
}

// Builds the modifier tree. The three tests in the loop are independent, so one row can open a
// group and add an action and an item to it. groupIds may be null; otherwise it receives the new
// group id for each old one.
Json ExcelMenuParser::_parseModifierSheet(const Workbook& workbook, std::map<QString, QString>* groupIds) {
  const Sheet* sheet = workbookSheet(workbook, "modifier", "Modifier");
  if (!sheet || sheet->size() < 2) return _emptyMenuData();
  WorkbookTree tree;
  std::string group;
  QString groupName;
  QString lastAction;
  for (std::size_t r = 1; r < sheet->size(); ++r) {
    const Row& row = (*sheet)[r];
    const QString b = _cellStr(row, 1), d = _cellStr(row, 3), f = _cellStr(row, 5);
    // A name equal to the current group's continues that group: three rows in a row with "Sauce"
    // make one group, but "Sauce", "Bread", "Sauce" make three.
    if (!b.isEmpty() && b != groupName) {
      group = _newId("mod-grp");
      groupName = b;
      lastAction.clear();
      tree.rootSubs.push_back(group);
      tree.nodes[group] = Json{{"id", group},          {"kind", "GROUP"},       {"name", b.toStdString()},
                               {"lan2", _cellStr(row, 2).toStdString()},         {"bg_color", "#5588ff"},
                               {"text_color", "#ffffff"}, {"min", -1},           {"max", -1},
                               {"actions", Json::array()}, {"subs", Json::array()}};
    }
    // Runs for rows that continue a group as well, so several old ids can lead to the same new
    // group.
    if (!b.isEmpty() && groupIds) {
      const QString old = _cellStr(row, 0);
      if (!old.isEmpty()) (*groupIds)[old] = QString::fromStdString(group);
    }
    // A repeated action name adds nothing until another name or a new group comes. lastAction is
    // cleared with each group, so two groups can both start with the same action.
    if (!d.isEmpty() && d != lastAction && !group.empty()) {
      const std::string id = _newId("act");
      lastAction = d;
      tree.nodes[group]["actions"].push_back(id);
      tree.nodes[id] = Json{{"id", id},
                            {"kind", "ACTION"},
                            {"name", d.toStdString()},
                            {"lan2", _cellStr(row, 4).toStdString()},
                            {"bg_color", "#eeeeee"},
                            {"text_color", "#000000"},
                            {"subs", Json::array()}};
    }
    // Items are not compared with the one before: equal names make separate items. Rows ahead of
    // the first group are ignored.
    if (!f.isEmpty() && !group.empty()) {
      const std::string id = _newId("mod-itm");
      tree.nodes[group]["subs"].push_back(id);
      tree.nodes[id] = Json{{"id", id},
                            {"kind", "ITEM"},
                            {"name", f.toStdString()},
                            {"lan2", _cellStr(row, 6).toStdString()},
                            {"bg_color", "#ffaa7f"},
                            {"text_color", "#000000"},
                            {"toggle", true},
                            {"min", -1},
                            {"max", -1},
                            {"prices", Json{{"unit_price", Json{{"price", _amountText(_cellStr(row, 7)).toStdString()}}}}}};
    }
  }
  return tree.finish();
}

// Builds the menu tree, with group, category and item holding the ids that following rows attach
// to. A row yields at most one node, chosen by its leftmost filled name column. Column 0 is not
// read, so all nodes get new ids.
Json ExcelMenuParser::_parseMenuSheet(const Workbook& workbook, const std::map<QString, QString>& groupIds) {
  const Sheet* sheet = workbookSheet(workbook, "menu", "Menu");
  if (!sheet || sheet->size() < 2) return _emptyMenuData();
  WorkbookTree tree;
  std::string group, category, item;
  for (std::size_t r = 1; r < sheet->size(); ++r) {
    const Row& row = (*sheet)[r];
    const QString b = _cellStr(row, 1), d = _cellStr(row, 3), f = _cellStr(row, 5), i = _cellStr(row, 8);
    if (!b.isEmpty()) {
      group = _newId("grp");
      // Without clearing both, an item or size whose own parent row is missing would be attached
      // to the previous group's nodes. As it is, such a row is ignored.
      category.clear();
      item.clear();
      tree.rootSubs.push_back(group);
      tree.nodes[group] = Json{{"id", group},
                               {"kind", "GROUP"},
                               {"name", b.toStdString()},
                               {"lan2", _cellStr(row, 2).toStdString()},
                               {"bg_color", "#ff5500"},
                               {"text_color", "#000000"},
                               {"kiosk", false},
                               {"description", ""},
                               {"exclude_online", false},
                               {"exclude_dinein", false},
                               {"exclude_togo", false},
                               {"exclude_pickup", false},
                               {"icon", ""},
                               {"subs", Json::array()}};
    } else if (!d.isEmpty() && !group.empty()) {
      category = _newId("cat");
      item.clear();
      tree.nodes[group]["subs"].push_back(category);
      tree.nodes[category] = Json{{"id", category},
                                  {"kind", "CATEGORY"},
                                  {"name", d.toStdString()},
                                  {"lan2", _cellStr(row, 4).toStdString()},
                                  {"bg_color", "#eeeeee"},
                                  {"text_color", "#000000"},
                                  {"code", _cellStr(row, 13).toStdString()},
                                  {"subs", Json::array()}};
    } else if (!f.isEmpty() && !category.empty()) {
      item = _newId("itm");
      const QString m = _cellStr(row, 12);
      Json popup = Json::array();
      if (!m.isEmpty()) {
        for (const QString& piece : m.split(QLatin1Char(','))) {
          const QString id = piece.trimmed();
          // An id known from the modifier sheet is replaced by that group's new id; any other is
          // kept as written.
          auto mapped = groupIds.find(id);
          popup.push_back((mapped == groupIds.end() ? id : mapped->second).toStdString());
        }
      }
      tree.nodes[category]["subs"].push_back(item);
      Json node{{"id", item},
                {"kind", "ITEM"},
                {"name", f.toStdString()},
                {"lan2", _cellStr(row, 6).toStdString()},
                {"bg_color", "#ffffff"},
                {"text_color", "#000000"},
                {"kiosk", false},
                {"description", ""},
                {"gallery", Json::array()},
                {"exclude_online", false},
                {"exclude_dinein", false},
                {"exclude_togo", false},
                {"exclude_pickup", false},
                {"icon", ""},
                {"code", _cellStr(row, 13).toStdString()},
                {"popup_modifiers", !m.isEmpty()},
                {"popup", popup},
                {"prices", Json{{"unit_price", Json{{"price", _amountText(_cellStr(row, 7)).toStdString()},
                                                    {"sub_prices", Json::array()}}}}},
                {"subs", Json::array()}};
      // Where the editor and the order screens look for pop-up groups.
      if (!m.isEmpty()) node["modifier"] = Json{{"popup", Json{{"enable", true}, {"data", popup}}}};
      tree.nodes[item] = std::move(node);
    } else if (!i.isEmpty() && !item.empty()) {
      // Anything but "false" or "0" means true, blank included, which fits the export. Lowercasing
      // also covers the "FALSE" that workbookReadSheet makes of a boolean cell.
      const QString prefix = _cellStr(row, 11).toLower();
      tree.nodes[item]["prices"]["unit_price"]["sub_prices"].push_back(
          Json{{"id", _newId("sp")},
               {"size", i.toStdString()},
               {"lan2", _cellStr(row, 9).toStdString()},
               {"price", _amountText(_cellStr(row, 10)).toStdString()},
               {"prefix", !(prefix == QLatin1String("false") || prefix == QLatin1String("0"))}});
    }
  }
  return tree.finish();
}

// The result comes from the workbook alone. A missing sheet gives an empty tree, while an
// unreadable archive, broken XML or an exceeded limit throws.
Json ExcelMenuParser::parse(const QByteArray& bytes) {
  const Workbook book = _readWorkbook(bytes);
  std::map<QString, QString> groupIds;
  Json modifier = _parseModifierSheet(book, &groupIds);
  Json menu = _parseMenuSheet(book, groupIds);
  return Json{{"menu", std::move(menu)}, {"modifier", std::move(modifier)}};
}

}  // namespace kestrio
