// The demo store in its second language, Chinese: the order page of a dine-in order, its
// pay panel, Recall, Admin's home and its sections (the menu editor with an item's
// inspector open) are drawn and every text they draw is read back. A text with a Latin
// word fails unless the word belongs to a name: the store's, a menu node's, an employee's,
// a table's, a station's or a printer's, as the seed holds them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iostream>

#include "app/apps/admin/admin_dynamic/admin_sections.h"
#include "app/apps/admin/gallery/gallery_admin_page.h"
#include "app/apps/admin/gallery/gallery_details_dialog.h"
#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"
#include "app/apps/admin/giftcard/gift_card_admin_page.h"
#include "app/apps/admin/hardware_edit/caller_id_panel.h"
#include "app/apps/admin/kestrio_online/online_order_admin_page.h"
#include "app/apps/admin/kestrio_online/publish_dialog.h"
#include "app/apps/admin/kestrio_online/publish_rules.h"
#include "app/apps/admin/layout/house_layout_editor.h"
#include "app/apps/admin/layout/house_layout_state.h"
#include "app/apps/admin/logs/log_admin_page.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/menu_edit_sub.h"
#include "app/apps/admin/messaging/messaging_admin_page.h"
#include "app/apps/admin/messaging/messaging_rules.h"
#include "app/apps/admin/online_kh/kh_admin_page.h"
#include "app/apps/admin/online_kh/kh_menu_admin.h"
#include "app/apps/admin/printers/printer_kitchen.h"
#include "app/apps/admin/printers/printer_package.h"
#include "app/apps/admin/printers/printer_pdf_receipt.h"
#include "app/apps/admin/printers/settings_upload.h"
#include "app/apps/admin/store_share/fetch_panel.h"
#include "app/apps/admin/store_share/otp_verify_dialog.h"
#include "app/apps/admin/store_share/share_panel.h"
#include "app/apps/admin/user_edit/record_page.h"
#include "app/apps/admin/wallet/wallet_admin_page.h"
#include "app/apps/admin/zelmora/zelmora_settings_pane.h"
#include "app/apps/customer_display/cust_disp_screen.h"
#include "app/apps/orders/dispatcher/coupon_dialog.h"
#include "app/apps/orders/dispatcher/hold_dialog.h"
#include "app/apps/orders/dispatcher/item_editor.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/price_dialog.h"
#include "app/apps/orders/dispatcher/tax_free_dialog.h"
#include "app/apps/orders/entry/table_select_page.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/page/order_page.h"
#include "app/apps/orders/recall/order_conflict_review_page.h"
#include "app/apps/orders/recall/order_details_dialog.h"
#include "app/apps/orders/recall/recall_filter_panel.h"
#include "app/apps/orders/recall/recall_live_pane.h"
#include "app/apps/orders/recall/recall_page.h"
#include "app/apps/orders/recall/ticket_action_buttons.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/apps/orders/ticket/ticket_body.h"
#include "app/apps/orders/ticket/ticket_vertical_control.h"
#include "app/apps/payments/services/online_charge_void.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/apps/payments/views/payment_voids.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/store/store_status_bar.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/file_dialogs.h"
#include "app/router/router.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/services/customer_display/cust_disp_helper.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/logging/file_logger_service.h"
#include "app/services/messages/msg_session.h"
#include "app/services/print_jobs/print_job_follower.h"
#include "app/services/receipts/receipt_delivery_service.h"
#include "app/shell/app_frame.h"
#include "app/state/orders/order_session.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/widgets/exit_store_auth_dialog.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/otp_code_flow.h"
#include "app/widgets/pinpad_dialog.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using testing::DemoProgram;
using testing::seedData;
using testing::settled;
using testing::tap;
using testing::waitUntil;

// A paint device that keeps the text each draw puts on it and draws nothing else.
class TextRecorder : public QPaintEngine {
 public:
  TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
  Type type() const override { return QPaintEngine::User; }
  QStringList texts;
};

class TextDevice : public QPaintDevice {
 public:
  explicit TextDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  QStringList texts() const { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return INT_MAX;
      default:
        return 0;
    }
  }

 private:
  QSize size_;
  mutable TextRecorder engine_;
};

// What a widget draws of text, its children included.
QStringList drawnTexts(QWidget* widget) {
  TextDevice device(widget->size());
  QPainter painter(&device);
  widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  painter.end();
  return device.texts();
}

// The texts the window draws now, and what the scrolling parts hold beyond their view
// (a long inspector's lower sections).
QStringList visibleTexts(QWidget* window) {
  QStringList texts = drawnTexts(window);
  for (QScrollArea* scroll : window->findChildren<QScrollArea*>())
    if (scroll->isVisible() && scroll->widget() && scroll->window() == window) texts << drawnTexts(scroll->widget());
  return texts;
}

// The seed's names: every text under a key that names something.
void collectNames(const Json& value, const std::string& key, QStringList& names) {
  // The cash-discount texts are the store's own words for its prices; the delivery
  // partners' keys, ids and addresses are what the store typed in.
  static const QSet<QString> kNameKeys = {
      "street",     "zip",       "api_key",     "restaurant_id",      "name",      "lan2",  "size",
      "first_name", "last_name", "station",     "first_open_station", "desc",      "addr1", "city",
      "state",      "cd_text",   "cd_fee_text", "cd_cash_text",       "cd_cc_text"};
  if (value.is_object()) {
    for (const auto& [k, v] : value.items()) collectNames(v, k, names);
  } else if (value.is_array()) {
    for (const Json& v : value) collectNames(v, key, names);
  } else if (value.is_string() && kNameKeys.contains(QString::fromStdString(key))) {
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (!text.isEmpty()) names << text;
  }
}

QStringList seedNames() {
  QStringList names;
  for (const char* doc : {"menu", "users", "store", "house", "printers", "kds", "fees", "zelmora", "thirdparty"})
    collectNames(seedData(doc), {}, names);
  // The ids the store gave its people, groups, stations, rooms and tables.
  for (const char* doc : {"users", "house"}) {
    const Json records = seedData(doc);
    for (const auto& [id, record] : records.items()) names << QString::fromStdString(id);
  }
  // The store's own names for the second languages it offers.
  const Json store = seedData("store");
  if (store.contains("supported_languages"))
    for (const auto& [code, name] : store["supported_languages"].items())
      if (name.is_string()) names << QString::fromStdString(name.get<std::string>());
  // The stations of the store and its terminal's kind, as the demo names them.
  names << QStringLiteral("Counter 1") << QStringLiteral("Kitchen") << QStringLiteral("Demo Store");
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  names.removeDuplicates();
  return names;
}

// Words that read the same in every language: the catalogue's language-independent
// entries, brands, the acronyms the screens show as they are and the keypad's clear key.
const QStringList& sharedWords() {
  static const QStringList words = {"KDS", "VIP", "Zelmora", "Kestrio", "Online", "Instagram", "PIN", "PAX", "SMS",
                                    "QR", "CD", "ID", "IP", "USB", "ECR", "POS", "CC", "URL", "API", "PDF",
                                    // a terminal maker's name as its rail shows it, and network kinds
                                    "Pax", "CodePay", "WLAN", "LAN",
                                    // the version page's platform as the system names it
                                    "Linux", "Windows", "macOS"};
  return words;
}

// Codes the screens show as they are: a wallet's type as the server sends it, a
// language's code beside its name.
const QStringList& shownCodes() {
  static const QStringList codes = {"POINTS", "PROMOTIONAL", "REFERRAL", "CASHBACK", "en", "zh", "ja", "ko", "vi",
                                    // a log level as the log lines write it, and a file's size unit
                                    "DEBUG", "INFO", "WARN", "ERROR", "KB", "MB"};
  return codes;
}

// The English left in a drawn text once names, money, numbers and shared words are
// taken out; empty when none is left.
QString englishIn(QString text, const QStringList& names) {
  text.remove(QChar(0x2026));  // an elided name ends in "…"
  // A name cut short.
  const QString piece = text.trimmed();
  for (const QString& name : names)
    if (!piece.isEmpty() && name.startsWith(piece)) return {};
  static const QRegularExpression kHexColour(QStringLiteral("#[0-9A-Fa-f]{3}\\b|#?[0-9A-Fa-f]{6,8}\\b"));
  text.remove(kHexColour);
  static const QRegularExpression kEmail(QStringLiteral("[\\w.+-]+@[\\w-]+(\\.[\\w-]+)+"));
  text.remove(kEmail);  // an example address in a field's hint
  for (const QString& name : names) text.replace(name, QStringLiteral(" "));
  static const QRegularExpression kWord(QStringLiteral("[A-Za-z][A-Za-z'.]*[A-Za-z]|[A-Za-z]{2,}"));
  QStringList left;
  for (auto it = kWord.globalMatch(text); it.hasNext();) {
    const QString word = it.next().captured();
    if (!sharedWords().contains(word) && !shownCodes().contains(word)) left << word;
  }
  return left.join(u' ');
}

struct Screen {
  QString name;
  QStringList english;  // the drawn texts that keep English
};

Screen readScreen(DemoProgram& p, const QString& name, const QStringList& names) {
  Screen screen{name, {}};
  for (const QString& text : visibleTexts(p.frame->window())) {
    if (englishIn(text, names).isEmpty()) continue;
    if (!screen.english.contains(text)) screen.english << text;
  }
  return screen;
}

// With KESTRIO_SHOTS naming a folder, the window as drawn now, to look at.
void keepShot(DemoProgram& p, const char* name) {
  const QString folder = qEnvironmentVariable("KESTRIO_SHOTS");
  if (!folder.isEmpty())
    p.frame->window()->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The route opened with its page drawn and settled.
// With this station logging to a file, the page's list holds that file and its viewer
// shows it. What the page shows of it (the file's name, size and time, the lines the
// program logged) is data, not the page's words: it comes back to be taken as names.
QStringList openALogFile(DemoProgram& p, LogAdminPage* page) {
  FileLoggerService& logger = FileLoggerService::instance();
  FileLoggerUpdate on;
  on.enabled = true;
  QCoro::waitFor(logger.updateSettings(on));
  logger.info(QStringLiteral("Router"), QStringLiteral("go: /admin/logs"));
  QCoro::waitFor(logger.flushNow());
  tap(page->findChild<QToolButton*>(QStringLiteral("refreshFiles")));
  // Tapped once the list is drawn: a row tapped while the list redraws is gone.
  QPushButton* view = nullptr;
  waitUntil([&] {
    view = page->findChild<QPushButton*>(QStringLiteral("view"));
    return view && view->isVisible() && settled(p.frame.get());
  });
  if (!view) return {};
  tap(view);
  waitUntil([&] { return page->findChild<QPlainTextEdit*>(QStringLiteral("viewerText")) != nullptr; });
  waitUntil([&] { return settled(p.frame.get()); });
  QTest::qWait(600);  // the redrawn page's cards are shown at the next turn
  QStringList data;
  for (const char* name : {"fileName", "fileMeta"})
    for (QLabel* label : page->findChildren<QLabel*>(QString::fromLatin1(name))) data << label->text();
  if (auto* viewer = page->findChild<QPlainTextEdit*>(QStringLiteral("viewerText")))
    for (const QString& line : viewer->toPlainText().split(u'\n')) data << line.trimmed();
  data.removeAll(QString());
  FileLoggerUpdate off;
  off.enabled = false;
  QCoro::waitFor(logger.updateSettings(off));
  return data;
}

bool openRoute(DemoProgram& p, const QString& route) {
  p.router->go(route);
  const bool opened = waitUntil([&] { return p.router->location() == route && settled(p.frame.get()); }, 20000);
  QTest::qWait(600);  // late redraws: a page that loads its rows after it is shown
  return opened && settled(p.frame.get());
}

TEST(ChineseScreensBackend, IsAFilterThatFindsEnglishOutsideNames) {
  const QStringList names = {"Spring Rolls", "Counter 1", "Demo Store", "Pay Cash & Save", "5"};
  struct Case {
    const char* text;
    const char* english;
  } cases[] = {
      {"小计", ""},
      {"[2] Sub Total", "Sub Total"},
      {"Spring Rolls", ""},
      {"Spring Ro…", ""},
      {"Save", "Save"},
      {"💾  Save", "Save"},
      {"2 x Spring Rolls $13.00", ""},
      {"桌号 9", ""},
      {"Hold", "Hold"},
      {"KDS", ""},
      {"#ff7043", ""},
      {"ff5500", ""},  // a colour field may draw its "#" apart
      {"#ff5500", ""},
      {"Counter 1 · Open Bar", "Open Bar"},
      {"$28.88", ""},
      {"Grat.", "Grat"},
      {"收件邮箱 — manager@example.com", ""},
      {"Recipient Email — manager@example.com", "Recipient Email"},
  };
  for (const auto& c : cases) EXPECT_EQ(englishIn(QString::fromUtf8(c.text), names).toStdString(), c.english) << c.text;
}

// The demo store open at Counter 1 in Chinese.
StoreBoundary* openInChinese(DemoProgram& p) {
  StoreBoundary* boundary = p.openStore(QStringLiteral("Counter 1"));
  if (!boundary) return nullptr;
  StoreContext* context = boundary->session()->context();
  if (!awaitTask(context->setLocale(QStringLiteral("zh"))).ok()) return nullptr;
  waitUntil([&] { return settled(p.frame.get()); });
  return boundary;
}

Screen readWidget(QWidget* window, const QString& name, const QStringList& names) {
  Screen screen{name, {}};
  for (const QString& text : visibleTexts(window))
    if (!englishIn(text, names).isEmpty() && !screen.english.contains(text)) screen.english << text;
  return screen;
}

void keepWidgetShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("KESTRIO_SHOTS");
  if (!folder.isEmpty()) window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// A dialog is a window of its own: tapping `button` opens it (most wait in their own
// loop), its texts are read while it is up, and it is closed unanswered.
Screen readDialog(QWidget* button, const QString& name, const QStringList& names) {
  Screen screen{name, {QStringLiteral("(no dialog opened)")}};
  const QWidgetList before = QApplication::topLevelWidgets();
  QTimer::singleShot(0, [&] {
    QDialog* dialog = nullptr;
    waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && !before.contains(w)) dialog = d;
      return dialog != nullptr;
    });
    if (!dialog) return;
    QTest::qWait(300);
    screen = readWidget(dialog, name, names);
    keepWidgetShot(dialog, QString(name).replace(u'/', u'_') + QStringLiteral("_zh"));
    dialog->reject();
  });
  tap(button);
  waitUntil([&] { return screen.english != QStringList{QStringLiteral("(no dialog opened)")}; }, 6000);
  return screen;
}

template <typename W>
W* shown(DemoProgram& p, const char* objectName) {
  W* found = nullptr;
  waitUntil([&] {
    for (W* w : p.frame->findChildren<W*>(QString::fromLatin1(objectName)))
      if (w->isVisible()) found = w;
    return found != nullptr;
  });
  return found;
}

QStringList englishReport(const std::vector<Screen>& screens) {
  QStringList report;
  for (const Screen& s : screens)
    for (const QString& text : s.english) report << s.name + QStringLiteral(": ") + text;
  return report;
}

