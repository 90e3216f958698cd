/*
 * Generates receipts and reads them back as a viewer would see them: the text as lines, the page
 * size and the fonts through the command line tools pdfinfo and pdffonts. Most tests start from
 * the same small ticket and store configuration and change one or two fields, then look for whole
 * lines of text. Page heights are only compared with each other, so the exact layout may change
 * without breaking them. The last test covers the configuration built for an open store and
 * produces no document.
 */
#include "app/services/receipts/pdf_receipt_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <QRegularExpression>

#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/test/pdf_reader.h"

namespace kestrio {
namespace {

QStringList lines(const QByteArray& pdf) { return testing::pdfLines(pdf); }
QString tool(const QString& program, const QByteArray& pdf) { return testing::pdfToolOutput(program, pdf); }

// The page's width and height in points, as pdfinfo reads them.
std::pair<double, double> pageSize(const QByteArray& pdf) {
  // When the tool prints nothing that matches, both captures are empty and the size comes out as 0
  // by 0, which fails the width checks instead of passing unnoticed.
  static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
  const auto m = size.match(tool(QStringLiteral("pdfinfo"), pdf));
  return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

// The totals are fixed and do not follow the number of lines, so a test can vary the length of the
// ticket alone. The grand total is 0 on purpose for the total check below, and the tax is text to
// cover amounts stored as strings.
Json order(int lines) {
  Json details = Json::array();
  for (int i = 0; i < lines; ++i) details.push_back(Json{{"name", "Dish " + std::to_string(i)}, {"count", 1}, {"unit_price", 1}});
  return {{"split_idx", 0},
          {"split_count", 2},
          {"data", {{"order", {{"sub_total", 10}, {"tax", {{"total", "0.80"}}}, {"disc", {{"total", 1}}}, {"grand_total", 0}}},
                    {"details", details}}}};
}

// Parentheses delimit literal strings in PDF, so a store name that holds them shows that they come
// through intact.
const Json kConfig = {{"store", {{"name", "Kiko (Reno)"}}}};

TEST(PdfReceipt, OnePageOfRollWidthThatGrowsWithItsLines) {
  const QByteArray small = PdfReceiptService::generateReceipt(kConfig, order(2));
  const QByteArray large = PdfReceiptService::generateReceipt(kConfig, order(60));
  ASSERT_TRUE(small.startsWith("%PDF-"));
  EXPECT_EQ(pageSize(small).first, 226);
  EXPECT_EQ(pageSize(large).first, 226);
  // The large ticket has 58 more dishes than the small one, and each must add at least 9 points,
  // 522 in all.
  EXPECT_GT(pageSize(large).second, pageSize(small).second + 58 * 9);
  EXPECT_TRUE(tool(QStringLiteral("pdfinfo"), small).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))));
  EXPECT_TRUE(tool(QStringLiteral("pdfinfo"), large).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))));
  // Every font the receipt uses travels with it, as the subset it needs.
  const QString fonts = tool(QStringLiteral("pdffonts"), small);
  // A subset font is named with a tag and a plus sign before its real name, so "+Noto" shows that
  // a subset was embedded.
  EXPECT_TRUE(fonts.contains(QStringLiteral("+Noto"))) << fonts.toStdString();
  // The pattern finds a row whose embedded column says "no": two more yes/no columns and the two
  // numbers of the object id follow it.
  EXPECT_FALSE(fonts.contains(QRegularExpression(QStringLiteral(" no  +(yes|no) +(yes|no) +\\d+ +\\d+\n"))))
      << "a font not embedded: " << fonts.toStdString();
}

