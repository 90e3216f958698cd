#include "app/widgets/gallery/widget_gallery.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/caller_id_overlay.h"
#include "app/widgets/combo_list_field.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/inspector_footer.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/menu_tile.h"
#include "app/widgets/pickers/color_row.h"
#include "app/widgets/pinpad_dialog.h"
#include "app/widgets/prices_field.h"
#include "app/widgets/schedule_editor.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/sms_disclosure.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QWidget* titled(const QString& title, QWidget* body, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  auto* t = new QLabel(title, box);
  ui::setRole(t, "caption");
  col->addWidget(t);
  col->addWidget(body, 1);
  return box;
}

QLabel* badge(const QString& text, QWidget* parent = nullptr) {
  auto* l = new QLabel(text, parent);
  ui::setRole(l, "chip");
  return l;
}

RecentColorStore noStore() { return {}; }

}  // namespace

WidgetGalleryPage::WidgetGalleryPage(const QString& themeName, CallerIdService& service, QWidget* parent)
    : QWidget(parent) {
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(20, 16, 20, 16);
  grid->setHorizontalSpacing(20);
  grid->setVerticalSpacing(16);

  // Column 1: the PIN pad over a stand-in screen, the number pad.
  auto* pinHost = new QFrame(this);
  pinHost->setFixedSize(420, 640);
  PinPadConfig pin;
  pin.title = QStringLiteral("Void");
  pin.subtitle = QStringLiteral("PIN or Card Swipe");
  pin.icon = QStringLiteral("⊘");
  pin.onSubmit = [](QString) -> QCoro::Task<bool> { co_return false; };
  pin.onCardSubmit = [](QString) -> QCoro::Task<bool> { co_return false; };
  pin.onCancel = [] {};
  pin.onOtpVerified = [] {};
  auto* sheet = new PinPadSheet(std::move(pin), pinHost);
  for (const char* k : {"1", "2"}) sheet->pressKey(k);
  auto* left = new QVBoxLayout;
  left->setSpacing(12);
  left->addWidget(titled(QStringLiteral("PIN pad"), pinHost, this));
  auto* pad = new SimpleNumberPad({true, false, true, 50, 10, 3}, this);
  pad->setFixedWidth(420);
  left->addWidget(titled(QStringLiteral("Number pad (00, OK)"), pad, this));
  left->addStretch();
  grid->addLayout(left, 0, 0, 3, 1);

  // Column 2: tiles, toggles, consent, caller ID, a master-detail frame.
  auto* tiles = new QWidget(this);
  auto* tl = new QHBoxLayout(tiles);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->addWidget(new MenuTile({QStringLiteral("Orders"), QStringLiteral("🧾"), {}, badge(QStringLiteral("3 open"))}, tiles));
  tl->addWidget(new MenuTile({QStringLiteral("Kitchen display and pack station"), QStringLiteral("🍳"), {}, nullptr,
                              badge(QStringLiteral("KDS")), QColor("#ef6c00")},
                             tiles));
  tl->addWidget(new MenuTile({QStringLiteral("Time Card"), QStringLiteral("⏱")}, tiles));
  tiles->setFixedHeight(130);
  auto* right = new QVBoxLayout;
  right->setSpacing(12);
  right->addWidget(titled(QStringLiteral("Menu tiles"), tiles, this));

  auto* bars = new QWidget(this);
  auto* bl = new QHBoxLayout(bars);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bars), 0, Qt::AlignTop);
  bl->addWidget(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bars), 0, Qt::AlignTop);
  bl->addWidget(new SmsDisclosure(QStringLiteral("one-time verification codes"), true,
                                  QStringLiteral("https://kestrio.example"), bars),
                1, Qt::AlignTop);
  right->addWidget(titled(QStringLiteral("Toggles and SMS consent"), bars, this));

  auto* callHost = new QFrame(this);
  ui::setRole(callHost, "section");
  auto* screen = new QLabel(QStringLiteral("Store screen"), callHost);
  screen->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
  screen->setContentsMargins(12, 0, 0, 10);
  ui::setRole(screen, "caption");
  CallerIdOverlayContext ctx;
  ctx.storeId = QStringLiteral("demo");
  ctx.enabled = [] { return true; };
  auto* overlay = new CallerIdOverlay(service, ctx, screen, callHost);
  auto* cl = new QVBoxLayout(callHost);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addWidget(overlay);
  callHost->setFixedHeight(230);
  emit service.callReceived(CallerIdData{QStringLiteral("15551234567"), QStringLiteral("Sample Customer"),
                                          QDateTime::currentDateTime()});
  overlay->resize(700, 230);
  overlay->dragBy(QPoint(0, 60));  // below the banner
  right->addWidget(titled(QStringLiteral("Caller-ID banner and Calls button"), callHost, this));

  std::vector<MasterDetailItem> items;
  for (const auto& [icon, label] : {std::pair{"🖶", "Printers"}, {"☎", "Caller ID"}, {"💳", "Terminals"}}) {
    MasterDetailItem item;
    item.icon = QString::fromUtf8(icon);
    item.label = QString::fromUtf8(label);
    const QString text = item.label;
    item.page = [text] {
      auto* l = new QLabel(text + QStringLiteral(" settings"));
      l->setAlignment(Qt::AlignCenter);
      return l;
    };
    items.push_back(std::move(item));
  }
  items[0].title = QStringLiteral("Hardware: Printers");
  auto* shell = new MasterDetailShell(QStringLiteral("Hardware"), std::move(items), 0, this);
  shell->setFixedHeight(300);
  right->addWidget(titled(QStringLiteral("Master-detail frame"), shell, this));
  right->addStretch();
  grid->addLayout(right, 0, 1, 3, 1);

  // Column 3: an inspector section with every editor row.
  auto* nameEdit = new QLineEdit(QStringLiteral("Green tea latte"));
  auto* nameRow = new FieldRow(QStringLiteral("Name"), nameEdit, true, 110, [] {});
  auto* check = new CheckboxRow(QStringLiteral("Use schedule"), true, false);
  auto* colour = new ColorRow(QStringLiteral("Background"), QStringLiteral("#ff4caf50"), true, noStore());
  auto* prices = new PricesField(QStringLiteral("Prices"));
  prices->setValues(QStringLiteral("4.50"),
                    Json::parse(R"([{"id":"a","size":"S","price":3.5,"lan2":"小","prefix":true},
                                    {"id":"b","size":"L","price":"5.50","lan2":"大","prefix":false}])"),
                    QStringLiteral("4.00"), Json::parse(R"([{"id":"a","size":"S","price":3.5,"lan2":"小"}])"));
  auto* combo = new ComboListField(QStringLiteral("Kitchen printers"),
                                   {{"p1", "Kitchen 1"}, {"p2", "Bar printer"}, {"p3", "Pack station"}}, false, true);
  combo->setValues(true, {"p1", "gone", ""}, false, {"p1"});
  auto* inspector = section(QStringLiteral("Item"), {nameRow, check, colour, prices, combo}, this);
  auto* col3 = new QVBoxLayout;
  col3->setSpacing(12);
  col3->addWidget(titled(QStringLiteral("Inspector kit"), inspector, this));
  auto* schedule = new ScheduleEditor(Json::parse(R"([{"id":1,"start":"11:00","end":"14:30"},{"id":5,"start":"17:00","end":""}])"),
                                      Json::parse(R"([{"id":1,"start":"11:00","end":"14:30"}])"), this);
  col3->addWidget(titled(QStringLiteral("Schedule editor"), schedule, this));
  auto* footer = new InspectorFooter(FooterTexts{}, true, {}, this);
  footer->setState(true, false);
  col3->addWidget(footer);
  col3->addStretch();
  grid->addLayout(col3, 0, 2, 3, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  setTheme(themeName);
}

void WidgetGalleryPage::setTheme(const QString& themeName) { ui::applyStyle(this, ui::paletteFor(themeName)); }

}  // namespace kestrio