TEST(ChineseScreensBackend, HardwarePanelsAndAdminDialogsShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  ASSERT_NE(openInChinese(p), nullptr) << p.router->location().toStdString();
  // The terminal link's kind, protocol and format and the drawer's plugs go by their own names.
  const QStringList names = QStringList{QStringLiteral("ECRHub JSON"), QStringLiteral("WebSocket"),
                                        QStringLiteral("RJ-11"), QStringLiteral("RJ-12"), QStringLiteral("TCP")} +
                            seedNames();
  const QString root = QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/");
  std::vector<Screen> screens;

  // Every panel of the rail behind the printer pool.
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("hardware")));
  auto* shell = p.find<MasterDetailShell>({}, 1000);
  ASSERT_NE(shell, nullptr);
  for (int panel = 1; panel <= 10; ++panel) {
    shell->select(panel);
    ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
    QTest::qWait(600);
    screens.push_back(readScreen(p, QStringLiteral("hardware/%1").arg(panel), names));
    keepShot(p, ("admin_hardware_" + std::to_string(panel) + "_zh").c_str());
  }

  ASSERT_TRUE(openRoute(p, root + QStringLiteral("wallet")));
  WalletAdminPage* wallet = p.find<WalletAdminPage>({}, 1000);
  ASSERT_NE(wallet, nullptr);
  ASSERT_NE(wallet->buyButton(), nullptr);
  waitUntil([&] { return wallet->buyButton()->isVisible() && wallet->buyButton()->isEnabled(); });
  screens.push_back(readDialog(wallet->buyButton(), QStringLiteral("wallet/buy"), names));
  // Only a super admin is offered the manual credit: its dialog is drawn on its own.
  {
    WalletAddPointsDialog add(wallet, l10n::localizationsForCode(QStringLiteral("zh")));
    add.show();
    QTest::qWait(300);
    screens.push_back(readWidget(&add, QStringLiteral("wallet/add points"), names));
    keepWidgetShot(&add, QStringLiteral("wallet_add_points_zh"));
  }

  ASSERT_TRUE(openRoute(p, root + QStringLiteral("giftcard")));
  if (auto* add = shown<QPushButton>(p, "giftCardAdd"))
    screens.push_back(readDialog(add, QStringLiteral("giftcard/add"), names));
  else
    ADD_FAILURE() << "no giftCardAdd";

  // Its balance dialog opens on a selected card; drawn over the page on its own.
  {
    const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
    giftcard::GiftCardAdjustDialog adjust(nullptr, Json{{"card_number", "8800123"}, {"balance", 25}}, zh, {},
                                          p.frame->window());
    adjust.show();
    QTest::qWait(300);
    screens.push_back(readWidget(&adjust, QStringLiteral("giftcard/adjust"), names));
    keepWidgetShot(&adjust, QStringLiteral("giftcard_adjust_zh"));
  }

  // The gallery's details of a picture (its file name is the store's) and the picker
  // other editors open, here without a backend.
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("gallery")));
  if (auto* gallery = p.find<GalleryAdminPage>({}, 1000)) {
    gallery::GalleryObject picture;
    picture.name = QStringLiteral("dumplings.png");
    picture.objectPath = QStringLiteral("stores/demo/gallery/dumplings.png");
    GalleryDetailsDialog details(gallery, picture);
    details.show();
    QTest::qWait(300);
    screens.push_back(readWidget(&details, QStringLiteral("gallery/details"), QStringList{picture.name} + names));
    keepWidgetShot(&details, QStringLiteral("gallery_details_zh"));
    StoreGalleryPickerDialog picker(
        StoreGalleryPickerContext{gallery, nullptr, l10n::localizationsForCode(QStringLiteral("zh"))}, true, p.storeId,
        StoreGalleryPickerResultMode::original, false);
    picker.show();
    QCoro::waitFor(picker._load());
    QTest::qWait(300);
    screens.push_back(readWidget(&picker, QStringLiteral("gallery/picker"), names));
    keepWidgetShot(&picker, QStringLiteral("gallery_picker_zh"));
  } else {
    ADD_FAILURE() << "no gallery page";
  }

  ASSERT_TRUE(openRoute(p, root + QStringLiteral("coupon")));
  if (auto* add = shown<QWidget>(p, "couponNew"))
    screens.push_back(readDialog(add, QStringLiteral("coupon/editor"), names));
  else
    ADD_FAILURE() << "no couponNew";

  // The floor plan's inspectors: the house, a room, rooms in batch, a table, tables in batch.
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("layout")));
  HouseLayoutEditor* layout = p.find<HouseLayoutEditor>({}, 1000);
  ASSERT_NE(layout, nullptr);
  const auto readLayout = [&](const char* name) {
    waitUntil([&] { return settled(p.frame.get()); });
    QTest::qWait(400);
    screens.push_back(readScreen(p, QStringLiteral("layout/") + QString::fromLatin1(name), names));
    keepShot(p, (std::string("admin_layout_") + name + "_zh").c_str());
  };
  readLayout("house");
  if (auto* add = shown<QWidget>(p, "addRooms"))
    screens.push_back(readDialog(add, QStringLiteral("layout/add rooms"), names));
  HouseLayoutState& house = layout->state();
  house._on_room_tap("room-main");
  readLayout("room");
  house._set_room_batch_mode(true);
  house._on_room_tap("room-patio");
  readLayout("rooms");
  house._set_room_batch_mode(false);
  house._select_room("room-main");
  house._on_element_tap("table-1");
  readLayout("table");
  house._set_table_batch_mode(true);
  house._on_element_tap("table-2");
  readLayout("tables");

  // Zelmora's settings answering a key left empty.
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("zelmora")));
  if (auto* zelmora = p.find<ZelmoraSettingsPane>({}, 1000)) {
    zelmora->keyField()->clear();
    QCoro::waitFor(zelmora->_applyApiKey());
    EXPECT_FALSE(zelmora->errorMessage().isEmpty());
    QTest::qWait(300);
    screens.push_back(readScreen(p, QStringLiteral("zelmora/empty key"), names));
    keepShot(p, "admin_zelmora_empty_key_zh");
  } else {
    ADD_FAILURE() << "no Zelmora settings";
  }

  const QStringList report = englishReport(screens);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " texts keep English:\n" << report.join(u'\n').toStdString();
}

// The named printers' dialog with its folded sections open: what it draws, the choices
// its lists hold, and what its two checks say (no printer chosen, then no name).
Screen readPrinterDialog(NamedPrinterDialog* dialog, const QString& name, const QStringList& names) {
  for (QToolButton* header : dialog->findChildren<QToolButton*>(QStringLiteral("namedPrinterSection")))
    header->setChecked(true);
  QTest::qWait(300);
  Screen screen = readWidget(dialog, name, names);
  const QString shot = QString(name).replace(u'/', u'_').replace(u' ', u'_');
  keepWidgetShot(dialog, shot + QStringLiteral("_zh"));
  if (auto* scroll = dialog->findChild<QScrollArea*>())
    keepWidgetShot(scroll->widget(), shot + QStringLiteral("_all_zh"));
  // The template a label printer is held to, shown instead of the list.
  QStringList said{dialog->templateText()->text()};
  // The pool's labels are the printers' names and addresses.
  for (QComboBox* list : dialog->findChildren<QComboBox*>())
    if (list != dialog->printerBox())
      for (int i = 0; i < list->count(); ++i) said << list->itemText(i);
  if (dialog->nameField()->text().isEmpty()) dialog->nameField()->setText(QStringLiteral("1"));
  dialog->printerBox()->setCurrentIndex(-1);
  emit dialog->printerBox()->activated(-1);
  said << dialog->validate().value_or(QStringLiteral("(no message without a printer)"));
  dialog->nameField()->clear();
  said << dialog->validate().value_or(QStringLiteral("(no message without a name)"));
  for (const QString& text : said)
    if (!englishIn(text, names).isEmpty() && !screen.english.contains(text)) screen.english << text;
  return screen;
}

NamedPrinterDialog* openedPrinterDialog(NamedPrintersPanel* panel, QWidget* button) {
  tap(button);
  waitUntil([&] { return panel->dialog() && panel->dialog()->isVisible(); });
  return panel->dialog();
}

TEST(ChineseScreensBackend, TheKitchenAndPackagePrintersDialogsShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  ASSERT_NE(openInChinese(p), nullptr) << p.router->location().toStdString();
  // A packing slip's total line is the store's own text; a new entry starts with it. The
  // printers' command languages go by their own names.
  const QStringList names =
      QStringList{QStringLiteral("Total Balance"), QStringLiteral("ESC/POS"), QStringLiteral("TSPL")} + seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/hardware")));
  auto* shell = p.find<MasterDetailShell>({}, 1000);
  ASSERT_NE(shell, nullptr);
  std::vector<Screen> screens;

  shell->select(2);
  auto* kitchen = p.find<KitchenPrintersPanel>([](KitchenPrintersPanel* w) { return w->isVisible(); }, 5000);
  ASSERT_NE(kitchen, nullptr);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  NamedPrinterDialog* dialog = openedPrinterDialog(kitchen, kitchen->addButton());
  ASSERT_NE(dialog, nullptr);
  screens.push_back(readPrinterDialog(dialog, QStringLiteral("kitchen printer/add"), names));
  dialog->reject();
  // The seed's kitchen printer, edited from its card.
  ASSERT_FALSE(kitchen->cards().isEmpty());
  dialog = openedPrinterDialog(kitchen, kitchen->cards().front()->findChild<QToolButton*>("namedPrinterEdit"));
  ASSERT_NE(dialog, nullptr);
  screens.push_back(readPrinterDialog(dialog, QStringLiteral("kitchen printer/edit"), names));
  dialog->reject();

  shell->select(3);
  auto* package = p.find<PackagePrintersPanel>([](PackagePrintersPanel* w) { return w->isVisible(); }, 5000);
  ASSERT_NE(package, nullptr);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  dialog = openedPrinterDialog(package, package->addButton());
  ASSERT_NE(dialog, nullptr);
  screens.push_back(readPrinterDialog(dialog, QStringLiteral("package printer/add"), names));
  dialog->reject();
  // The seed has no packing-slip printer: one on the kitchen's pool printer, with large
  // sizes and its own total line.
  const Json entry{{"name", "Pack"},
                   {"printer", {{"name", "Kitchen"}, {"station", "Counter 1"}}},
                   {"pack_kinds", {"togo", "delivery"}},
                   {"item_size", 2},
                   {"cd_cash_size", 2},
                   {"total_balance_text", "应付合计"}};
  dialog = package->_showDialog(&entry);
  ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
  screens.push_back(readPrinterDialog(dialog, QStringLiteral("package printer/edit"), QStringList{"Pack"} + names));
  dialog->reject();

  const QStringList report = englishReport(screens);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " texts keep English:\n" << report.join(u'\n').toStdString();
}

// A caller-ID modem line the test speaks for: it opens when told to, swallows what the
// reader writes and hands back what the test queued.
class ScriptedCallerIdModem : public CallerIdPort {
 public:
  ScriptedCallerIdModem(const bool& opens, QByteArray& incoming) : opens_(opens), incoming_(incoming) {}
  OpenStep open(const QString&, int* errorCode) override {
    if (!opens_) {
      *errorCode = 2;
      return OpenStep::open;
    }
    open_ = true;
    return OpenStep::ok;
  }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  qint64 waiting() override { return incoming_.size(); }
  QByteArray read(qint64 maxBytes) override {
    const QByteArray out = incoming_.left(maxBytes);
    incoming_.remove(0, out.size());
    return out;
  }
  void write(const QByteArray&) override {}

 private:
  const bool& opens_;
  QByteArray& incoming_;
  bool open_ = false;
};

// The demo has no caller-ID reader, so its hardware page says so; the panel is drawn
// here over a reader on a scripted modem: a port chosen, a failed connect, a connection
// with a call and a test command, and the disconnect.
TEST(ChineseScreensBackend, TheCallerIdPanelShowsNoEnglishOutsideNames) {
  bool opens = false;
  QByteArray incoming;
  CallerIdService::Options options;
  options.modemPause = std::chrono::milliseconds(10);
  options.pollInterval = std::chrono::milliseconds(10);
  options.makePort = [&] { return std::make_unique<ScriptedCallerIdModem>(opens, incoming); };
  CallerIdService service(options);
  QStringList said;
  DevicePanelDeps deps;
  deps.callerId = &service;
  deps.snack = [&](const QString& text) { said << text; };
  deps.texts = l10n::localizationsForCode(QStringLiteral("zh"));
  const QString port = QStringLiteral("ttyUSB0");
  CallerIdPanel panel(deps, [port]() -> QCoro::Task<QStringList> { co_return QStringList{port}; });
  panel.resize(900, 900);
  panel.show();
  QCoro::waitFor(panel._refreshPorts());
  ASSERT_EQ(panel.portBox()->count(), 1);
  panel.portBox()->setCurrentIndex(0);
  emit panel.portBox()->activated(0);
  // The port is the system's, what the modem says is its own; its commands, its reply
  // and the system's name for a serial port read the same in every language.
  const QStringList lines{QStringLiteral("RING"), QStringLiteral("NMBR = 5551234567")};
  const QStringList names =
      QStringList{port, QStringLiteral("AT"), QStringLiteral("OK"), QStringLiteral("COM")} + lines + seedNames();
  std::vector<Screen> screens;
  const auto read = [&](const char* name) {
    QTest::qWait(100);
    screens.push_back(readWidget(&panel, QStringLiteral("caller id/") + QString::fromLatin1(name), names));
    keepWidgetShot(
        &panel, QStringLiteral("caller_id_") + QString::fromLatin1(name).replace(u' ', u'_') + QStringLiteral("_zh"));
  };
  read("port chosen");

  QCoro::waitFor(panel._connect());
  ASSERT_FALSE(service.isRunning());
  read("connect failed");

  opens = true;
  QCoro::waitFor(panel._connect());
  ASSERT_TRUE(service.isRunning());
  for (const QString& line : lines) {
    const qsizetype before = panel.log().size();
    incoming += line.toLatin1() + "\r\n";
    EXPECT_TRUE(waitUntil([&] { return panel.log().size() > before && incoming.isEmpty(); }, 5000))
        << line.toStdString();
  }
  EXPECT_TRUE(waitUntil([&] { return service.history().size() == 1; }, 5000));
  panel._sendTest();
  read("connected");

  panel._disconnect();
  read("disconnected");

  Screen messages{QStringLiteral("caller id/messages"), {}};
  for (const QString& text : said)
    if (!englishIn(text, names).isEmpty()) messages.english << text;
  EXPECT_FALSE(said.isEmpty());
  screens.push_back(messages);
  const QStringList report = englishReport(screens);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " texts keep English:\n" << report.join(u'\n').toStdString();
}

// The display beside this station, sent an order with a cash discount: its totals are in
// the store's language, as the ticket pane at the station shows them.
TEST(ChineseScreensBackend, TheCustomerDisplaysTotalsShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  MsgSession* messages = boundary->providers()->read<MsgSession>();
  ASSERT_NE(messages, nullptr);
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/cust_disp")));
  CustDispScreen* display = p.find<CustDispScreen>();
  ASSERT_NE(display, nullptr) << p.router->location().toStdString();

  const Json order{{"data",
                    {{"details", Json::array({Json{{"name", "Spring Rolls"}, {"count", 1}, {"unit_price", "6.50"}}})},
                     {"order",
                      {{"item_count", 1},
                       {"sub_total", "6.50"},
                       {"tax", {{"total", "0.52"}}},
                       {"enable_cd", true},
                       {"is_cd2", true},
                       {"cd_dollar", "0.21"},
                       {"pay_by_cash", "6.81"},
                       {"pay_by_credit", "7.02"},
                       {"grand_total", "7.02"}}}}}};
  CustDispHelper sender(*messages, QStringLiteral("Counter 1"));
  awaitTask([&]() -> QCoro::Task<int> {
    co_await sender.setDisplay(QStringLiteral("o1"), QStringLiteral("order"), order);
    co_return 0;
  }());
  ASSERT_TRUE(waitUntil(
      [&] {
        for (QLabel* label : display->findChildren<QLabel*>(QStringLiteral("custDispTotalValue")))
          if (label->isVisible() && label->text() == QStringLiteral("$7.02")) return true;
        return false;
      },
      15000))
      << "the order did not reach the display";
  QTest::qWait(300);
  const Screen screen = readScreen(p, QStringLiteral("customer display"), seedNames());
  keepShot(p, "cust_disp_zh");
  EXPECT_TRUE(screen.english.isEmpty()) << screen.english.join(u'\n').toStdString();
}

// The display beside this station before an order and under each payment overlay a
// station sends it.
TEST(ChineseScreensBackend, TheCustomerDisplaysWelcomeAndPaymentOverlaysShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  MsgSession* messages = boundary->providers()->read<MsgSession>();
  ASSERT_NE(messages, nullptr);
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/cust_disp")));
  CustDispScreen* display = p.find<CustDispScreen>();
  ASSERT_NE(display, nullptr) << p.router->location().toStdString();
  const QStringList names = seedNames();
  std::vector<Screen> screens{readScreen(p, QStringLiteral("customer display/welcome"), names)};
  keepShot(p, "cust_disp_welcome_zh");

  const Json order{
      {"data",
       {{"details", Json::array({Json{{"name", "Spring Rolls"}, {"count", 1}, {"unit_price", "6.50"}}})},
        {"order", {{"item_count", 1}, {"sub_total", "6.50"}, {"tax", {{"total", "0.52"}}}, {"grand_total", "7.02"}}}}}};
  CustDispHelper sender(*messages, QStringLiteral("Counter 1"));
  QString lastTitle;
  for (const char* status :
       {"awaitingCard", "processing", "approved", "declined", "unknown", "changeDue", "customerPay"}) {
    awaitTask([&]() -> QCoro::Task<int> {
      co_await sender.setDisplay(QStringLiteral("o1"), QString::fromLatin1(status), order);
      co_return 0;
    }());
    // Each status has its own title: the one just sent is up once the title changes.
    const bool shown = waitUntil(
        [&] {
          const auto titles = display->findChildren<QLabel*>(QStringLiteral("custDispOverlayTitle"));
          if (titles.size() != 1 || !titles.front()->isVisible() || titles.front()->text() == lastTitle) return false;
          if (!settled(p.frame.get())) return false;
          lastTitle = titles.front()->text();
          return true;
        },
        15000);
    EXPECT_TRUE(shown) << status;
    QTest::qWait(600);
    screens.push_back(readScreen(p, QStringLiteral("customer display/") + QString::fromLatin1(status), names));
    keepShot(p, (std::string("cust_disp_") + status + "_zh").c_str());
  }
  const QStringList report = englishReport(screens);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " texts keep English:\n" << report.join(u'\n').toStdString();
}

// What the hardware pages' Upload answers, in the store's language.
TEST(ChineseScreensBackend, TheSettingsUploadsAnswerShowsNoEnglish) {
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  const QString answer = QCoro::waitFor(uploadSettingsDocument(nullptr, "printers", QString(), zh));
  EXPECT_FALSE(answer.isEmpty());
  EXPECT_EQ(englishIn(answer, {}).toStdString(), "") << answer.toStdString();
  const l10n::AppLocalizations en = l10n::localizationsForCode(QStringLiteral("en"));
  EXPECT_EQ(QCoro::waitFor(uploadSettingsDocument(nullptr, "printers", QString(), en)),
            QStringLiteral("Upload error: no sync service"));
}

// Messaging's Settings tab answering a test sent without a recipient and one sent to one.
TEST(ChineseScreensBackend, MessagingsSettingsMessagesShowNoEnglish) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  ASSERT_NE(openInChinese(p), nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/messaging")));
  auto* page = p.find<MessagingAdminPage>();
  ASSERT_NE(page, nullptr);
  const std::function<QCoro::Task<>()> sends[] = {
      [&] { return page->_sendTestEmail("void", QStringLiteral("  ")); },
      [&] { return page->_sendTestSms("void", QStringLiteral("  ")); },
      [&] { return page->_sendTestEmail("void", QStringLiteral("manager@example.com")); },
  };
  QStringList english;
  for (const auto& send : sends) {
    QCoro::waitFor(send());
    const QString shown = page->lastSnack();
    EXPECT_FALSE(shown.isEmpty());
    if (!englishIn(shown, seedNames()).isEmpty()) english << shown;
  }
  EXPECT_TRUE(english.isEmpty()) << english.join(u'\n').toStdString();
}