TEST(PdfReceipt, TheDocumentReadsAsTheReceipt) {
  // A fixed time is passed in, since the receipt would otherwise show the current time and the
  // line could not be compared.
  const QStringList runs = lines(PdfReceiptService::generateReceipt(kConfig, order(2), QDateTime(QDate(2026, 3, 14), QTime(9, 5))));
  ASSERT_GE(runs.size(), 4);
  EXPECT_EQ(runs[0], "Kiko (Reno)");
  // The split index counts from 0, so index 0 of 2 reads [1/2]. With neither a kind nor a daily
  // number the title is plain ORDER.
  EXPECT_EQ(runs[1], "ORDER [1/2]");
  EXPECT_TRUE(runs.join('|').contains("2026-03-14 09:05:00")) << runs.join('|').toStdString();
  // The stored grand total is 0, so the printed one has to come from the parts: 10.00 + 0.80 tax -
  // 1.00 discount = 9.80.
  EXPECT_TRUE(runs.contains("Grand Total $9.80")) << runs.join('|').toStdString();
  EXPECT_TRUE(runs.contains("Discount -$1.00"));
  // The number in brackets is the item count, here two dishes of one each.
  EXPECT_TRUE(runs.contains("[ 2 ] Subtotal $10.00"));
  EXPECT_TRUE(runs.contains("Thank You Very Much!"));

  Json extra = order(0);
  extra["kind"] = "togo";
  extra["daily_seq"] = 5;
  extra["data"]["details"] = Json::array({Json{{"name", "Soup 上"}, {"togo", true}, {"extra_dollar", "1.5"}, {"count", 0.2}, {"unit_price", 2}},
                                          Json{{"name", "Gone"}, {"status", "VOID"}, {"unit_price", 2}}});
  const QStringList more = lines(PdfReceiptService::generateReceipt(kConfig, extra));
  EXPECT_TRUE(more.contains("Togo # 5 [1/2]")) << more.join("|").toStdString();
  // A fractional count is shown with two decimals, and the extra charge is printed as it was
  // stored, "1.5" and not 1.50.
  EXPECT_TRUE(more.join("|").contains(QStringLiteral("0.20 Soup 上 [togo]+$1.5"))) << more.join("|").toStdString();
  EXPECT_FALSE(more.join("|").contains("Gone"));
  // The configuration is copied first, because kConfig is shared by the other tests. The voided
  // line is hidden by default and appears, marked, only with this setting.
  Json shown = kConfig;
  shown["print_void_item"] = true;
  EXPECT_TRUE(lines(PdfReceiptService::generateReceipt(shown, extra)).join("|").contains("[VOID] Gone"));
}

