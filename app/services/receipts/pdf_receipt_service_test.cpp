#include "app/services/receipts/pdf_receipt_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "app/services/receipts/receipt_print_service.h"

namespace kestrio {
namespace {

// The text runs of the document, in drawing order, and its page size.
QStringList texts(const QByteArray& pdf) {
  QStringList out;
  static const QRegularExpression run(QStringLiteral(R"(\(((?:[^()\\]|\\.)*)\) Tj)"));
  for (const auto& m : run.globalMatch(QString::fromLatin1(pdf))) {
    QString t = m.captured(1);
    t.replace(QLatin1String("\\("), QLatin1String("(")).replace(QLatin1String("\\)"), QLatin1String(")"));
    out << t.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  }
  return out;
}

std::pair<double, double> pageSize(const QByteArray& pdf) {
  static const QRegularExpression box(QStringLiteral(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])"));
  const auto m = box.match(QString::fromLatin1(pdf));
  return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

Json order(int lines) {
  Json details = Json::array();
  for (int i = 0; i < lines; ++i) details.push_back(Json{{"name", "Dish " + std::to_string(i)}, {"count", 1}, {"unit_price", 1}});
  return {{"split_idx", 0},
          {"split_count", 2},
          {"data", {{"order", {{"sub_total", 10}, {"tax", {{"total", "0.80"}}}, {"disc", {{"total", 1}}}, {"grand_total", 0}}},
                    {"details", details}}}};
}

const Json kConfig = {{"store", {{"name", "Kiko (Reno)"}}}};

TEST(PdfReceipt, OnePageOfRollWidthThatGrowsWithItsLines) {
  const QByteArray small = PdfReceiptService::generateReceipt(kConfig, order(2));
  const QByteArray large = PdfReceiptService::generateReceipt(kConfig, order(60));
  ASSERT_TRUE(small.startsWith("%PDF-1.4"));
  EXPECT_TRUE(small.endsWith("%%EOF\n"));
  EXPECT_EQ(pageSize(small).first, 226);
  EXPECT_EQ(pageSize(large).first, 226);
  EXPECT_GT(pageSize(large).second, pageSize(small).second + 58 * 9);
  EXPECT_EQ(small.count("/Type /Page "), 1);
  EXPECT_EQ(large.count("/Type /Page "), 1);
  EXPECT_TRUE(small.contains("/BaseFont /Courier "));
  EXPECT_TRUE(small.contains("/BaseFont /Courier-Bold "));
  EXPECT_FALSE(small.contains("FontFile"));
}

TEST(PdfReceipt, TheDocumentReadsAsTheReceipt) {
  const QStringList runs = texts(PdfReceiptService::generateReceipt(kConfig, order(2), QDateTime(QDate(2026, 3, 14), QTime(9, 5))));
  ASSERT_GE(runs.size(), 4);
  EXPECT_EQ(runs[0], "Kiko (Reno)");
  EXPECT_EQ(runs[1], "ORDER [1/2]");
  EXPECT_TRUE(runs.contains("2026-03-14 09:05:00"));
  const int grand = runs.indexOf("Grand Total");
  ASSERT_GE(grand, 0);
  EXPECT_EQ(runs[grand + 1], "$9.80");
  EXPECT_EQ(runs[runs.indexOf("Discount") + 1], "-$1.00");
  EXPECT_EQ(runs[runs.indexOf("[ 2 ] Subtotal") + 1], "$10.00");
  EXPECT_TRUE(runs.contains("Thank You Very Much!"));

  Json extra = order(0);
  extra["kind"] = "togo";
  extra["daily_seq"] = 5;
  extra["data"]["details"] = Json::array({Json{{"name", "Soup 上"}, {"togo", true}, {"extra_dollar", "1.5"}, {"count", 0.2}, {"unit_price", 2}},
                                          Json{{"name", "Gone"}, {"status", "VOID"}, {"unit_price", 2}}});
  const QStringList more = texts(PdfReceiptService::generateReceipt(kConfig, extra));
  EXPECT_TRUE(more.contains("Togo # 5 [1/2]") || more.contains(QStringLiteral("Togo # 5 [1/2]")));
  EXPECT_TRUE(more.contains("Soup ? [togo]+$1.5")) << more.join("|").toStdString();
  EXPECT_TRUE(more.contains("0.20"));
  EXPECT_FALSE(more.join("|").contains("Gone"));
  Json shown = kConfig;
  shown["print_void_item"] = true;
  EXPECT_TRUE(texts(PdfReceiptService::generateReceipt(shown, extra)).contains("[VOID] Gone"));
}

TEST(PdfReceipt, ServiceTimeOnlyWhenTheServiceKindSaysWhen) {
  const struct {
    const char* serviceKind;
    const char* line;  // nullptr: no service time line
  } cases[] = {{"ASAP", "ASAP"}, {"SCHEDULED", "Scheduled: 2026-03-14 19:15"}, {"dinein", nullptr}};
  for (const auto& c : cases) {
    Json ticket = order(1);
    ticket["kind"] = "dinein";
    ticket["service_kind"] = c.serviceKind;
    ticket["service_time"] = "2026-03-14 19:15:00";
    const QStringList runs = texts(PdfReceiptService::generateReceipt(kConfig, ticket));
    if (c.line) {
      EXPECT_TRUE(runs.contains(QString::fromLatin1(c.line))) << c.serviceKind << ": " << runs.join("|").toStdString();
    } else {
      EXPECT_FALSE(runs.join("|").contains("Scheduled")) << c.serviceKind << ": " << runs.join("|").toStdString();
    }
  }
}

TEST(PdfReceipt, TipQrOnlyWithAStoreAndAnOrder) {
  Json config = kConfig;
  config.update({{"tip_qr", true}, {"store_id", "store-1"}});
  Json withUuid = order(1);
  withUuid["uuid"] = "o-1";
  const QByteArray qr = PdfReceiptService::generateReceipt(config, withUuid, {}, "https://pages.example.test");
  EXPECT_TRUE(texts(qr).contains("Scan to add tip"));
  EXPECT_GT(qr.count(" re f\n"), 100);
  EXPECT_EQ(PdfReceiptService::generateReceipt(config, order(1)).count(" re f\n"), 0);
  if (qEnvironmentVariableIsSet("KESTRIO_PDF_SAMPLE")) {
    QFile out(qEnvironmentVariable("KESTRIO_PDF_SAMPLE"));
    if (out.open(QIODevice::WriteOnly)) out.write(qr);
  }
}

TEST(PdfReceipt, ConfigurationForTheOpenStoreHasNoPrinter) {
  ReceiptPrintContext context;
  context.storeId = "store-1";
  context.station = "bar";
  context.storeData = {{"name", "Kiko"}};
  const ReceiptConfig config = PdfReceiptService::buildConfig(context);
  EXPECT_EQ(config, (Json{{"store", {{"name", "Kiko"}}}, {"fees", Json::object()}, {"station_id", "bar"},
                          {"store_id", "store-1"}, {"lan2_code", "zh"}}));
}

}  // namespace
}  // namespace kestrio