TEST(ChineseScreensBackend, TheOrderPagePayPanelRecallAndAdminShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = p.openStore(QStringLiteral("Counter 1"));
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  StoreContext* context = boundary->session()->context();
  ASSERT_TRUE(awaitTask(context->setLocale(QStringLiteral("zh"))).ok());
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  const QStringList names = seedNames();
  std::vector<Screen> screens;

  // A dine-in order at table 1 with a starter and a drink.
  ASSERT_TRUE(p.tapTile("dinein"));
  TableSelectPage* tables = p.find<TableSelectPage>();
  ASSERT_NE(tables, nullptr);
  if (!tables->nodeButton("table-1")) tap(tables->nodeButton("room-main"));
  ASSERT_TRUE(waitUntil([&] { return tables->nodeButton("table-1") != nullptr; }));
  tap(tables->nodeButton("table-1"));
  ASSERT_TRUE(p.enterPin("3333"));
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  OrderMenuPanel* panel = menu->pane()->panel();
  QCoro::waitFor(panel->tapCategory("cat-starters"));
  QCoro::waitFor(panel->tapItem("itm-spring-rolls"));
  panel->tapGroup("grp-drinks");
  QCoro::waitFor(panel->tapCategory("cat-soft"));
  QCoro::waitFor(panel->tapItem("itm-iced-tea"));
  QTest::qWait(600);
  screens.push_back(readScreen(p, QStringLiteral("order page"), names));
  keepShot(p, "order_page_zh");

  ASSERT_TRUE(p.tapAction("pay"));
  p.enterPin(QStringLiteral("1111"));  // when the demo asks for it
  ASSERT_NE(p.find<PayPanel>(), nullptr) << p.router->location().toStdString();
  QTest::qWait(600);
  screens.push_back(readScreen(p, QStringLiteral("pay panel"), names));
  keepShot(p, "pay_panel_zh");

  const QString root = QStringLiteral("/s/") + p.storeId;
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("/app/recall"))) << p.router->location().toStdString();
  screens.push_back(readScreen(p, QStringLiteral("recall"), names));
  keepShot(p, "recall_zh");
  // Its Today list and its Search filters.
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  for (const auto& [tab, name] :
       {std::pair{RecallPage::Today, "recall/today"}, {RecallPage::Search, "recall/search"}}) {
    recall->selectTab(tab);
    ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
    QTest::qWait(600);
    screens.push_back(readScreen(p, QString::fromLatin1(name), names));
    keepShot(p, (QString::fromLatin1(name).replace(u'/', u'_') + QStringLiteral("_zh")).toLatin1().constData());
  }

  ASSERT_TRUE(openRoute(p, root + QStringLiteral("/admin"))) << p.router->location().toStdString();
  screens.push_back(readScreen(p, QStringLiteral("admin"), names));
  for (const char* section : {"menu",
                              "mod",
                              "menu_settings",
                              "tax_and_fee",
                              "store_hours",
                              "workflow",
                              "customer",
                              "report",
                              "payment",
                              "giftcard",
                              "gallery",
                              "layout",
                              "instagram",
                              "zelmora",
                              "wallet",
                              "user",
                              "hardware",
                              "restaurant",
                              "coupon",
                              "kiosk_admin",
                              "table_side_admin",
                              "handheld_pay_admin",
                              "messaging",
                              "kestrio_online_admin",
                              "thirdparty",
                              "version",
                              "customization",
                              "logs"}) {
    const QString key = QString::fromLatin1(section);
    ASSERT_NE(findAdminSection(key + QStringLiteral("_edit_sub")), nullptr) << section;
    const QString route = root + QStringLiteral("/admin/") + key;
    if (!openRoute(p, route)) {
      ADD_FAILURE() << "did not open " << route.toStdString() << " (opened " << p.router->location().toStdString()
                    << ")";
      continue;
    }
    if (auto* editor = p.find<MenuEditSub>({}, 1000)) {
      // The inspector of an item, below its category.
      editor->tapCategory(QStringLiteral("cat-starters"));
      editor->tapItem(QStringLiteral("itm-spring-rolls"));
      QTest::qWait(600);
    }
    QStringList shown = names;
    if (auto* logs = p.find<LogAdminPage>({}, 1000)) {
      const QStringList data = openALogFile(p, logs);
      EXPECT_NE(logs->findChild<QPlainTextEdit*>(QStringLiteral("viewerText")), nullptr) << "no log file to view";
      shown << data;
      std::sort(shown.begin(), shown.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }
    screens.push_back(readScreen(p, QStringLiteral("admin/") + key, shown));
    keepShot(p, ("admin_" + key.toStdString() + "_zh").c_str());
    // The tabs behind the first, where a section has them guarded too.
    // Customization's Share and Fetch tabs are read, filled in, by a test of their own.
    static const QMap<QString, QList<int>> kMoreTabs = {{QStringLiteral("payment"), {1}},
                                                        {QStringLiteral("customization"), {1, 2, 3}}};
    for (int tab : kMoreTabs.value(key)) {
      auto* shell = p.find<MasterDetailShell>({}, 1000);
      ASSERT_NE(shell, nullptr) << section;
      shell->select(tab);
      ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
      QTest::qWait(600);
      const QString name = QStringLiteral("admin/%1/%2").arg(key).arg(tab);
      screens.push_back(readScreen(p, name, names));
      keepShot(p, ("admin_" + key.toStdString() + "_" + std::to_string(tab) + "_zh").c_str());
    }
  }

  QStringList report;
  for (const Screen& s : screens)
    for (const QString& text : s.english) report << s.name + QStringLiteral(": ") + text;
  EXPECT_TRUE(report.isEmpty()) << report.size() << " texts keep English:\n" << report.join(u'\n').toStdString();
}

// A dialog open over the window: its own top-level window, not a child of the frame.
template <typename D>
D* openDialog(int ms = 5000) {
  D* found = nullptr;
  waitUntil(
      [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* dialog = qobject_cast<D*>(top); dialog && dialog->isVisible()) found = dialog;
        return found != nullptr;
      },
      ms);
  return found;
}

// What a window of its own (a dialog) draws that keeps English. A text drawn in runs
// splits a typed id where the script changes ("来自“5" then "be1c…”"): a run that is
// part of one of the data texts is data too.
Screen readWindow(QWidget* window, const QString& name, const QStringList& names, const QStringList& data = {}) {
  Screen screen{name, {}};
  for (const QString& text : visibleTexts(window)) {
    if (englishIn(text, names).isEmpty()) continue;
    QString piece = text.trimmed();
    piece.remove(QRegularExpression(QStringLiteral("[\"“”「」…]")));
    if (std::any_of(data.begin(), data.end(), [&](const QString& d) { return d.contains(piece); })) continue;
    if (!screen.english.contains(text)) screen.english << text;
  }
  return screen;
}

void keepWindowShot(QWidget* window, const char* name) {
  const QString folder = qEnvironmentVariable("KESTRIO_SHOTS");
  if (!folder.isEmpty()) window->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// A dialog that runs its own loop is read from inside it: once the one of that object
// name shows, `read` gets it, and it is answered yes or no. False when none showed.
bool answerNextDialog(QObject* context, const QString& objectName, bool yes, const std::function<void(QDialog*)>& read,
                      const std::function<void()>& open) {
  bool answered = false;
  QTimer::singleShot(300, context, [&] {
    QDialog* dialog = nullptr;
    waitUntil([&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == objectName && top->isVisible()) dialog = qobject_cast<QDialog*>(top);
      return dialog != nullptr;
    });
    if (!dialog) return;
    answered = true;
    read(dialog);
    yes ? dialog->accept() : dialog->reject();
  });
  open();
  waitUntil([&] { return answered; });
  return answered;
}

// The demo store opened at Counter 1 and switched to Chinese.
void openInChinese(DemoProgram& p, StoreContext*& context) {
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = p.openStore(QStringLiteral("Counter 1"));
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  context = boundary->session()->context();
  ASSERT_TRUE(awaitTask(context->setLocale(QStringLiteral("zh"))).ok());
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
}

// The texts a store's message templates hold, as the cards, the editor and the previews
// show them: the store's own words, not the page's.
QStringList templateTexts(const Json& templates) {
  QStringList data;
  if (!templates.is_object()) return data;
  for (const auto& [id, templ] : templates.items()) {
    data << QString::fromStdString(id);
    for (const char* key : {"label", "subject", "body"})
      if (templ.contains(key) && templ[key].is_string()) {
        const QString text = QString::fromStdString(templ[key].get<std::string>());
        data << text;
        if (QLatin1String(key) == QLatin1String("body")) data << messaging::templatePreview(text);
      }
  }
  return data;
}

void expectNoEnglish(const std::vector<Screen>& screens) {
  QStringList report;
  for (const Screen& s : screens)
    for (const QString& text : s.english) report << s.name + QStringLiteral(": ") + text;
  EXPECT_TRUE(report.isEmpty()) << report.size() << " texts keep English:\n" << report.join(u'\n').toStdString();
}

// What the window draws now, every text as drawn.
QStringList windowTexts(DemoProgram& p) { return visibleTexts(p.frame->window()); }

// The demo's menu document with these nodes out of stock, saved.
bool markOutOfStock(StoreContext* context, const std::vector<JsonPath>& nodes) {
  SettingSession* menu = context->session("menu");
  if (!menu) return false;
  for (const JsonPath& node : nodes) {
    JsonPath flag = node;
    flag.push_back("out_of_stock");
    std::optional<SettingSaveResult> saved;
    QCoro::waitFor([&]() -> QCoro::Task<> { saved = co_await menu->set_curr_and_save(flag, Json(true)); }());
    if (!saved || !saved->ok()) return false;
  }
  return true;
}

// The order page of a dine-in order with French Fries and the burger's Bacon out of
// stock: the menu's tiles, the burger's modifier pane with a doneness chosen (its
// quantity bar shown), and the coffee's pane with its sizes.
TEST(ChineseScreensBackend, TheModifierPaneAndOutOfStockTilesShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(markOutOfStock(boundary->session()->context(),
                             {{"data", "menu", "itm-french-fries"}, {"data", "modifier", "mod-bacon"}}));
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  const QStringList names = seedNames();
  std::vector<Screen> screens;

  ASSERT_TRUE(p.tapTile("dinein"));
  TableSelectPage* tables = p.find<TableSelectPage>();
  ASSERT_NE(tables, nullptr);
  if (!tables->nodeButton("table-1")) tap(tables->nodeButton("room-main"));
  ASSERT_TRUE(waitUntil([&] { return tables->nodeButton("table-1") != nullptr; }));
  tap(tables->nodeButton("table-1"));
  ASSERT_TRUE(p.enterPin("3333"));
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  OrderMenuPanel* panel = menu->pane()->panel();
  QCoro::waitFor(panel->tapCategory("cat-starters"));
  QTest::qWait(600);
  screens.push_back(readScreen(p, QStringLiteral("menu tiles"), names));
  keepShot(p, "order_menu_out_of_stock_zh");
  EXPECT_TRUE(windowTexts(p).contains(zh.text(QStringLiteral("menu_tile_out")))) << "no out-of-stock tag drawn";

  QCoro::waitFor(panel->tapCategory("cat-mains"));
  QCoro::waitFor(panel->tapItem("itm-build-your-burger"));
  ASSERT_TRUE(waitUntil([&] { return menu->pane()->editPane() != nullptr; }));
  OrderItemEditPane* edit = menu->pane()->editPane();
  QWidget* medium = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* w : edit->findChildren<QWidget*>(QStringLiteral("mod-tile-mod-medium")))
      if (w->isVisible() && w->isEnabled()) medium = w;
    return medium != nullptr;
  }));
  tap(medium);
  // Extra opens the toppings, Bacon out of stock among them.
  QWidget* extra = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* w : edit->findChildren<QWidget*>(QStringLiteral("action-act-extra")))
      if (w->isVisible() && w->isEnabled()) extra = w;
    return extra != nullptr;
  }));
  tap(extra);
  ASSERT_TRUE(
      waitUntil([&] { return edit->chosenAction("mgrp-toppings") == std::optional<std::string>("act-extra"); }));
  ASSERT_TRUE(waitUntil([&] {
    QWidget* bar = edit->findChild<QWidget*>(QStringLiteral("qty-bar"));
    return bar && bar->isVisible() && settled(p.frame.get());
  })) << "no quantity bar";
  QTest::qWait(600);
  screens.push_back(readScreen(p, QStringLiteral("modifier pane"), names));
  keepShot(p, "order_modifier_pane_zh");
  const QStringList paneTexts = windowTexts(p);
  for (const char* key : {"mod_pane_cancel", "mod_pane_ok", "mod_pane_qty", "mod_pane_out"})
    EXPECT_TRUE(paneTexts.contains(zh.text(QString::fromLatin1(key)))) << key << " not drawn";
  tap(edit->okButton());
  ASSERT_TRUE(waitUntil([&] { return menu->pane()->editPane() == nullptr; }));

  // The coffee's sizes; its pane opens from the column's modifier button where the item
  // alone does not open it.
  panel->tapGroup("grp-drinks");
  QCoro::waitFor(panel->tapCategory("cat-coffee"));
  QCoro::waitFor(panel->tapItem("itm-coffee"));
  if (!waitUntil([&] { return menu->pane()->editPane() != nullptr; }, 2000)) {
    auto* column = p.find<VerticalTicketControls>({}, 5000);
    ASSERT_TRUE(column && column->control("mod"));
    tap(column->control("mod"));
  }
  ASSERT_TRUE(waitUntil([&] { return menu->pane()->editPane() != nullptr && settled(p.frame.get()); }));
  QTest::qWait(600);
  screens.push_back(readScreen(p, QStringLiteral("modifier pane/sizes"), names));
  keepShot(p, "order_modifier_pane_sizes_zh");
  EXPECT_TRUE(windowTexts(p).contains(zh.text(QStringLiteral("mod_pane_choose_option")))) << "no sizes drawn";

  expectNoEnglish(screens);
}

// Admin > Hardware with a kitchen printer left without its printer and a packing-slip
// printer for two kinds: their cards.
TEST(ChineseScreensBackend, ThePrinterCardsShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  SettingSession* printers = boundary->session()->context()->session("printers");
  ASSERT_NE(printers, nullptr);
  Json kitchens = printers->curr({"data", "kitchen", "printers"});
  ASSERT_TRUE(kitchens.is_array());
  kitchens.push_back(Json{{"name", "Bar"}, {"enable", true}});
  const Json packs = Json::array({Json{{"name", "Pack"},
                                       {"enable", true},
                                       {"printer", {{"name", "Kitchen"}, {"station", "Counter 1"}}},
                                       {"pack_kinds", {"togo", "delivery"}}}});
  for (const auto& [path, value] : {std::pair{JsonPath{"data", "kitchen", "printers"}, kitchens},
                                    {JsonPath{"data", "package", "printers"}, packs}}) {
    std::optional<SettingSaveResult> saved;
    QCoro::waitFor([&]() -> QCoro::Task<> { saved = co_await printers->set_curr_and_save(path, value); }());
    ASSERT_TRUE(saved && saved->ok()) << (saved ? saved->message() : std::string("no answer"));
  }
  const QStringList names = QStringList{QStringLiteral("Bar"), QStringLiteral("Pack")} + seedNames();
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/hardware")));
  auto* shell = p.find<MasterDetailShell>({}, 1000);
  ASSERT_NE(shell, nullptr);
  std::vector<Screen> screens;
  struct Panel {
    int index;
    const char* name;
    QString shown;  // a text the panel's new card draws
  } panels[] = {
      {2, "kitchen printers", zh.text(QStringLiteral("hw_printer_card_no_printer"))},
      {3, "package printers", zh.text(QStringLiteral("hw_printer_dialog_kind_togo")).toUpper()},
  };
  for (const Panel& panel : panels) {
    shell->select(panel.index);
    ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
    QTest::qWait(600);
    screens.push_back(readScreen(p, QString::fromLatin1(panel.name), names));
    keepShot(p, (std::string("admin_hardware_cards_") + std::to_string(panel.index) + "_zh").c_str());
    const QStringList texts = windowTexts(p);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(panel.shown); }))
        << panel.name << ": " << panel.shown.toStdString() << " not drawn";
  }
  expectNoEnglish(screens);
}