// Names in every script a store, item or guest may hold print as they are.
TEST(PdfReceipt, EveryScriptPrints) {
  Json config = {{"store", {{"name", "和食 Kiko"}}}};
  Json ticket = order(0);
  ticket["data"]["details"] = Json::array({Json{{"name", "Phở bò"}, {"count", 1}, {"unit_price", 12}},
                                           Json{{"name", "ラーメン"}, {"count", 1}, {"unit_price", 9}}});
  // The guest's name is given in both places a ticket can hold it, so whichever one is read has to
  // print.
  ticket["data"]["customer"] = {{"name", "김민수"}, {"phone", "5550100"}};
  ticket["cust_name"] = "김민수";
  const QString all = lines(PdfReceiptService::generateReceipt(config, ticket)).join('|');
  for (const char* text : {"和食 Kiko", "Phở bò", "ラーメン"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text << ": " << all.toStdString();
  // The loop above does not look for the Korean name. This check covers it, since a character
  // replaced by "?" anywhere on the receipt fails here.
  EXPECT_FALSE(all.contains(QLatin1Char('?'))) << all.toStdString();
}

// A label and a value too long to share a line with a gap do not print over each other:
// the value takes its own line at the right; a shorter pair shares one line.
TEST(PdfReceipt, ALongServerNameTakesItsOwnLine) {
  const struct {
    const char* server;
    bool ownLine;
  } cases[] = {{"Alexandria Montgomery-Smithson-Wellington", true}, {"Ann", false}};
  for (const auto& c : cases) {
    Json ticket = order(1);
    ticket["server_name"] = c.server;
    const QStringList runs =
        lines(PdfReceiptService::generateReceipt(kConfig, ticket, QDateTime(QDate(2026, 3, 14), QTime(9, 5))));
    // The search goes by the start of the line, because in the short case the server's name
    // follows the time on that same line.
    const auto time = std::find_if(runs.begin(), runs.end(),
                                   [](const QString& l) { return l.startsWith(QStringLiteral("2026-03-14 09:05:00")); });
    ASSERT_NE(time, runs.end()) << runs.join('|').toStdString();
    if (c.ownLine) {
      // Makes sure there is a next line before it is dereferenced below.
      ASSERT_NE(time + 1, runs.end());
      EXPECT_EQ(*time, "2026-03-14 09:05:00");
      EXPECT_EQ(*(time + 1), QString::fromUtf8(c.server));
    } else {
      EXPECT_EQ(*time, QStringLiteral("2026-03-14 09:05:00 ") + QString::fromUtf8(c.server));
    }
  }
}

TEST(PdfReceipt, ServiceTimeOnlyWhenTheServiceKindSaysWhen) {
  const struct {
    // All three tickets carry the same service time, so only the service kind decides: ASAP prints
    // without a time, SCHEDULED prints it without the seconds, and any other value here prints no
    // such line.
    const char* serviceKind;
    const char* line;  // nullptr: no service time line
  } cases[] = {{"ASAP", "ASAP"}, {"SCHEDULED", "Scheduled: 2026-03-14 19:15"}, {"dinein", nullptr}};
  for (const auto& c : cases) {
    Json ticket = order(1);
    ticket["kind"] = "dinein";
    ticket["service_kind"] = c.serviceKind;
    ticket["service_time"] = "2026-03-14 19:15:00";
    const QStringList runs = lines(PdfReceiptService::generateReceipt(kConfig, ticket));
    if (c.line) {
      EXPECT_TRUE(runs.contains(QString::fromLatin1(c.line))) << c.serviceKind << ": " << runs.join("|").toStdString();
    } else {
      EXPECT_FALSE(runs.join("|").contains("Scheduled")) << c.serviceKind << ": " << runs.join("|").toStdString();
    }
  }
}

TEST(PdfReceipt, TipQrOnlyWithAStoreAndAnOrder) {
  Json config = kConfig;
  // Switching the setting on is not enough: the link also needs the store's id, the order's uuid
  // and the public web base. The second receipt below keeps the setting and the store but has no
  // uuid.
  config.update({{"tip_qr", true}, {"store_id", "store-1"}});
  Json withUuid = order(1);
  withUuid["uuid"] = "o-1";
  const QByteArray qr = PdfReceiptService::generateReceipt(config, withUuid, {}, "https://pages.example.test");
  EXPECT_TRUE(lines(qr).contains("Scan to add tip"));
  // The code's hundred points of height come with it, and only with an order to tip.
  const QByteArray none = PdfReceiptService::generateReceipt(config, order(1));
  EXPECT_FALSE(lines(none).contains("Scan to add tip"));
  EXPECT_GT(pageSize(qr).second, pageSize(none).second + 100);
  // Setting this variable to a path saves the receipt with the code for a look by eye. Nothing is
  // checked here, so an unwritable path does not fail the test.
  if (qEnvironmentVariableIsSet("KESTRIO_PDF_SAMPLE")) {
    QFile out(qEnvironmentVariable("KESTRIO_PDF_SAMPLE"));
    if (out.open(QIODevice::WriteOnly)) out.write(qr);
  }
}

TEST(PdfReceipt, ConfigurationForTheOpenStoreHasNoPrinter) {
  // No printers session is set, so the configuration starts out empty. The fees are left unset and
  // must come out as an empty object, and "zh" is the context's own default for the second
  // language.
  ReceiptPrintContext context;
  context.storeId = "store-1";
  context.station = "bar";
  context.storeData = {{"name", "Kiko"}};
  const ReceiptConfig config = PdfReceiptService::buildConfig(context);
  // The whole object is compared, so a new key in buildConfig has to be added here too.
  EXPECT_EQ(config, (Json{{"store", {{"name", "Kiko"}}}, {"fees", Json::object()}, {"station_id", "bar"},
                          {"store_id", "store-1"}, {"lan2_code", "zh"}}));
}

}  // namespace
}  // namespace kestrio
