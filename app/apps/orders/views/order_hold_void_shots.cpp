// Renders the hold and void dialogs offscreen in the modern and dark themes, one PNG per
// dialog and theme:
//   order_hold_void_shots <output folder>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "app/apps/orders/views/hold_dialog.h"
#include "app/apps/orders/views/order_dialog_frame.h"
#include "app/apps/orders/views/order_ui_handlers.h"
#include "app/widgets/ui_style.h"

#include "app/apps/orders/views/test/shot_support.h"

namespace {

using kestrio::shots::wait;

QCoro::Task<> ignore(QCoro::Task<bool> task) { co_await std::move(task); }

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrio;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  const QDateTime now(QDate(2026, 3, 5), QTime(18, 20));
  const Json lines = Json::parse(R"([
    {"id": "a", "name": "Short Ribs", "count": "2", "status": "HOLD", "hold_till": "2026-03-05 19:00:00"},
    {"id": "b", "name": "Caesar Salad", "count": "1", "status": "PENDING"},
    {"id": "c", "name": "Tomato Soup", "count": "1", "status": "PLACED"}])");
  const Json cards = Json::parse(R"([{"card_type": "VISA", "last4": "4242", "amount": "42.50"},
                                     {"last4": "", "amount": 12}])");
  using Open = std::function<QCoro::Task<>(QWidget*)>;
  const std::pair<const char*, Open> dialogs[] = {
      {"order_hold_dialog",
       [&](QWidget* page) -> QCoro::Task<> {
         std::function<QDateTime()> clock = [now] { return now; };
         auto shown = _showHoldDialog(page, lines, {15, 30, 60, 90}, std::move(clock));
         co_await std::move(shown);
       }},
      {"order_void_confirm", [](QWidget* page) { return ignore(order_ui_dispatcher::_showVoidConfirmDialog(page)); }},
      {"order_void_cards",
       [&](QWidget* page) { return ignore(order_ui_dispatcher::_showCreditCardVoidDialog(page, cards)); }},
  };
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    for (const auto& [name, open] : dialogs) {
      QWidget window;
      window.resize(1024, 768);
      auto* layout = new QVBoxLayout(&window);
      auto* page = new QWidget(&window);
      ui::setRole(page, "page");
      page->setAttribute(Qt::WA_StyledBackground);
      auto* label = new QLabel(QStringLiteral("Order #12 · Table 4"), page);
      ui::setRole(label, "title");
      (new QVBoxLayout(page))->addWidget(label, 0, Qt::AlignTop);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(page);
      ui::applyStyle(&window, ui::paletteFor(theme));
      window.show();
      auto task = open(page);
      wait(200);
      const QString file = out + QStringLiteral("/%1_%2.png").arg(QString::fromLatin1(name), theme);
      if (!window.grab().save(file)) ++failures;
      if (auto* frame = window.findChild<OrderDialogFrame*>()) frame->finish();
      wait(20);
    }
  }
  return failures;
}