// Customization's Share tab through a publish (the code check included) and its
// withdraw question, its Fetch tab through the preview of that share and its import
// question, and the new-ID dialog of Users.
TEST(ChineseScreensBackend, ShareFetchTheirDialogsAndTheNewIdDialogShowNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  // The chips and rows are the documents' keys, as the system names them; the store's
  // id shows on its share and the fetch form's hint gives an example id.
  QStringList names = seedNames();
  names << store_share::shareableKeys() << p.storeId << QStringLiteral("pizza-main");
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  std::vector<Screen> screens;

  const QString root = QStringLiteral("/s/") + p.storeId;
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("/admin/customization"))) << p.router->location().toStdString();
  auto* shell = p.find<MasterDetailShell>({}, 1000);
  ASSERT_NE(shell, nullptr);
  auto showTab = [&](int tab) {
    shell->select(tab);
    waitUntil([&] { return settled(p.frame.get()); });
    QTest::qWait(600);
  };
  showTab(4);
  auto* share = p.find<SharePanel>();
  ASSERT_NE(share, nullptr);
  screens.push_back(readScreen(p, QStringLiteral("share"), names));
  keepShot(p, "admin_customization_share_zh");
  // Publish with nothing typed: the panel says what it needs.
  tap(share->findChild<QPushButton*>(QStringLiteral("sharePublish")));
  QTest::qWait(300);
  screens.push_back(readScreen(p, QStringLiteral("share/required"), names));

  share->findChild<QLineEdit*>(QStringLiteral("shareName"))->setText(QStringLiteral("午市菜单"));
  share->findChild<QLineEdit*>(QStringLiteral("sharePasscode"))->setText(QStringLiteral("2468"));
  tap(share->findChild<QPushButton*>(QStringLiteral("sharePublish")));
  auto* otp = openDialog<_OtpVerifyDialog>();
  ASSERT_NE(otp, nullptr) << "no code check before publishing";
  screens.push_back(readWindow(otp, QStringLiteral("share/code check"), names));
  keepWindowShot(otp, "otp_verify_zh");
  // The sign-in code was just sent; the service holds a new one back for a while.
  backend::BackendHarness& h = backend::BackendHarness::shared();
  h.query(
      "UPDATE auth.one_time_codes SET sent_at = sent_at - interval '10 minutes' "
      "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
      {p.email});
  tap(otp->findChild<QPushButton*>(QStringLiteral("otpSend")));
  ASSERT_TRUE(waitUntil([&] { return otp->flow()->sent() && !otp->flow()->busy(); }))
      << otp->flow()->error().toStdString();
  // Verify with no code typed: the code line says so under the field.
  tap(otp->findChild<QPushButton*>(QStringLiteral("otpVerify")));
  QTest::qWait(300);
  screens.push_back(readWindow(otp, QStringLiteral("share/code sent"), names));
  keepWindowShot(otp, "otp_verify_sent_zh");
  // A wrong code: the service refuses it.
  const QString code = h.latestCode(p.email);
  otp->flow()->widgets().code->setText(code == QLatin1String("000000") ? QStringLiteral("111111")
                                                                       : QStringLiteral("000000"));
  tap(otp->findChild<QPushButton*>(QStringLiteral("otpVerify")));
  ASSERT_TRUE(waitUntil([&] { return !otp->flow()->busy() && !otp->flow()->error().isEmpty(); }, 20000));
  QTest::qWait(300);
  screens.push_back(readWindow(otp, QStringLiteral("share/wrong code"), names));
  keepWindowShot(otp, "otp_verify_wrong_zh");
  otp->flow()->widgets().code->setText(code);
  tap(otp->findChild<QPushButton*>(QStringLiteral("otpVerify")));
  auto* withdraw = share->findChild<QPushButton*>(QStringLiteral("shareWithdraw"));
  ASSERT_TRUE(waitUntil([&] { return withdraw->isVisible() && withdraw->isEnabled(); }, 20000)) << "not published";
  QTest::qWait(300);
  screens.push_back(readScreen(p, QStringLiteral("share/published"), names));
  keepShot(p, "admin_customization_share_published_zh");
  tap(withdraw);
  auto* question = openDialog<QDialog>();
  ASSERT_NE(question, nullptr) << "no withdraw question";
  screens.push_back(readWindow(question, QStringLiteral("share/withdraw question"), names));
  keepWindowShot(question, "share_withdraw_question_zh");
  question->reject();
  waitUntil([&] { return !question->isVisible(); });

  showTab(5);
  auto* fetch = p.find<FetchPanel>();
  ASSERT_NE(fetch, nullptr);
  screens.push_back(readScreen(p, QStringLiteral("fetch"), names));
  keepShot(p, "admin_customization_fetch_zh");
  tap(fetch->findChild<QPushButton*>(QStringLiteral("fetchButton")));
  QTest::qWait(300);
  screens.push_back(readScreen(p, QStringLiteral("fetch/required"), names));
  fetch->findChild<QLineEdit*>(QStringLiteral("fetchStoreId"))->setText(p.storeId);
  fetch->findChild<QLineEdit*>(QStringLiteral("fetchPasscode"))->setText(QStringLiteral("1357"));
  tap(fetch->findChild<QPushButton*>(QStringLiteral("fetchButton")));
  auto* error = fetch->findChild<QLabel*>(QStringLiteral("fetchError"));
  ASSERT_TRUE(waitUntil(
      [&] { return error->isVisible() && fetch->findChild<QPushButton*>(QStringLiteral("fetchButton"))->isEnabled(); },
      20000));
  screens.push_back(readScreen(p, QStringLiteral("fetch/not found"), names));
  fetch->findChild<QLineEdit*>(QStringLiteral("fetchPasscode"))->setText(QStringLiteral("2468"));
  tap(fetch->findChild<QPushButton*>(QStringLiteral("fetchButton")));
  auto* import = fetch->findChild<QPushButton*>(QStringLiteral("importButton"));
  ASSERT_TRUE(waitUntil([&] { return import->isVisible(); }, 20000)) << error->text().toStdString();
  QTest::qWait(300);
  screens.push_back(readWindow(p.frame->window(), QStringLiteral("fetch/preview"), names, {p.storeId}));
  keepShot(p, "admin_customization_fetch_preview_zh");
  tap(import);
  question = openDialog<QDialog>();
  ASSERT_NE(question, nullptr) << "no import question";
  screens.push_back(readWindow(question, QStringLiteral("fetch/import question"), names));
  keepWindowShot(question, "fetch_import_question_zh");
  question->reject();
  waitUntil([&] { return !question->isVisible(); });

  // The new-ID dialog of Users' first tab.
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("/admin/user"))) << p.router->location().toStdString();
  auto* add = p.find<QToolButton>([](QToolButton* b) { return b->objectName() == QLatin1String("recordAdd"); });
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(answerNextDialog(
      add, QStringLiteral("newRecordIdDialog"), false,
      [&](QDialog* dialog) {
        // Its hint is an example id, not a word.
        const QString hint = static_cast<user_edit::NewRecordIdDialog*>(dialog)->field()->placeholderText();
        screens.push_back(readWindow(dialog, QStringLiteral("user/new id"), names, {hint}));
        keepWindowShot(dialog, "user_new_id_dialog_zh");
      },
      [&] { tap(add); }))
      << "no new-ID dialog";

  expectNoEnglish(screens);
}

// A closed order of the demo's day with a starter, paid in cash by a seed employee at
// Counter 1; with `conflict` it carries the station's kept copy too, which holds the
// same payment and one more line.
std::string putPaidOrder(OrderSession& orders, const QString& storeId, bool conflict) {
  const Json users = seedData("users");
  std::string cashier;
  for (const auto& [id, user] : users.items())
    if (cashier.empty() && user.is_object() && user.contains("first_name")) cashier = user["first_name"];
  testing::OrderFixture fixture;
  fixture.line(8.5, "0.00", 1, Json{{"name", "Spring Rolls"}})
      .payment("CASH", 8.5,
               Json{{"id", "pay-cash"},
                    {"cashier", cashier},
                    {"station", "Counter 1"},
                    {"created_at", "2026-12-29T12:30:00Z"},
                    {"tip", "1.50"}});
  Json order = fixture.priced();
  const std::string id = conflict ? "5d1c0e6a-2b7f-4c3e-9a1d-0000000c0f11" : "5d1c0e6a-2b7f-4c3e-9a1d-0000000c1a5e";
  order["uuid"] = order["id"] = id;
  order["facts"]["order_id"] = id;
  order["store_id"] = storeId.toStdString();
  order["y_m_d"] = orders.currentBizDate();
  order["version"] = 1;
  order["open"] = false;
  order["status"] = "closed";
  if (conflict) {
    order["open"] = true;
    order["status"] = "OPEN";
    order["is_conflict"] = true;
    testing::OrderFixture local = fixture;
    local.line(4.0, "0.00", 1, Json{{"name", "Iced Tea"}});
    order["conflict"] = local.priced();
  }
  QCoro::waitFor(orders.addToSynced(id, order));
  return id;
}

// A dialog of the order screens: its frame over the window, read beyond its scrolled view.
Screen readOverlay(QWidget* overlay, QWidget* scrolled, const QString& name, const QStringList& names) {
  Screen screen = readWindow(overlay, name, names);
  if (scrolled)
    for (const QString& text : drawnTexts(scrolled))
      if (!englishIn(text, names).isEmpty() && !screen.english.contains(text)) screen.english << text;
  return screen;
}

// Recall's Today list, an order picked there and its View: the details dialog with a
// payment picked (its buttons shown).
TEST(ChineseScreensBackend, RecallsOrderDetailsShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  const std::string id = putPaidOrder(*orders, p.storeId, false);
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall")))
      << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  recall->selectTab(RecallPage::Today);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  RecallLivePane* live = recall->livePane();
  ASSERT_TRUE(waitUntil([&] {
    return std::any_of(live->tiles().begin(), live->tiles().end(),
                       [&](RecallOrderTile* tile) { return tile->data().order_id == id; });
  })) << "the order is not listed";
  live->tap(id);
  ASSERT_TRUE(waitUntil([&] { return live->actions() && live->actions()->mainButton(); }));
  tap(live->actions()->mainButton());
  OrderDetailsDialog* details = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (details = openOrderDetailsDialog(p.frame->window())) != nullptr; }));
  details->selectPayment("pay-cash");
  QTest::qWait(300);
  QWidget* overlay = details;  // the frame the dialog sits in
  for (QWidget* w = details; w; w = w->parentWidget())
    if (qobject_cast<OrderDialogFrame*>(w)) overlay = w;
  std::vector<Screen> screens{readOverlay(overlay, details->information(), QStringLiteral("recall/details"), names)};
  for (QToolButton* button : details->findChildren<QToolButton*>())
    if (!button->toolTip().isEmpty() && !englishIn(button->toolTip(), names).isEmpty())
      screens.push_back({QStringLiteral("recall/details/tooltip"), {button->toolTip()}});
  keepShot(p, "recall_details_zh");
  EXPECT_TRUE(details->infoText().contains(QStringLiteral("现金"))) << details->infoText().toStdString();
  details->close();
  expectNoEnglish(screens);
}

// The conflict review of an order whose station copy kept a line and the payment the
// backend's copy has too, and the Payment Conflict question that carrying it asks.
TEST(ChineseScreensBackend, RecallsConflictReviewAndItsQuestionShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  const std::string id = putPaidOrder(*orders, p.storeId, true);
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall")))
      << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  recall->openConflictReview(id);
  auto* review = qobject_cast<OrderConflictReviewPage*>(recall->reviewPage());
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(review->local().has_value()) << "no kept copy to review";
  // The station copy's payment, picked: it offers to go to the server.
  auto* localPanel = review->findChild<QFrame*>(QStringLiteral("localPanel"));
  ASSERT_NE(localPanel, nullptr);
  auto* card = localPanel->findChild<QFrame*>(QStringLiteral("paymentCard"));
  ASSERT_NE(card, nullptr) << "the kept copy shows no payment";
  QTest::mouseClick(card, Qt::LeftButton);
  QPushButton* add = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (add = review->findChild<QPushButton*>(QStringLiteral("addToServer"))); }));
  QTest::qWait(600);
  std::vector<Screen> screens{readScreen(p, QStringLiteral("recall/conflict"), names)};
  keepShot(p, "recall_conflict_zh");
  for (QWidget* toggle : review->findChildren<QWidget*>())
    if ((qobject_cast<LangToggleBtn*>(toggle) || qobject_cast<ThemeToggleBtn*>(toggle)) &&
        !englishIn(toggle->toolTip(), names).isEmpty())
      screens.push_back({QStringLiteral("recall/conflict/tooltip"), {toggle->toolTip()}});

  // The server's copy has that payment already: carrying it asks what to do.
  tap(add);
  auto* question = p.find<OrderDialogFrame>(
      [](OrderDialogFrame* f) { return f->objectName() == QLatin1String("paymentConflictDialog"); }, 5000);
  ASSERT_NE(question, nullptr) << "no Payment Conflict question";
  QTest::qWait(300);
  screens.push_back(readWindow(question, QStringLiteral("recall/conflict/question"), names));
  keepShot(p, "recall_conflict_question_zh");
  question->finish(std::string("cancel"));
  ASSERT_TRUE(waitUntil([&] { return !question->isVisible() || review->findChildren<OrderDialogFrame*>().isEmpty(); }));
  review->back();
  expectNoEnglish(screens);
}

// Recall's language and theme buttons name themselves in the store's language, and its
// Search date is written as the language writes dates, English keeping its own pattern.
TEST(ChineseScreensBackend, RecallsToggleTooltipsAndSearchDateAreInTheStoresLanguage) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall")))
      << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  std::vector<Screen> screens;
  int toggles = 0;
  for (QWidget* toggle : recall->findChildren<QWidget*>()) {
    if (!qobject_cast<LangToggleBtn*>(toggle) && !qobject_cast<ThemeToggleBtn*>(toggle)) continue;
    ++toggles;
    EXPECT_FALSE(toggle->toolTip().isEmpty());
    if (!englishIn(toggle->toolTip(), names).isEmpty())
      screens.push_back({QStringLiteral("recall/toggle"), {toggle->toolTip()}});
  }
  EXPECT_EQ(toggles, 2);
  expectNoEnglish(screens);

  // The day the Search tab shows, in each language.
  recall->selectTab(RecallPage::Search);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  struct Case {
    const char* language;
    QString pattern;  // what the date text matches
  } cases[] = {
      {"zh", QStringLiteral("^\\d{4}年\\d{1,2}月\\d{1,2}日")},
      {"ja", QStringLiteral("^\\d{4}年\\d{1,2}月\\d{1,2}日")},
      {"ko", QStringLiteral("^\\d{4}년 \\d{1,2}월 \\d{1,2}일")},
      {"vi", QStringLiteral("\\d{1,2} tháng \\d{1,2}")},
      {"en", QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{1,2}, \\d{4}$")},
  };
  QString before;  // the language before wrote it otherwise
  for (const Case& c : cases) {
    ASSERT_TRUE(awaitTask(context->setLocale(QString::fromLatin1(c.language))).ok()) << c.language;
    ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId)) << c.language;
    ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall"))) << c.language;
    recall = p.find<RecallPage>();
    ASSERT_NE(recall, nullptr);
    recall->selectTab(RecallPage::Search);
    ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
    auto* date = p.find<QPushButton>([](QPushButton* b) { return b->objectName() == QLatin1String("dateText"); });
    ASSERT_NE(date, nullptr) << c.language;
    EXPECT_TRUE(QRegularExpression(c.pattern).match(date->text()).hasMatch())
        << c.language << ": " << date->text().toStdString();
    EXPECT_NE(date->text(), before) << c.language;
    before = date->text();
    QTest::qWait(600);  // the filter panel slides in
    keepShot(p, (std::string("recall_search_date_") + c.language).c_str());
  }
}

// An order of the demo's day for Recall: a starter in `lineStatus` from `source`, in
// `status`, paid in cash with `paid`; with `marks` seen at the kitchen, receipted and
// asking for attention.
struct RecallOrder {
  const char* id;
  const char* source;
  const char* lineStatus;
  const char* status;
  bool paid;
  bool marks;
};

void putRecallOrder(OrderSession& orders, const QString& storeId, const RecallOrder& o) {
  testing::OrderFixture fixture;
  fixture.line(8.5, "0.00", 1, Json{{"name", "Spring Rolls"}, {"status", o.lineStatus}});
  if (o.paid)
    fixture.payment(
        "CASH", 8.5,
        Json{{"id", std::string("pay-") + o.id}, {"station", "Counter 1"}, {"created_at", "2026-12-29T12:30:00Z"}});
  Json order = fixture.priced();
  order["uuid"] = order["id"] = o.id;
  order["facts"]["order_id"] = o.id;
  order["store_id"] = storeId.toStdString();
  order["y_m_d"] = orders.currentBizDate();
  order["version"] = 1;
  order["source"] = order["facts"]["source"] = o.source;
  order["status"] = o.status;
  const std::string status = o.status;
  order["open"] = status != "closed" && status != "voided";
  if (status == "voided") order["voided"] = true;
  if (std::string(o.lineStatus) == "HOLD") order["facts"]["is_hold"] = true;
  if (o.marks) {
    order["facts"]["receipted_at"] = "2026-12-29T12:31:00Z";
    order["attention"] = true;
  }
  QCoro::waitFor(orders.addToSynced(o.id, order));
}

// Recall with orders in each state its side panel knows: each tab's tiles and quick
// filters, and each order picked there with its actions; then a web order's Send, the
// PIN it asks and the order after it.
TEST(ChineseScreensBackend, RecallsOrdersTheirActionsAndQuickFiltersShowNoEnglishOutsideNames) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  struct Case {
    RecallOrder order;
    bool live;                        // listed on Live as well as Today
    recall::TicketActionState state;  // closed, web, kitchen, hold, voided, paid
  } cases[] = {
      {{"5d1c0e6a-2b7f-4c3e-9a1d-00000000a001", "pos", "PLACED", "OPEN", false, true}, true, {}},
      {{"5d1c0e6a-2b7f-4c3e-9a1d-00000000a002", "pos", "HOLD", "OPEN", false, false}, true, {.hold = true}},
      {{"5d1c0e6a-2b7f-4c3e-9a1d-00000000a003", "zelmora", "HOLD", "OPEN", false, false},
       true,
       {.web = true, .kitchen = true, .hold = true}},
      {{"5d1c0e6a-2b7f-4c3e-9a1d-00000000a004", "onlineorder", "PLACED", "OPEN", false, false}, true, {.web = true}},
      {{"5d1c0e6a-2b7f-4c3e-9a1d-00000000a005", "tableside", "PLACED", "OPEN", true, false}, true, {.paid = true}},
      {{"5d1c0e6a-2b7f-4c3e-9a1d-00000000a006", "scanorder", "PLACED", "closed", true, true},
       false,
       {.closed = true, .paid = true}},
      {{"5d1c0e6a-2b7f-4c3e-9a1d-00000000a007", "kiosk", "PLACED", "voided", false, false}, false, {.voided = true}},
  };
  for (const Case& c : cases) putRecallOrder(*orders, p.storeId, c.order);
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall")))
      << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  std::vector<Screen> screens;
  for (auto [tab, name] : {std::pair{RecallPage::Live, "recall/live"}, std::pair{RecallPage::Today, "recall/today"}}) {
    recall->selectTab(tab);
    ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
    RecallLivePane* live = recall->livePane();
    for (const Case& c : cases) {
      if (tab == RecallPage::Live && !c.live) continue;
      const std::string id = c.order.id;
      ASSERT_TRUE(waitUntil([&] {
        return std::any_of(live->tiles().begin(), live->tiles().end(),
                           [&](RecallOrderTile* tile) { return tile->data().order_id == id; });
      })) << name
          << ": " << id << " is not listed";
      live->tap(id);
      ASSERT_TRUE(waitUntil([&] { return live->actions() && live->actions()->state().closed == c.state.closed; }));
      QTest::qWait(200);
      const recall::TicketActionState& state = live->actions()->state();
      EXPECT_EQ(std::tuple(state.closed, state.web, state.kitchen, state.hold, state.voided, state.paid),
                std::tuple(c.state.closed, c.state.web, c.state.kitchen, c.state.hold, c.state.voided, c.state.paid))
          << name << ": " << id;
      screens.push_back(readScreen(p, QString::fromLatin1(name) + u'/' + QString::fromStdString(id).right(4), names));
    }
    keepShot(p, tab == RecallPage::Live ? "recall_live_orders_zh" : "recall_today_orders_zh");
  }

  // A web order's Send asks for the right, then says how the send went.
  recall->selectTab(RecallPage::Live);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  RecallLivePane* live = recall->livePane();
  live->tap(cases[2].order.id);
  ASSERT_TRUE(waitUntil([&] { return live->actions() && live->actions()->state().kitchen; }));
  tap(live->actions()->secondButton());
  auto* pad = p.find<PinPadSheet>({}, 5000);
  ASSERT_NE(pad, nullptr) << "Send asks no PIN";
  QTest::qWait(300);
  screens.push_back(readScreen(p, QStringLiteral("recall/live/send pin"), names));
  ASSERT_TRUE(p.enterPin(QStringLiteral("1111")));
  // Sent, the order offers Ready.
  EXPECT_TRUE(waitUntil([&] {
    return live->actions() && live->actions()->state().web && !live->actions()->state().kitchen;
  })) << "the order was not sent";
  // The pane, not the window: the kitchen's own message about the demo's unrouted line
  // is the store's, not Recall's.
  QTest::qWait(300);
  screens.push_back(readWidget(live, QStringLiteral("recall/live/sent"), names));
  keepShot(p, "recall_sent_zh");
  expectNoEnglish(screens);
}

