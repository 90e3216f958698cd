#pragma once
// An open store (station "c1") with a fake report reader, for the report screen tests;
// the snacks the reports show are kept.
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/apps/reports/test/fake_report_reader.h"
#include "app/apps/reports/views/report_context.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio::testing {

struct ReportStoreFixture {
  explicit ReportStoreFixture(QDateTime now) : now(std::move(now)) {
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"),
                                             backend);
    (void)awaitTask(context->load());
    (void)awaitTask(context->setStation(QStringLiteral("c1")));
  }
  reports::ReportContext reportContext() {
    reports::ReportContext c;
    c.storeId = QStringLiteral("s1");
    c.reader = &reader;
    c.store = context.get();
    c.now = [t = now] { return t; };
    c.snack = [this](const QString& text, int) { snacks << text; };
    return c;
  }
  // The station's receipt printer at 127.0.0.1:port.
  void receiptPrinterOn(quint16 port) {
    context->documents().printers().set_curr(
        {"data"}, Json{{"receipt", {{"printers", {{{"name", "c1"}, {"printer", {{"ip", "127.0.0.1"}, {"port", port}}}}}}}}});
  }
  QDateTime now;
  QTemporaryDir dir;
  FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
  FakeReportReader reader;
  QStringList snacks;
};

}  // namespace kestrio::testing