// A closed order's cash payment voided from Recall's details: the question it asks and
// the message after it.
TEST(ChineseScreensBackend, RecallsCashVoidAsksAndSaysItInTheStoresLanguage) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  const RecallOrder closed{"5d1c0e6a-2b7f-4c3e-9a1d-00000000b001", "pos", "PLACED", "closed", true, false};
  putRecallOrder(*orders, p.storeId, closed);
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall")))
      << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  recall->selectTab(RecallPage::Today);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  RecallLivePane* live = recall->livePane();
  ASSERT_TRUE(waitUntil([&] {
    return std::any_of(live->tiles().begin(), live->tiles().end(),
                       [&](RecallOrderTile* tile) { return tile->data().order_id == closed.id; });
  })) << "the order is not listed";
  live->tap(closed.id);
  ASSERT_TRUE(waitUntil([&] { return live->actions() && live->actions()->mainButton(); }));
  tap(live->actions()->mainButton());
  OrderDetailsDialog* details = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (details = openOrderDetailsDialog(p.frame->window())) != nullptr; }));
  details->selectPayment(std::string("pay-") + closed.id);
  QPushButton* voidButton = nullptr;
  const QString voidWord = l10n::localizationsForCode(QStringLiteral("zh")).text(QStringLiteral("recall_details_void"));
  ASSERT_TRUE(waitUntil([&] {
    for (QPushButton* b : details->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == voidWord) voidButton = b;
    return voidButton != nullptr;
  })) << "the payment offers no Void";

  // The right first (a PIN where the station asks one), then the question, answered yes.
  std::vector<Screen> screens;
  bool asked = false;
  QTimer::singleShot(0, [&] {
    QDialog* question = nullptr;
    waitUntil([&] {
      if (auto* pad = p.frame->window()->findChild<PinPadSheet*>(); pad && pad->isVisible())
        p.enterPin(QStringLiteral("1111"));
      question = openDialog<QDialog>(100);
      return question != nullptr;
    });
    if (!question) return;
    asked = true;
    QTest::qWait(300);
    screens.push_back(readWindow(question, QStringLiteral("recall/void/question"), names));
    keepWindowShot(question, "recall_void_question_zh");
    question->accept();
  });
  tap(voidButton);
  ASSERT_TRUE(waitUntil([&] { return asked; })) << "the void asked nothing";
  const QString said = p.snackStartingWith(QString());
  EXPECT_EQ(said, l10n::localizationsForCode(QStringLiteral("zh")).text(QStringLiteral("payment_void_voided")));
  if (!englishIn(said, names).isEmpty()) screens.push_back({QStringLiteral("recall/void/message"), {said}});
  keepShot(p, "recall_void_message_zh");
  details->close();
  expectNoEnglish(screens);
}

// The dialogs Recall's search fields and date line open: the keypad of a number field,
// the choice list of a server, that list with nothing to offer, and the calendar.
TEST(ChineseScreensBackend, RecallsKeypadChoiceAndDateDialogsShowNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  std::vector<Screen> screens;

  const QString root = QStringLiteral("/s/") + p.storeId;
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("/app/recall"))) << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  recall->selectTab(RecallPage::Search);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  QWidget* window = p.frame->window();
  auto* number = p.find<_NumericSearchField>();
  ASSERT_NE(number, nullptr);
  QTest::mouseClick(number, Qt::LeftButton);
  auto* keypad = p.find<_NumericInputDialog>({}, 5000);
  ASSERT_NE(keypad, nullptr) << "no keypad";
  QTest::qWait(300);
  screens.push_back(readWindow(keypad, QStringLiteral("recall/keypad"), names));
  keepShot(p, "recall_keypad_zh");
  keypad->cancel();
  ASSERT_TRUE(waitUntil([&] { return window->findChildren<_NumericInputDialog*>().isEmpty(); }));

  auto* server = p.find<_PickerSearchField>();
  ASSERT_NE(server, nullptr);
  QTest::mouseClick(server, Qt::LeftButton);
  auto* picker = p.find<_PickerDialog>({}, 5000);
  ASSERT_NE(picker, nullptr) << "no choice list";
  QTest::qWait(300);
  screens.push_back(readWindow(picker, QStringLiteral("recall/choices"), names));
  keepShot(p, "recall_choices_zh");
  picker->cancel();
  ASSERT_TRUE(waitUntil([&] { return window->findChildren<_PickerDialog*>().isEmpty(); }));
  // A list with no choices says so.
  QCoro::Task<std::optional<QString>> none =
      _PickerDialog::show(recall, QStringLiteral("桌号"), {}, {}, l10n::localizationsForCode(QStringLiteral("zh")));
  auto* empty = p.find<_PickerDialog>({}, 5000);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(empty->emptyLabel(), nullptr);
  QTest::qWait(300);
  screens.push_back(readWindow(empty, QStringLiteral("recall/no choices"), names));
  keepShot(p, "recall_no_choices_zh");
  empty->cancel();
  EXPECT_EQ(QCoro::waitFor(std::move(none)), std::nullopt);

  auto* date = p.find<QPushButton>([](QPushButton* b) { return b->objectName() == QLatin1String("dateText"); });
  ASSERT_NE(date, nullptr);
  date->click();
  auto* calendar = p.find<QCalendarWidget>({}, 5000);
  ASSERT_NE(calendar, nullptr) << "no calendar";
  QTest::qWait(300);
  OrderDialogFrame* dateDialog = nullptr;
  for (QWidget* w = calendar; w && !dateDialog; w = w->parentWidget()) dateDialog = qobject_cast<OrderDialogFrame*>(w);
  ASSERT_NE(dateDialog, nullptr);
  screens.push_back(readWindow(dateDialog, QStringLiteral("recall/date"), names));
  keepShot(p, "recall_date_zh");
  dateDialog->finish();

  expectNoEnglish(screens);
}

// A paid order of one payment, for its void from Recall's details; `soldCard`: the order
// also sold and loaded that gift card, so the void is refused.
void putVoidOrder(OrderSession& orders, const QString& storeId, const std::string& id, const std::string& method,
                  const Json& payment, const char* soldCard = nullptr) {
  testing::OrderFixture fixture;
  fixture.line(25.7, "0.00", 1, Json{{"name", "Spring Rolls"}, {"status", "PLACED"}});
  if (soldCard)
    fixture.line(25.0, "0.00", 1,
                 Json{{"name", "Gift Card"},
                      {"kind", "GIFTCARD"},
                      {"status", "PLACED"},
                      {"gc_fulfilled", true},
                      {"gc_card_number", soldCard},
                      {"gc_amount", 25.0}});
  Json extra = payment;
  extra["id"] = "pay-" + id;
  extra["station"] = "Counter 1";
  extra["created_at"] = "2026-12-29T12:30:00Z";
  fixture.payment(method, soldCard ? 50.7 : 25.7, extra);
  Json order = fixture.priced();
  order["uuid"] = order["id"] = id;
  order["facts"]["order_id"] = id;
  order["store_id"] = storeId.toStdString();
  order["y_m_d"] = orders.currentBizDate();
  order["version"] = 1;
  order["source"] = order["facts"]["source"] = "pos";
  order["status"] = "closed";
  order["open"] = false;
  QCoro::waitFor(orders.addToSynced(id, order));
}

// Card, guest card, hosted checkout and gift-card payments voided from Recall's details in
// Chinese: each question as its own window, and what the void says after it.
TEST(ChineseScreensBackend, RecallsCardOnlineAndGiftCardVoidsAskAndSayItInTheStoresLanguage) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  const Json card{{"action", "SALE"}, {"trans_id", "TX4821"}, {"last4", "4242"}, {"gateway", "PAX"}};
  const Json guestCard{{"action", "SALE"},     {"kind", "magensa_manual"}, {"gateway", "magensa"},
                       {"gw_kind", "MAGENSA"}, {"trans_id", "MG7731"},     {"last4", "1111"}};
  const Json hosted{{"action", "SALE"}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"trans_id", "CP5510"}};
  const Json giftCard{{"action", "SALE"}, {"last4", "9876"}, {"ext_info", {{"card_number", "6000000000009876"}}}};
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  struct Case {
    const char* id;
    const char* method;
    Json payment;
    const char* soldCard;
    bool asks;  // a question comes before any message
    bool yes;   // the question is answered yes, so the void says how it went
    const char* shot;
  } cases[] = {
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000c001", "CREDIT", card, nullptr, true, false, "recall_void_card_zh"},
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000c002", "CREDIT", guestCard, nullptr, true, false, "recall_void_guest_card_zh"},
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000c003", "CREDIT", hosted, nullptr, true, true, "recall_void_hosted_zh"},
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000c004", "GIFTCARD", giftCard, nullptr, true, false, "recall_void_gift_card_zh"},
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000c005", "CREDIT", card, "6000000000001234", false, false,
       "recall_void_sold_gift_card_zh"},
  };
  for (const Case& c : cases) putVoidOrder(*orders, p.storeId, c.id, c.method, c.payment, c.soldCard);
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall")))
      << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  recall->selectTab(RecallPage::Today);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  RecallLivePane* live = recall->livePane();
  std::vector<Screen> screens;
  for (const Case& c : cases) {
    const std::string id = c.id;
    const QString name = QStringLiteral("recall/void/") + QString::fromLatin1(c.shot);
    ASSERT_TRUE(waitUntil([&] {
      return std::any_of(live->tiles().begin(), live->tiles().end(),
                         [&](RecallOrderTile* tile) { return tile->data().order_id == id; });
    })) << id
        << " is not listed";
    live->tap(id);
    ASSERT_TRUE(waitUntil([&] { return live->actions() && live->actions()->mainButton(); }));
    tap(live->actions()->mainButton());
    OrderDetailsDialog* details = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (details = openOrderDetailsDialog(p.frame->window())) != nullptr; }));
    details->selectPayment("pay-" + id);
    QPushButton* voidButton = nullptr;
    const QString voidWord = zh.text(QStringLiteral("recall_details_void"));
    ASSERT_TRUE(waitUntil([&] {
      for (QPushButton* b : details->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == voidWord) voidButton = b;
      return voidButton != nullptr;
    })) << id
        << ": the payment offers no Void";

    bool asked = false;
    if (c.asks)
      QTimer::singleShot(0, [&] {
        QDialog* question = nullptr;
        waitUntil([&] {
          if (auto* pad = p.frame->window()->findChild<PinPadSheet*>(); pad && pad->isVisible())
            p.enterPin(QStringLiteral("1111"));
          // The question opens over the details; a store left by an earlier test may still
          // show its own notice, over no window.
          for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->parentWidget())
              question = dialog;
          return question != nullptr;
        });
        if (!question) return;
        asked = true;
        QTest::qWait(300);
        // The payment's own reference is data; the guest card gateway is named by its brand.
        const QStringList data{QString::fromStdString(c.payment.value("trans_id", std::string())),
                               QStringLiteral("Magensa")};
        screens.push_back(readWindow(question, name + QStringLiteral("/question"), names, data));
        keepWindowShot(question, c.shot);
        c.yes ? question->accept() : question->reject();
      });
    tap(voidButton);
    if (c.asks) ASSERT_TRUE(waitUntil([&] { return asked; })) << id << ": the void asked nothing";
    if (c.yes || !c.asks) {
      const QString said = p.snackStartingWith(QString());
      EXPECT_FALSE(said.isEmpty()) << id << ": the void said nothing";
      if (!englishIn(said, names).isEmpty()) screens.push_back({name + QStringLiteral("/message"), {said}});
      keepShot(p, (std::string(c.shot) + "_message").c_str());
    }
    details->close();
    ASSERT_TRUE(waitUntil([&] { return openOrderDetailsDialog(p.frame->window()) == nullptr; }));
  }
  expectNoEnglish(screens);
}

// The pay panel's card, guest card and gift-card voids in Chinese: each question as its
// own window, over the panel's window. A dine-in order is opened and the payments are
// put on its ticket.
TEST(ChineseScreensBackend, ThePayPanelsCardOnlineAndGiftCardVoidQuestionsAreInTheStoresLanguage) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  const QStringList names = seedNames();
  ASSERT_TRUE(p.tapTile("dinein"));
  TableSelectPage* tables = p.find<TableSelectPage>();
  ASSERT_NE(tables, nullptr);
  if (!tables->nodeButton("table-1")) tap(tables->nodeButton("room-main"));
  ASSERT_TRUE(waitUntil([&] { return tables->nodeButton("table-1") != nullptr; }));
  tap(tables->nodeButton("table-1"));
  ASSERT_TRUE(p.enterPin("3333"));
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  QCoro::waitFor(menu->pane()->panel()->tapCategory("cat-starters"));
  QCoro::waitFor(menu->pane()->panel()->tapItem("itm-spring-rolls"));
  ASSERT_TRUE(p.tapAction("pay"));
  p.enterPin(QStringLiteral("1111"));  // when the demo asks for it
  PayPanel* panel = p.find<PayPanel>();
  ASSERT_NE(panel, nullptr) << p.router->location().toStdString();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);

  const Json card{{"id", "pp-card"},      {"method", "CREDIT"}, {"action", "SALE"}, {"amount", 2.0},
                  {"trans_id", "TX4821"}, {"last4", "4242"},    {"gateway", "PAX"}};
  const Json guestCard{{"id", "pp-guest"},     {"method", "CREDIT"},       {"action", "SALE"},
                       {"amount", 2.0},        {"kind", "magensa_manual"}, {"gateway", "magensa"},
                       {"gw_kind", "MAGENSA"}, {"trans_id", "MG7731"},     {"last4", "1111"}};
  const Json giftCard{{"id", "pp-gift"},  {"method", "GIFTCARD"},
                      {"action", "SALE"}, {"amount", 2.0},
                      {"last4", "9876"},  {"ext_info", {{"card_number", "6000000000009876"}, {"new_balance", 18.0}}}};
  const std::string orderId = panel->logic().orderId();
  const int idx = panel->logic().idx();
  const BaseOrderSession::EditFn pay = [&](Json& ticket) {
    for (const Json& record : {card, guestCard, giftCard}) ticket["data"]["pay"].push_back(record);
  };
  QCoro::waitFor(orders->editOrder(orderId, pay, idx));
  ASSERT_TRUE(waitUntil([&] { return !panel->_onlineRecord("pp-guest").is_null(); }))
      << "the payments are not on the ticket";

  struct Case {
    const Json& record;
    const char* shot;
  } cases[] = {{card, "pay_void_card_zh"}, {guestCard, "pay_void_guest_card_zh"}, {giftCard, "pay_void_gift_card_zh"}};
  std::vector<Screen> screens;
  for (const Case& c : cases) {
    bool asked = false;
    QTimer::singleShot(0, [&] {
      QDialog* question = nullptr;
      waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->parentWidget())
            question = dialog;
        return question != nullptr;
      });
      if (!question) return;
      asked = true;
      QTest::qWait(300);
      const QStringList data{QString::fromStdString(c.record.value("trans_id", std::string())),
                             QStringLiteral("Magensa")};
      screens.push_back(
          readWindow(question, QStringLiteral("pay panel/void/") + QString::fromLatin1(c.shot), names, data));
      keepWindowShot(question, c.shot);
      question->reject();
    });
    const std::string id = c.record.value("id", std::string());
    if (c.record.value("method", std::string()) == "GIFTCARD")
      QCoro::waitFor(panel->logic().handleVoidPayment(id));
    else
      QCoro::waitFor(panel->_handleCreditVoid(id, c.record.value("trans_id", std::string()), Json::object(),
                                              c.record.value("gateway", std::string())));
    EXPECT_TRUE(asked) << c.shot << ": the void asked nothing";
  }
  expectNoEnglish(screens);
}

// The guest card gateway that never answers.
class UnansweredChargeVoids final : public OnlineChargeVoids {
 public:
  QCoro::Task<Answer> voidCharge(std::string, std::string) override { co_return Answer{}; }
};

// What other parts of the station hand a void to say, worded in Chinese: a card void's
// end for the loads an order void took back, a change the order did not take, and an
// online void that did not go through.
TEST(ChineseScreensBackend, TheVoidsMessagesFromOtherPartsAreInTheStoresLanguage) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreBoundary* boundary = openInChinese(p);
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  PaymentRecorder* recorder = boundary->providers()->read<PaymentRecorder>();
  ASSERT_NE(orders, nullptr);
  ASSERT_NE(recorder, nullptr);
  const payment_voids::Wording wording = payment_voids::voidWording(l10n::localizationsForCode(QStringLiteral("zh")));
  const QStringList names = seedNames();
  const std::string id = "5d1c0e6a-2b7f-4c3e-9a1d-00000000d001";
  const Json card{{"action", "SALE"}, {"trans_id", "TX4821"}, {"last4", "4242"}, {"gateway", "PAX"}};
  putVoidOrder(*orders, p.storeId, id, "CREDIT", card, "6000000000001234");
  const BaseOrderSession::EditFn takenBack = [](Json& ticket) {
    for (Json& line : ticket["data"]["details"])
      if (line.value("kind", Json("")) == Json("GIFTCARD")) {
        line["gc_taken_back"] = true;
        line["gc_void_try"] = "1";
      }
  };
  QCoro::waitFor(orders->editOrder(id, takenBack, -1));
  ASSERT_EQ(payment_voids::takenBackLoads(orders->snapshot(id, -1)).size(), 1u);

  std::vector<std::pair<QString, QString>> said;  // where, what
  const auto unknown = QCoro::waitFor(
      payment_voids::loadsAfterCardVoid(*orders, nullptr, id, -1, payment_voids::CardVoidEnd::unknown, false, wording));
  ASSERT_TRUE(unknown.has_value());
  said.emplace_back(QStringLiteral("card void unknown"), unknown->message);
  // No gift cards at this station: the load cannot go back.
  const auto refused = QCoro::waitFor(
      payment_voids::loadsAfterCardVoid(*orders, nullptr, id, -1, payment_voids::CardVoidEnd::refused, false, wording));
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->success);
  said.emplace_back(QStringLiteral("card void refused"), refused->message);
  for (const char* change : {"Void", "Voided on the terminal; the void", "Not charged"})
    for (bool kept : {true, false}) {
      RecordedPayment out;
      out.kept = kept;
      const auto text = payment_voids::unrecordedVoidText(out, QString::fromLatin1(change), wording);
      ASSERT_TRUE(text.has_value());
      said.emplace_back(QStringLiteral("unrecorded ") + QString::fromLatin1(change), *text);
    }

  Json guestCard{
      {"id", "pay-guest"}, {"method", "CREDIT"}, {"kind", "magensa_manual"}, {"gateway", "magensa"}, {"amount", 25.7}};
  OnlineChargeVoids* voids = recorder->onlineChargeVoids();
  UnansweredChargeVoids unanswered;
  for (OnlineChargeVoids* gateway :
       {static_cast<OnlineChargeVoids*>(nullptr), static_cast<OnlineChargeVoids*>(&unanswered)}) {
    recorder->setOnlineChargeVoids(gateway);
    const OnlineVoidEnd end =
        QCoro::waitFor(giveOnlinePaymentBack(*recorder, id, -1, guestCard, Json::object(), wording));
    EXPECT_FALSE(end.voided);
    said.emplace_back(gateway ? QStringLiteral("online void unanswered") : QStringLiteral("online void unreachable"),
                      end.message);
  }
  recorder->setOnlineChargeVoids(voids);
  const OnlineVoidEnd notOnline =
      QCoro::waitFor(giveOnlinePaymentBack(*recorder, id, -1, card, Json::object(), wording));
  said.emplace_back(QStringLiteral("online void of a card payment"), notOnline.message);

  std::vector<Screen> screens;
  for (const auto& [where, text] : said) {
    EXPECT_FALSE(text.isEmpty()) << where.toStdString();
    QString shown = text;
    shown.remove(QStringLiteral("Magensa"));  // the gateway's brand
    if (!englishIn(shown, names).isEmpty()) screens.push_back({QStringLiteral("void message/") + where, {text}});
  }
  expectNoEnglish(screens);
}

// Messaging's Templates tab, empty and then with the default templates, its template
// editor, and its Logs tab with a sent and a failed message.
TEST(ChineseScreensBackend, MessagingTemplatesLogsAndTheTemplateEditorShowNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  backend::BackendHarness::shared().query(
      "INSERT INTO app_public.email_log (store_id, status, email_type, recipient, points_used) VALUES "
      "($1::uuid, 'sent', 'order_state', 'guest@example.com', 2), ($1::uuid, 'failed', 'operation', "
      "'guest@example.com', 0)",
      {p.storeId});
  // The placeholders are the names the backend fills in, HTML an acronym shown as it is,
  // a message's type and status the codes the server wrote.
  QStringList names = seedNames();
  names << QStringLiteral("{{customer_name}}") << QStringLiteral("{{daily_seq}}") << QStringLiteral("{{store_name}}")
        << QStringLiteral("{{grand_total}}") << QStringLiteral("{{kind}}") << QStringLiteral("</div>")
        << QStringLiteral("<div>") << QStringLiteral("HTML") << QStringLiteral("order_state")
        << QStringLiteral("operation") << QStringLiteral("SENT") << QStringLiteral("FAILED");
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  std::vector<Screen> screens;

  const QString root = QStringLiteral("/s/") + p.storeId;
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("/admin/messaging"))) << p.router->location().toStdString();
  auto* page = p.find<MessagingAdminPage>();
  ASSERT_NE(page, nullptr);
  MessagingSettingsSession& document = context->documents().messaging();
  page->tabs()->setCurrentIndex(1);
  QTest::qWait(600);
  if (auto* load = page->findChild<QPushButton*>(QStringLiteral("loadDefaultTemplates")); load && load->isVisible()) {
    screens.push_back(readScreen(p, QStringLiteral("messaging/no templates"), names));
    keepShot(p, "admin_messaging_no_templates_zh");
    tap(load);
  }
  ASSERT_TRUE(waitUntil([&] { return page->findChild<QToolButton*>(QStringLiteral("templateEdit")) != nullptr; }))
      << "no templates";
  QTest::qWait(600);
  const QStringList data = templateTexts(document.getTemplates());
  screens.push_back(readWindow(p.frame->window(), QStringLiteral("messaging/templates"), names, data));
  keepShot(p, "admin_messaging_templates_zh");

  // The editor of an e-mail template (the first card) and of an SMS one (the last).
  const QList<QToolButton*> edits = page->findChildren<QToolButton*>(QStringLiteral("templateEdit"));
  for (const auto& shown : {std::pair{edits.first(), "email"}, {edits.last(), "sms"}}) {
    QToolButton* edit = shown.first;
    const char* name = shown.second;
    EXPECT_TRUE(answerNextDialog(
        page, QStringLiteral("templateEditor"), false,
        [&](QDialog* editor) {
          screens.push_back(readWindow(editor, QStringLiteral("messaging/template editor/") + name, names, data));
          keepWindowShot(editor, (std::string("admin_messaging_template_editor_") + name + "_zh").c_str());
        },
        [&] { edit->click(); }))
        << "no template editor for " << name;
  }

  page->tabs()->setCurrentIndex(2);
  ASSERT_TRUE(waitUntil([&] { return page->findChild<QFrame*>(QStringLiteral("logCard")) != nullptr; }, 20000))
      << "no logged message";
  QTest::qWait(600);
  screens.push_back(readScreen(p, QStringLiteral("messaging/logs"), names));
  keepShot(p, "admin_messaging_logs_zh");

  expectNoEnglish(screens);
}

// The rules' texts the publish dialog shows, in Chinese: stamps, hours, distance tiers,
// the gateways' rows in each state and the fee checks.
TEST(ChineseScreensBackend, KestrioOnlinesPublishRulesSpeakTheStoresLanguage) {
  using namespace online_admin;
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
  QStringList shown;
  for (int seconds : {30, 300, 3 * 3600, 2 * 86400}) shown << formatTimestamp(now.addSecs(-seconds), now, zh);
  const Json hours = Json::parse(R"({"monday": {"enabled": true, "slots": [{"open": "11:00", "close": "14:30"}]},
                                     "sunday": {"enabled": false, "slots": []}})");
  for (const auto& [day, time] : storeHoursRows(hours, zh)) shown << day << time;
  shown << distanceTiersText(Json::parse(R"({"delivery_fee": [3.5, 5], "by_distance": [2]})"), zh);
  GatewayValues codePay;
  codePay.appId = QStringLiteral("app-123456789");
  codePay.privateKey = QStringLiteral("secret");
  GatewayValues unset;
  unset.appId = QStringLiteral("a");
  GatewayValues magensa;
  magensa.magensaRecord = Json{{"processor_name", ""}, {"username", ""}, {"customer_code", ""}};
  std::vector<InfoRow> rows = codePayRows(codePay, Json{{"codepay_demo_mode", false}}, zh);
  for (auto more : {codePayRows(unset, Json{{"codepay_demo_mode", true}}, zh), magensaRows(magensa, zh)})
    rows.insert(rows.end(), more.begin(), more.end());
  for (const InfoRow& row : rows) shown << row.label << row.value;
  PublishValues percent;
  percent.fees = Json::array({Json{{"name", "餐具"}, {"value", "120"}, {"type", "%"}, {"active", true}}});
  PublishValues amount;
  amount.fees = Json::array({Json{{"name", "餐具"}, {"value", "-1"}, {"type", "$"}, {"active", true}}});
  PublishValues delivery;
  delivery.deliveryFee = QStringLiteral("abc");
  for (const PublishValues* values : {&percent, &amount, &delivery}) shown << feesProblem(*values, zh);

  const QStringList names = {QStringLiteral("CodePay"), QStringLiteral("Magensa")};
  QStringList english;
  for (const QString& text : shown) {
    EXPECT_FALSE(text.isEmpty());
    if (!englishIn(text, names).isEmpty()) english << text;
  }
  EXPECT_TRUE(english.isEmpty()) << english.join(u'\n').toStdString();
}

// The publish dialog as it opens, with a fee added, after its three publishes and with a
// fee it refuses; the page's "Settings saved" and its cards' tooltips.
TEST(ChineseScreensBackend, KestrioOnlinesPublishDialogShowsNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  // The cash discount's name is what guests see on their bill, published as it stands.
  const QStringList names = QStringList{QStringLiteral("Convenience Fee"), QStringLiteral("Magensa")} + seedNames();
  std::vector<Screen> screens;
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/kestrio_online_admin")))
      << p.router->location().toStdString();
  auto* page = p.find<OnlineOrderAdminPage>();
  ASSERT_NE(page, nullptr);
  const auto message = [&](const QString& name) {
    const QString shown = p.snackStartingWith(QString());
    EXPECT_FALSE(shown.isEmpty()) << "no message for " << name.toStdString();
    if (!englishIn(shown, names).isEmpty()) screens.push_back({name, {shown}});
    for (SnackBarHost* bar : p.frame->findChildren<SnackBarHost*>()) bar->dismiss();
  };
  ASSERT_TRUE(QCoro::waitFor(page->_save()));
  message(QStringLiteral("kestrio online/save"));

  tap(page->findChild<QPushButton*>(QStringLiteral("publishCard")));
  PublishDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        dialog = page->findChild<PublishDialog*>();
        return dialog && dialog->isVisible() && dialog->loaded() && dialog->gatewayDone();
      },
      20000));
  QTest::qWait(300);
  const auto read = [&](const char* name) {
    waitUntil([&] { return settled(p.frame.get()); });
    QTest::qWait(300);
    // The gateway's credentials are the organisation's, as it typed them.
    QStringList data;
    for (QLabel* value : dialog->findChildren<QLabel*>(QStringLiteral("gatewayValue"))) data << value->text();
    screens.push_back(readWindow(dialog, QStringLiteral("publish/") + QString::fromLatin1(name), names, data));
    keepWindowShot(dialog, (std::string("admin_publish_") + name + "_zh").c_str());
    keepWidgetShot(dialog->body(), QStringLiteral("admin_publish_%1_body_zh").arg(QString::fromLatin1(name)));
  };
  read("open");
  // Its lower part, drawn as a person scrolls to it.
  dialog->findChild<QScrollArea*>()->verticalScrollBar()->setValue(
      dialog->findChild<QScrollArea*>()->verticalScrollBar()->maximum());
  read("bottom");

  dialog->_addFee();
  dialog->editValues().icon = QStringLiteral("https://example.invalid/icon.png");
  dialog->rebuild();
  read("fee_icon");
  if (auto* remove = dialog->body()->findChild<QToolButton*>(QStringLiteral("removeIcon")))
    if (!englishIn(remove->toolTip(), names).isEmpty())
      screens.push_back({QStringLiteral("publish/remove icon"), {remove->toolTip()}});

  for (const char* part : {"menu", "order_template"}) {
    dialog->body()
        ->findChild<QWidget*>(QStringLiteral("partRow_") + QString::fromLatin1(part))
        ->findChild<QPushButton*>(QStringLiteral("publishButton"))
        ->click();
    message(QStringLiteral("publish/") + QString::fromLatin1(part));
    ASSERT_TRUE(waitUntil([&] { return !dialog->publishing(part); }, 20000));
  }
  dialog->body()->findChild<QPushButton*>(QStringLiteral("publishSettings"))->click();
  message(QStringLiteral("publish/settings"));
  ASSERT_TRUE(waitUntil([&] { return !dialog->publishing("settings"); }, 20000));
  read("published");
  dialog->_setFee(0, "value", "abc");
  dialog->body()->findChild<QPushButton*>(QStringLiteral("publishSettings"))->click();
  message(QStringLiteral("publish/refused fee"));
  ASSERT_TRUE(waitUntil([&] { return !dialog->publishing("settings"); }, 20000));
  dialog->reject();

  // The cards' glyph buttons say what they do in their tooltips.
  page->tabs()->setCurrentIndex(1);
  QTest::qWait(600);
  for (const char* cardName : {"tableCard", "counterCard"}) {
    auto* card = page->findChild<QWidget*>(QString::fromLatin1(cardName));
    ASSERT_NE(card, nullptr) << cardName;
    for (const char* button : {"viewQr", "copyUrl"}) {
      const QString tip = card->findChild<QToolButton*>(QString::fromLatin1(button))->toolTip();
      EXPECT_FALSE(tip.isEmpty()) << button;
      if (!englishIn(tip, names).isEmpty())
        screens.push_back({QString::fromLatin1(cardName) + u'/' + QString::fromLatin1(button), {tip}});
    }
  }
  // The QR dialog's copy button too; a link whose code is still being read opens none yet.
  auto* table = page->findChild<QWidget*>(QStringLiteral("tableCard"));
  QDialog* qr = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (QDialog* d : page->findChildren<QDialog*>(QStringLiteral("qrDialog")))
          if (d->isVisible()) qr = d;
        if (!qr) tap(table->findChild<QToolButton*>(QStringLiteral("viewQr")));
        return qr != nullptr;
      },
      15000));
  const QString tip = qr->findChild<QToolButton*>(QStringLiteral("qrDialogCopy"))->toolTip();
  if (!englishIn(tip, names).isEmpty()) screens.push_back({QStringLiteral("qr dialog/copy"), {tip}});
  qr->close();

  expectNoEnglish(screens);
}

// Kestrio Online's questions: opening and closing each channel, a new link for the
// counter (answered yes, with its message), for a table and for all tables.
TEST(ChineseScreensBackend, KestrioOnlinesQuestionsShowNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  std::vector<Screen> screens;

  const QString root = QStringLiteral("/s/") + p.storeId;
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("/admin/kestrio_online_admin"))) << p.router->location().toStdString();
  auto* page = p.find<OnlineOrderAdminPage>();
  ASSERT_NE(page, nullptr);
  auto ask = [&](QAbstractButton* button, const QString& name, bool yes) {
    ASSERT_NE(button, nullptr) << name.toStdString();
    EXPECT_TRUE(answerNextDialog(
        page, QStringLiteral("channelConfirm"), yes,
        [&](QDialog* question) {
          screens.push_back(readWindow(question, name, names));
          keepWindowShot(question, (QString(name).replace(u'/', u'_') + QStringLiteral("_zh")).toLatin1().constData());
        },
        [&] { button->click(); }))
        << "no question for " << name.toStdString();
  };
  for (const char* channel : {"onlineOpenSwitch", "scanOrderOpenSwitch"}) {
    auto* toggle = page->findChild<QCheckBox*>(QString::fromLatin1(channel));
    ASSERT_NE(toggle, nullptr) << channel;
    ASSERT_TRUE(waitUntil([&] { return toggle->isEnabled(); }, 20000)) << channel;
    ask(toggle, QStringLiteral("kestrio online/close ") + QString::fromLatin1(channel), false);
  }
  // Closed, the online channel asks before it opens again.
  auto* online = page->findChild<QCheckBox*>(QStringLiteral("onlineOpenSwitch"));
  ask(online, QStringLiteral("kestrio online/close and confirm"), true);
  ASSERT_TRUE(waitUntil([&] { return !online->isChecked() && online->isEnabled(); }, 20000));
  ask(online, QStringLiteral("kestrio online/open onlineOpenSwitch"), false);
  page->tabs()->setCurrentIndex(1);
  QTest::qWait(600);
  auto* counter = page->findChild<QWidget*>(QStringLiteral("counterCard"));
  ASSERT_NE(counter, nullptr);
  ask(counter->findChild<QToolButton*>(QStringLiteral("newLink")), QStringLiteral("kestrio online/counter link"), true);
  // The page's message after it (the tab around it is not one of these screens).
  const QString made = p.snackStartingWith(QString());
  EXPECT_FALSE(made.isEmpty()) << "no message after a new counter link";
  if (!englishIn(made, names).isEmpty())
    screens.push_back({QStringLiteral("kestrio online/counter link made"), {made}});
  if (auto* table = page->findChild<QWidget*>(QStringLiteral("tableCard")))
    ask(table->findChild<QToolButton*>(QStringLiteral("newLink")), QStringLiteral("kestrio online/table link"), false);
  else
    ADD_FAILURE() << "no table card";
  ask(page->findChild<QPushButton*>(QStringLiteral("newLinks")), QStringLiteral("kestrio online/all links"), false);

  expectNoEnglish(screens);
}

// The messages the store shows over any screen when a send's kitchen tickets did not
// print, a send's items have no kitchen printer, or another station's printer failed.
TEST(ChineseScreensBackend, TheStoresPrintMessagesAreInTheStoresLanguage) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId)) << p.router->location().toStdString();
  StoreBoundary* boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_NE(boundary, nullptr);
  KitchenWork* work = boundary->providers()->read<KitchenWork>();
  ASSERT_NE(work, nullptr);
  struct Case {
    const char* name;
    std::function<void()> fail;
  } cases[] = {
      {"kitchen/print failed",
       [&] {
         emit work->kitchenPrintFailed(QStringLiteral("o-1"), QStringLiteral("12"), {QStringLiteral("Kitchen")});
       }},
      {"kitchen/no printer",
       [&] {
         emit work->itemsUnrouted(QStringLiteral("o-1"), {QStringLiteral("Iced Tea"), QStringLiteral("Edamame")});
       }},
      {"kitchen/other station failed",
       [&] {
         emit PrintJobFollower::of(*context).jobFailed(FailedPrintJob{{}, QStringLiteral("Counter 1"), {}});
       }},
  };
  std::vector<Screen> screens;
  QString before;
  for (const Case& c : cases) {
    c.fail();
    QString shown;
    waitUntil([&] {
      for (SnackBarHost* bar : p.frame->findChildren<SnackBarHost*>())
        if (bar->isVisible() && !bar->current().isEmpty() && bar->current() != before) shown = bar->current();
      return !shown.isEmpty();
    });
    EXPECT_FALSE(shown.isEmpty()) << c.name;
    if (!englishIn(shown, names).isEmpty()) screens.push_back({QString::fromLatin1(c.name), {shown}});
    keepShot(p, (QString::fromLatin1(c.name).replace(u'/', u'_').replace(u' ', u'_') + QStringLiteral("_zh"))
                    .toLatin1()
                    .constData());
    before = shown;
  }
  expectNoEnglish(screens);
}

// Recall's tiles with their creation and service times, an order whose service is as
// soon as possible, and a held order picked: its ticket's hold banner and line chip.
TEST(ChineseScreensBackend, RecallsTileTimesAndTheHoldBannerAreInTheStoresLanguage) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  StoreBoundary* boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_NE(boundary, nullptr);
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  struct Case {
    const char* id;
    const char* serviceKind;
    const char* serviceTime;
    int held;  // items on hold
  } cases[] = {
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000b001", "", "", 0},
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000b002", "SCHEDULED", "2026-12-29 18:30:00", 0},
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000b003", "ASAP", "", 0},
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000b004", "", "", 1},
      {"5d1c0e6a-2b7f-4c3e-9a1d-00000000b005", "", "", 2},
  };
  for (const Case& c : cases) {
    testing::OrderFixture fixture;
    for (int i = 0; i < std::max(1, c.held); ++i)
      fixture.line(8.5, "0.00", 1,
                   c.held ? Json{{"name", "Spring Rolls"}, {"status", "HOLD"}, {"hold_till", "2026-12-29 19:45:00"}}
                          : Json{{"name", "Spring Rolls"}, {"status", "PLACED"}});
    Json order = fixture.priced();
    order["uuid"] = order["id"] = c.id;
    order["facts"]["order_id"] = c.id;
    order["store_id"] = p.storeId.toStdString();
    order["y_m_d"] = orders->currentBizDate();
    order["version"] = 1;
    order["source"] = order["facts"]["source"] = "pos";
    order["status"] = "OPEN";
    order["open"] = true;
    order["created_at"] = "2026-12-29T20:07:00Z";
    if (*c.serviceKind) order["service_kind"] = c.serviceKind;
    if (*c.serviceTime) order["service_time"] = c.serviceTime;
    if (c.held) {
      order["facts"]["is_hold"] = true;
      order["facts"]["earliest_hold_till"] = "2026-12-29 19:45:00";
      order["facts"]["held_item_count"] = c.held;
    }
    QCoro::waitFor(orders->addToSynced(c.id, order));
  }
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall")))
      << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  recall->selectTab(RecallPage::Live);
  ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
  RecallLivePane* live = recall->livePane();
  std::vector<Screen> screens;
  for (const Case& c : cases) {
    const std::string id = c.id;
    ASSERT_TRUE(waitUntil([&] {
      return std::any_of(live->tiles().begin(), live->tiles().end(),
                         [&](RecallOrderTile* tile) { return tile->data().order_id == id; });
    })) << id
        << " is not listed";
    live->tap(id);
    ASSERT_TRUE(waitUntil([&] { return live->actions() && settled(p.frame.get()); }));
    QTest::qWait(300);
    const QString name = QStringLiteral("recall tiles/") + QString::fromLatin1(c.id).right(4);
    screens.push_back(readScreen(p, name, names));
    // The ticket's rows are drawn as kept pictures: their chips are read from what the
    // rows hold.
    int chips = 0;
    for (TicketBody* body : p.frame->findChildren<TicketBody*>())
      if (body->isVisible())
        for (const TicketLineContent& line : body->content().lines)
          if (line.holdChip) {
            ++chips;
            const QString chip = QString::fromStdString(*line.holdChip);
            if (!englishIn(chip, names).isEmpty()) screens.push_back({name + QStringLiteral("/line chip"), {chip}});
          }
    EXPECT_EQ(chips, c.held) << c.id;
    keepShot(p, ("recall_tile_times_" + id.substr(id.size() - 4) + "_zh").c_str());
  }
  expectNoEnglish(screens);
}

// 3rd Party's menu pane once its first fetch has run, its first kitchen printer picked.
TEST(ChineseScreensBackend, ThirdPartysMenuPaneShowsNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  // The partner's name, as a brand.
  QStringList names = seedNames();
  names << QStringLiteral("KitchenHub");
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  std::vector<Screen> screens;

  const QString root = QStringLiteral("/s/") + p.storeId;
  ASSERT_TRUE(openRoute(p, root + QStringLiteral("/admin/thirdparty"))) << p.router->location().toStdString();
  auto* page = p.find<KhAdminPage>();
  ASSERT_NE(page, nullptr);
  page->setTab(KhTab::menu);
  KhMenuAdmin* menu = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        menu = page->menuPane();
        return menu && menu->isVisible() && !menu->findChild<QProgressBar*>()->isVisible();
      },
      20000));
  QTest::qWait(600);
  // The demo's partner store is not mapped: the pane shows the failure, whose message
  // (the reply's status and body) is the gateway's, after the pane's own words.
  QStringList served;
  const QString prefix =
      l10n::localizationsForCode(QStringLiteral("zh")).text(QStringLiteral("partner_menu_failure")).section(u'{', 0, 0);
  if (menu->error().startsWith(prefix)) served << menu->error().mid(prefix.size());
  screens.push_back(readWindow(p.frame->window(), QStringLiteral("thirdparty/menu"), names, served));
  keepShot(p, "admin_thirdparty_menu_zh");

  expectNoEnglish(screens);
}

// The order dialogs' own "Cancel", in a dialog that knows the store's language and in
// one that does not (which keeps the English the other tests pin).
TEST(ChineseScreensBackend, TheOrderDialogsCancelIsInTheStoresLanguage) {
  QWidget host;
  host.resize(800, 600);
  host.show();
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  const QStringList names = seedNames();
  struct Case {
    const char* name;
    bool withConfirm;
  } cases[] = {{"order dialog/actions", true}, {"order dialog/cancel row", false}};
  std::vector<Screen> screens;
  for (const Case& c : cases) {
    for (const bool chinese : {true, false}) {
      auto* frame = new OrderDialogFrame(&host, 420);
      if (chinese) frame->setTexts(zh);
      auto* layout = new QVBoxLayout(frame->card());
      if (c.withConfirm)
        frame->addActions(layout, zh.text(QStringLiteral("dialog_ok")));
      else
        frame->addCancelRow(layout);
      frame->show();
      QTest::qWait(100);
      QStringList buttons;
      for (QPushButton* b : frame->findChildren<QPushButton*>()) buttons << b->text();
      if (chinese) {
        screens.push_back(readWidget(frame, QString::fromLatin1(c.name), names));
        keepWidgetShot(frame, QString::fromLatin1(c.name).replace(u'/', u'_') + QStringLiteral("_zh"));
      } else {
        EXPECT_TRUE(buttons.contains(QStringLiteral("Cancel"))) << c.name << ": " << buttons.join(u',').toStdString();
      }
      frame->finish();
    }
  }
  expectNoEnglish(screens);
}

// The order dialog shown over `host` now, or null.
OrderDialogFrame* shownOrderDialog(QWidget& host) {
  OrderDialogFrame* found = nullptr;
  waitUntil([&] {
    for (OrderDialogFrame* f : host.findChildren<OrderDialogFrame*>())
      if (f->isVisible()) found = f;
    return found != nullptr;
  });
  return found;
}

// The texts of a dialog's buttons that say what they do only in their tooltip.
QStringList tooltipsOf(QWidget* dialog) {
  QStringList tips;
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (!b->toolTip().isEmpty()) tips << b->toolTip();
  return tips;
}

// The order page's own dialogs opened in Chinese: the coupon dialog (empty, refused and
// with a coupon found), the item editor with each of the titles the order page gives
// it, the tax-free, hold and price dialogs. Each is drawn, then closed unanswered.
TEST(ChineseScreensBackend, TheOrderPagesDialogsShowNoEnglishOutsideNames) {
  QWidget host;
  host.resize(1024, 768);
  host.show();
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  // The coupon and the ticket's lines are the store's.
  QStringList names =
      QStringList{QStringLiteral("Lunch Deal"), QStringLiteral("Spring Rolls"), QStringLiteral("Fried Rice")} +
      seedNames();
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  const Json coupons = {{"111111",
                         {{"coupon_name", "Lunch Deal"},
                          {"redemption_code", "111111"},
                          {"discount_type", "percent"},
                          {"discount_value", 10}}},
                        {"222222",
                         {{"coupon_name", "Lunch Deal"},
                          {"redemption_code", "222222"},
                          {"discount_type", "dollar"},
                          {"discount_value", 5}}},
                        {"333333",
                         {{"coupon_name", "Lunch Deal"},
                          {"redemption_code", "333333"},
                          {"discount_type", "free"},
                          {"discount_scope", "item"},
                          {"coupon_data", {{"item_name", "Spring Rolls"}}}}}};
  CouponDialogDeps deps;
  deps.texts = zh;
  deps.lookup = [coupons](std::string code) -> QCoro::Task<Json> {
    co_return coupons.contains(code) ? coupons[code] : Json();
  };
  deps.alreadyApplied = [](const std::string& code) { return code == "222222"; };
  const auto typeCode = [](OrderDialogFrame* dialog, const char* code) {
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("redemptionCode"));
    field->setText(QString::fromLatin1(code));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(100);
  };
  const Json lines = Json::array(
      {{{"id", "l1"}, {"name", "Spring Rolls"}, {"count", 2}, {"status", "HOLD"}, {"hold_till", "2026-03-05 14:30:00"}},
       {{"id", "l2"}, {"name", "Fried Rice"}, {"status", "PENDING"}},
       {{"id", "l3"}, {"name", "Fried Rice"}, {"status", "PLACED"}}});
  const std::vector<int> presets = {15, 30, 90};
  const auto clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(12, 0)); };
  // A new line opens with no name (its hint shows), an edited one with the line's.
  const auto editor = [&](const char* title, bool newLine) {
    return [&zh, title, newLine](QWidget* over) -> QCoro::Task<> {
      co_await item_editor::show_item_editor(
          over, ItemEditorField::name, newLine ? QString() : QStringLiteral("Spring Rolls"),
          zh.text(QString::fromLatin1(title)), 8.5, 1, 8, 8, QStringLiteral("Spring Rolls"), zh);
    };
  };

  struct Case {
    const char* name;
    std::function<QCoro::Task<>(QWidget*)> open;
    std::function<void(OrderDialogFrame*)> then;  // what is done before it is drawn
  };
  const std::vector<Case> cases = {
      {"coupon",
       [&](QWidget* over) -> QCoro::Task<> { co_await order_ui_dispatcher::_showCouponDialog(over, deps); },
       {}},
      {"coupon/no code",
       [&](QWidget* over) -> QCoro::Task<> { co_await order_ui_dispatcher::_showCouponDialog(over, deps); },
       [&](OrderDialogFrame* d) { typeCode(d, ""); }},
      {"coupon/unknown",
       [&](QWidget* over) -> QCoro::Task<> { co_await order_ui_dispatcher::_showCouponDialog(over, deps); },
       [&](OrderDialogFrame* d) { typeCode(d, "999999"); }},
      {"coupon/applied",
       [&](QWidget* over) -> QCoro::Task<> { co_await order_ui_dispatcher::_showCouponDialog(over, deps); },
       [&](OrderDialogFrame* d) { typeCode(d, "222222"); }},
      {"coupon/percent",
       [&](QWidget* over) -> QCoro::Task<> { co_await order_ui_dispatcher::_showCouponDialog(over, deps); },
       [&](OrderDialogFrame* d) { typeCode(d, "111111"); }},
      {"coupon/free item",
       [&](QWidget* over) -> QCoro::Task<> { co_await order_ui_dispatcher::_showCouponDialog(over, deps); },
       [&](OrderDialogFrame* d) { typeCode(d, "333333"); }},
      {"item editor/open food", editor("open_food", true), {}},
      {"item editor/open bar", editor("open_bar", true), {}},
      {"item editor/item note", editor("item_note", true), {}},
      {"item editor/order note", editor("order_dialog_order_note", true), {}},
      {"item editor/edit item", editor("order_dialog_edit_item", false), {}},
      {"item editor/edit open food", editor("order_dialog_edit_open_food", false), {}},
      {"item editor/edit open bar", editor("order_dialog_edit_open_bar", false), {}},
      {"item editor/edit modifier", editor("title_edit_modifier", false), {}},
      {"tax free",
       [&](QWidget* over) -> QCoro::Task<> {
         co_await order_ui_dispatcher::_showTaxFreeDialog(over, true, QStringLiteral("12-3456789"), zh);
       },
       {}},
      {"hold", [&](QWidget* over) -> QCoro::Task<> { co_await _showHoldDialog(over, lines, presets, clock, zh); }, {}},
      // A held line's time tapped: its own dialog over the hold dialog.
      {"hold/line time",
       [&](QWidget* over) -> QCoro::Task<> { co_await _showHoldDialog(over, lines, presets, clock, zh); },
       [](OrderDialogFrame* d) { tap(d->findChild<QPushButton*>(QStringLiteral("holdTime"))); }},
      {"price", [&](QWidget* over) -> QCoro::Task<> { co_await showPriceDialog(over, 8.5, zh); }, {}},
  };
  std::vector<Screen> screens;
  for (const Case& c : cases) {
    QCoro::Task<> shownTask = c.open(&host);
    OrderDialogFrame* dialog = shownOrderDialog(host);
    if (!dialog) {
      ADD_FAILURE() << "no dialog for " << c.name;
      continue;
    }
    if (c.then) c.then(dialog);
    QTest::qWait(200);
    // What was done may have opened a dialog over it.
    OrderDialogFrame* top = shownOrderDialog(host);
    Screen screen = readWidget(top, QString::fromLatin1(c.name), names);
    for (const QString& tip : tooltipsOf(top))
      if (!englishIn(tip, names).isEmpty()) screen.english << tip;
    screens.push_back(screen);
    keepWidgetShot(&host, QStringLiteral("order_dialog_") +
                              QString::fromLatin1(c.name).replace(u'/', u'_').replace(u' ', u'_') +
                              QStringLiteral("_zh"));
    if (top != dialog) top->finish();
    dialog->finish();
    QCoro::waitFor(std::move(shownTask));
  }
  expectNoEnglish(screens);
}

// The same dialogs opened from the order page of the demo store in Chinese: the page gives
// them the store's language.
TEST(ChineseScreensBackend, TheOrderPageOpensItsDialogsInTheStoresLanguage) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  ASSERT_TRUE(p.tapTile("dinein"));
  TableSelectPage* tables = p.find<TableSelectPage>();
  ASSERT_NE(tables, nullptr);
  if (!tables->nodeButton("table-1")) tap(tables->nodeButton("room-main"));
  ASSERT_TRUE(waitUntil([&] { return tables->nodeButton("table-1") != nullptr; }));
  tap(tables->nodeButton("table-1"));
  ASSERT_TRUE(p.enterPin("3333"));
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  QCoro::waitFor(menu->pane()->panel()->tapCategory("cat-starters"));
  QCoro::waitFor(menu->pane()->panel()->tapItem("itm-spring-rolls"));
  QTest::qWait(600);
  OrderPage* page = p.find<OrderPage>();
  ASSERT_NE(page, nullptr);
  std::vector<Screen> screens;
  // The spring rolls are selected, as the last line added is, until an open food line
  // is added: the item editor and the price dialog then edit that line.
  for (const char* op :
       {"open_bar", "item_note", "note", "hold", "tax_free", "coupon", "open_food", "item_edit", "change_price"}) {
    // Not every one has a button in the demo's bar: raised as the bar raises it.
    QCoro::Task<Json> raised = page->handleUiEvent(Json{{"op", op}});
    OrderDialogFrame* dialog = nullptr;
    PinPadSheet* pad = nullptr;
    const auto opened = [&] {
      for (OrderDialogFrame* f : p.frame->window()->findChildren<OrderDialogFrame*>())
        if (f->isVisible()) dialog = f;
      pad = p.frame->window()->findChild<PinPadSheet*>();
      return dialog != nullptr || (pad && pad->isVisible());
    };
    waitUntil(opened);
    // Some ask for a manager first.
    if (!dialog && pad && p.enterPin(QStringLiteral("1111"))) waitUntil(opened);
    if (!dialog) {
      ADD_FAILURE() << "no dialog for " << op;
      continue;
    }
    QTest::qWait(300);
    screens.push_back(readWidget(dialog, QStringLiteral("order page/") + QString::fromLatin1(op), names));
    keepShot(p, (std::string("order_page_dialog_") + op + "_zh").c_str());
    auto* editor = qobject_cast<ItemEditorDialog*>(dialog);
    if (editor && QLatin1String(op) == QLatin1String("open_food")) {
      editor->_insert_text(QStringLiteral("Spring Rolls"));
      editor->_on_ok();
    } else {
      dialog->finish();
    }
    QCoro::waitFor(std::move(raised));
    ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
    QTest::qWait(300);
  }
  expectNoEnglish(screens);
}

// Power Options' "Exit Store" at the store's home: its code dialog before and after the
// code is sent.
TEST(ChineseScreensBackend, TheExitStoreDialogShowsNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  // The code goes to the account's address, which is the account's own.
  const QStringList names = QStringList{p.email} + seedNames();
  std::vector<Screen> screens;
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId)) << p.router->location().toStdString();
  auto* home = p.find<StoreInitPage>({}, 20000);
  ASSERT_NE(home, nullptr);
  // The sign-in code was just sent; the service holds a new one back for a while.
  backend::BackendHarness::shared().query(
      "UPDATE auth.one_time_codes SET sent_at = sent_at - interval '10 minutes' "
      "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
      {p.email});
  QAction* exit = nullptr;
  for (auto* b : home->statusBar()->findChildren<QToolButton*>())
    if (b->menu())
      for (QAction* action : b->menu()->actions())
        if (action->data() == QStringLiteral("back_to_stores")) exit = action;
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  auto* dialog = p.find<ExitStoreAuthDialog>();
  ASSERT_NE(dialog, nullptr);
  QTest::qWait(300);
  screens.push_back(readWindow(dialog, QStringLiteral("exit store/before send"), names));
  keepWindowShot(dialog, "exit_store_zh");
  const QString sendText = l10n::localizationsForCode(QStringLiteral("zh")).text(QStringLiteral("otp_send_code"));
  QPushButton* send = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->isVisible() && b->text().endsWith(sendText)) send = b;
  ASSERT_NE(send, nullptr);
  tap(send);
  ASSERT_TRUE(waitUntil([&] { return dialog->sent(); }, 15000)) << dialog->error().toStdString();
  QTest::qWait(300);
  screens.push_back(readWindow(dialog, QStringLiteral("exit store/code sent"), names));
  keepWindowShot(dialog, "exit_store_sent_zh");
  static_cast<QDialog*>(dialog)->reject();  // as Escape closes it

  expectNoEnglish(screens);
}

// The files an upload picks, and the title it asked with.
class PickedImages final : public FileDialogs {
 public:
  std::vector<PickedFile> toOpen;
  QString title;
  std::vector<PickedFile> openFiles(QWidget*, const QString& caption, const QStringList&, bool) override {
    title = caption;
    return toOpen;
  }
  std::optional<QString> savePath(QWidget*, const QString&, const QString&, const QStringList&) override {
    return std::nullopt;
  }
};

// What a PIN pad says, drawn or held: the texts of its labels and buttons (its hidden
// pages too, a card being read among them) and its buttons' tooltips.
QStringList padTexts(PinPadSheet* pad) {
  QStringList texts;
  for (QLabel* label : pad->findChildren<QLabel*>()) texts << label->text();
  for (QAbstractButton* button : pad->findChildren<QAbstractButton*>()) texts << button->text() << button->toolTip();
  texts.removeAll(QString());
  return texts;
}

// The PIN pads the store's home opens, Admin's tile's and the server pad, in PIN mode.
TEST(ChineseScreensBackend, ThePinPadsShowNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId)) << p.router->location().toStdString();
  auto* home = p.find<StoreInitPage>({}, 20000);
  ASSERT_NE(home, nullptr);
  struct Case {
    const char* name;
    std::function<QCoro::Task<>()> open;
  } cases[] = {{"pin pad/admin", [&] { return home->onTileTap(QStringLiteral("admin")); }},
               {"pin pad/server", [&] { return home->onPinPressed(); }}};
  std::vector<Screen> screens;
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    QCoro::Task<> opening = c.open();
    PinPadSheet* pad = nullptr;
    waitUntil([&] {
      for (PinPadSheet* s : p.frame->window()->findChildren<PinPadSheet*>())
        if (s->isVisible()) pad = s;
      return pad != nullptr;
    });
    ASSERT_NE(pad, nullptr) << c.name;
    QTest::qWait(300);
    screens.push_back(readWindow(pad, name, names));
    keepWindowShot(pad, (QString(name).replace(u'/', u'_') + QStringLiteral("_zh")).toUtf8().constData());
    Screen held{name + QStringLiteral(" (held)"), {}};
    for (const QString& text : padTexts(pad))
      if (!englishIn(text, names).isEmpty() && !held.english.contains(text)) held.english << text;
    screens.push_back(held);
    pad->toggleKeyboard();
    QTest::qWait(200);
    screens.push_back(readWindow(pad, name + QStringLiteral("/keyboard"), names));
    auto* close = pad->findChild<QToolButton*>(QStringLiteral("pinPadClose"));
    ASSERT_NE(close, nullptr) << c.name;
    close->click();
    QCoro::waitFor(std::move(opening));
  }
  expectNoEnglish(screens);
}

// Zelmora's restaurant card and the key's answer name a restaurant whose record leaves
// its texts out.
TEST(ChineseScreensBackend, ZelmorasMissingRestaurantTextsAreInTheStoresLanguage) {
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  const Json gaps = Json::parse(R"({"settings": {"generalSettings": {"basic": {}, "location": {"street": null}},
                                                  "paymentSettings": {"payment_types": {}}}})");
  const std::optional<ZelmoraRestaurantCard> card = zelmoraRestaurantCard(gaps, zh);
  ASSERT_TRUE(card.has_value());
  const QString unnamed = zelmoraRestaurantName(Json::object(), zh);
  QStringList english;
  for (const QString& text : {card->name, card->email, card->phone, card->address, unnamed}) {
    EXPECT_FALSE(text.isEmpty());
    // The filter reads no word in "N/A": its letters stand alone.
    if (!englishIn(text, {}).isEmpty() || text == QStringLiteral("N/A")) english << text;
  }
  EXPECT_TRUE(english.isEmpty()) << english.join(u'\n').toStdString();
  // A record's own text stays as the record has it.
  const Json named = Json::parse(R"({"settings": {"generalSettings": {"basic": {"restaurant_name": "Pho 1"}}}})");
  EXPECT_EQ(zelmoraRestaurantName(named, zh), QStringLiteral("Pho 1"));
}

// The menu editor's item inspector uploading pictures where the store has no storage,
// and with a picked file that could not be read.
TEST(ChineseScreensBackend, TheItemGallerysUploadMessagesShowNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/menu")));
  auto* editor = p.find<MenuEditSub>({}, 1000);
  ASSERT_NE(editor, nullptr);
  menu_edit::InspectorDeps deps = editor->inspectorDeps();
  PickedImages files;
  deps.files = &files;
  deps.gallery = nullptr;
  struct Case {
    const char* name;
    std::optional<QByteArray> bytes;
  } cases[] = {{"item gallery/no storage", QByteArray("png")}, {"item gallery/unreadable file", std::nullopt}};
  std::vector<Screen> screens;
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    menu_edit::ItemInspector item(deps, "cat-starters", "itm-spring-rolls");
    item.resize(520, 900);
    item.show();
    files.toOpen = {{QStringLiteral("photo.png"), {}, c.bytes}};
    files.title.clear();
    QCoro::waitFor(item._uploadGalleryImages());
    QTest::qWait(300);
    EXPECT_FALSE(item.snackText().isEmpty()) << c.name;
    Screen screen{name, {}};
    for (const QString& text : {files.title, item.snackText()})
      if (!englishIn(text, names).isEmpty()) screen.english << text;
    screens.push_back(screen);
    screens.push_back(readWidget(&item, name, names));
    keepWidgetShot(&item, QString(name).replace(u'/', u'_') + QStringLiteral("_zh"));
  }
  expectNoEnglish(screens);
}

// The PDF receipt panel's test e-mail where the backend has no receipts bucket: the
// storage's own error, in brackets, is the storage's words.
TEST(ChineseScreensBackend, TheReceiptStorageFailureIsInTheStoresLanguage) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  // The backend product and the bucket go by their own names.
  const QStringList names = QStringList{QStringLiteral("Supabase"), QStringLiteral("receipts")} + seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/hardware")));
  auto* shell = p.find<MasterDetailShell>({}, 1000);
  ASSERT_NE(shell, nullptr);
  PdfReceiptPanel* panel = nullptr;
  for (int at = 1; at <= 10 && !panel; ++at) {
    shell->select(at);
    waitUntil([&] { return settled(p.frame.get()); });
    for (PdfReceiptPanel* shown : p.frame->findChildren<PdfReceiptPanel*>())
      if (shown->isVisible()) panel = shown;
  }
  ASSERT_NE(panel, nullptr) << "no PDF receipt panel";
  panel->emailField()->setText(QStringLiteral("manager@example.com"));
  auto& backend = backend::BackendHarness::shared();
  backend.query("DELETE FROM storage.objects WHERE bucket_id = 'receipts'");
  backend.query("DELETE FROM storage.buckets WHERE id = 'receipts'");
  QCoro::waitFor(panel->_sendTestEmail());
  backend.query(
      "INSERT INTO storage.buckets (id, name, public) VALUES ('receipts', 'receipts', false) ON CONFLICT DO NOTHING");
  QString shown;
  waitUntil([&] {
    for (SnackBarHost* bar : p.frame->findChildren<SnackBarHost*>())
      if (bar->isVisible() && !bar->current().isEmpty()) shown = bar->current();
    return !shown.isEmpty();
  });
  ASSERT_FALSE(shown.isEmpty()) << "no message";
  keepShot(p, "pdf_receipt_no_bucket_zh");
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  const QString words = zh.text(QStringLiteral("receipt_delivery_no_bucket"));
  EXPECT_TRUE(shown.contains(words.left(words.indexOf(QStringLiteral("{}"))))) << shown.toStdString();
  QString page = shown;
  page.remove(QRegularExpression(QStringLiteral("（[^）]*）")));
  EXPECT_EQ(englishIn(page, names).toStdString(), "") << shown.toStdString();
}

// The storage failure's text as each language words it, the storage's error kept; the
// other failures as the step gave them.
TEST(ChineseScreensBackend, AReceiptDeliveryFailureReadsInTheScreensLanguage) {
  const QString english =
      QStringLiteral("Upload failed — create a \"receipts\" storage bucket in Supabase (Bucket not found)");
  const DeliveryResult noBucket = DeliveryResult::failure(DeliveryOutcome::uploadFailed, english.toStdString());
  const DeliveryResult notSent = DeliveryResult::failure(DeliveryOutcome::sendFailed, "SMS service down");
  struct Case {
    const char* language;
    const DeliveryResult* result;
    const char* expected;
  } cases[] = {
      {"en", &noBucket, "Upload failed — create a \"receipts\" storage bucket in Supabase (Bucket not found)"},
      {"zh", &noBucket, "上传失败——请在 Supabase 中创建“receipts”存储桶（Bucket not found）"},
      {"ko", &noBucket, "업로드 실패 — Supabase에 \"receipts\" 스토리지 버킷을 만드세요 (Bucket not found)"},
      {"zh", &notSent, "SMS service down"},
  };
  for (const Case& c : cases) {
    const QString shown =
        ReceiptDeliveryService::failureText(*c.result, l10n::localizationsForCode(QString::fromLatin1(c.language)));
    EXPECT_EQ(shown.toStdString(), c.expected) << c.language;
  }
}

// The PIN pad Admin's tile asks with, switched to its code mode, before and after the
// code is sent.
TEST(ChineseScreensBackend, ThePinPadsCodeModeShowsNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = QStringList{p.email} + seedNames();
  std::vector<Screen> screens;
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId)) << p.router->location().toStdString();
  auto* home = p.find<StoreInitPage>({}, 20000);
  ASSERT_NE(home, nullptr);
  backend::BackendHarness::shared().query(
      "UPDATE auth.one_time_codes SET sent_at = sent_at - interval '10 minutes' "
      "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
      {p.email});
  auto opening = home->onTileTap(QStringLiteral("admin"));
  auto* pad = p.find<PinPadSheet>({}, 10000);
  ASSERT_NE(pad, nullptr) << "no PIN pad for Admin";
  pad->setOtpMode(true);
  QTest::qWait(300);
  screens.push_back(readWindow(pad, QStringLiteral("pin pad/code mode"), names));
  keepWindowShot(pad, "pinpad_code_mode_zh");
  const QString sendText = l10n::localizationsForCode(QStringLiteral("zh")).text(QStringLiteral("otp_send_code"));
  QPushButton* send = nullptr;
  for (QPushButton* b : pad->findChildren<QPushButton*>())
    if (b->isVisible() && b->text().endsWith(sendText)) send = b;
  ASSERT_NE(send, nullptr);
  tap(send);
  ASSERT_TRUE(waitUntil([&] { return pad->cooldownSeconds() > 0; }, 15000)) << pad->otpError().toStdString();
  QTest::qWait(300);
  screens.push_back(readWindow(pad, QStringLiteral("pin pad/code sent"), names));
  keepWindowShot(pad, "pinpad_code_sent_zh");
  pad->setOtpMode(false);
  auto* close = pad->findChild<QToolButton*>(QStringLiteral("pinPadClose"));
  ASSERT_NE(close, nullptr);
  close->click();
  QCoro::waitFor(std::move(opening));

  expectNoEnglish(screens);
}

// Kestrio Online's Scan & Order tab: its cards, a table's QR dialog and the messages of
// its copy and print buttons, and the counter's QR dialog.
TEST(ChineseScreensBackend, KestrioOnlinesScanAndOrderTabShowsNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  std::vector<Screen> screens;
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/admin/kestrio_online_admin")))
      << p.router->location().toStdString();
  auto* page = p.find<OnlineOrderAdminPage>();
  ASSERT_NE(page, nullptr);
  page->tabs()->setCurrentIndex(1);
  QTest::qWait(600);
  screens.push_back(readWindow(p.frame->window(), QStringLiteral("scan & order"), names));
  keepShot(p, "admin_scan_order_zh");
  // The message a button shows: the first one other than the one before it.
  QString before;
  const auto message = [&](const QString& name) {
    QString shown;
    waitUntil([&] {
      for (SnackBarHost* bar : p.frame->findChildren<SnackBarHost*>())
        if (bar->isVisible() && !bar->current().isEmpty() && bar->current() != before) shown = bar->current();
      return !shown.isEmpty();
    });
    EXPECT_FALSE(shown.isEmpty()) << "no message for " << name.toStdString() << [&] {
      std::string out;
      for (SnackBarHost* bar : p.frame->findChildren<SnackBarHost*>())
        out += " [" + std::to_string(bar->isVisible()) + bar->current().toStdString() + "]";
      return out;
    }();
    if (!englishIn(shown, names).isEmpty()) screens.push_back({name, {shown}});
    before = shown;
  };
  for (const char* cardName : {"tableCard", "counterCard"}) {
    auto* card = page->findChild<QWidget*>(QString::fromLatin1(cardName));
    ASSERT_NE(card, nullptr) << cardName;
    const QString name = QStringLiteral("scan & order/") + QString::fromLatin1(cardName);
    // A link whose code is still being read opens no dialog yet: tapped again until it does.
    QDialog* qr = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
          for (QDialog* d : page->findChildren<QDialog*>(QStringLiteral("qrDialog")))
            if (d->isVisible()) qr = d;
          if (!qr) tap(card->findChild<QToolButton*>(QStringLiteral("viewQr")));
          return qr != nullptr;
        },
        15000))
        << "no QR dialog for " << cardName;
    QTest::qWait(300);
    // The link is the store's address on the web, not the page's words.
    const QString link = qr->findChild<QTextEdit*>(QStringLiteral("qrLink"))->toPlainText();
    screens.push_back(readWindow(qr, name + QStringLiteral(" QR"), names, {link}));
    keepWindowShot(qr, (QStringLiteral("admin_scan_order_qr_") + QString::fromLatin1(cardName) + QStringLiteral("_zh"))
                           .toLatin1()
                           .constData());
    tap(qr->findChild<QToolButton*>(QStringLiteral("qrDialogCopy")));
    message(name + QStringLiteral(" QR copy"));
    tap(qr->findChild<QPushButton*>(QStringLiteral("qrDialogPrint")));
    message(name + QStringLiteral(" QR print"));
    qr->close();
    ASSERT_TRUE(waitUntil([&] { return settled(p.frame.get()); }));
    card->findChild<QToolButton*>(QStringLiteral("copyUrl"))->click();
    message(name + QStringLiteral(" copy"));
  }

  expectNoEnglish(screens);
}

// Recall's bar buttons that show only a glyph: what they say is their tooltip.
TEST(ChineseScreensBackend, RecallsFilterAndSortTooltipsShowNoEnglishOutsideNames) {
  DemoProgram p;
  StoreContext* context = nullptr;
  ASSERT_NO_FATAL_FAILURE(openInChinese(p, context));
  const QStringList names = seedNames();
  ASSERT_TRUE(openRoute(p, QStringLiteral("/s/") + p.storeId + QStringLiteral("/app/recall")))
      << p.router->location().toStdString();
  RecallPage* recall = p.find<RecallPage>();
  ASSERT_NE(recall, nullptr);
  std::vector<Screen> screens;
  for (QToolButton* button : {recall->filterButton(), recall->sortButton()}) {
    ASSERT_NE(button, nullptr);
    const QString tip = button->toolTip();
    EXPECT_FALSE(tip.isEmpty()) << button->objectName().toStdString();
    if (!englishIn(tip, names).isEmpty()) screens.push_back({QStringLiteral("recall/") + button->objectName(), {tip}});
  }
  expectNoEnglish(screens);
}

}  // namespace
}  // namespace kestrio
