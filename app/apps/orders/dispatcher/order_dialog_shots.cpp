// Renders the order actions' dialogs offscreen in the modern and dark themes and writes
// one PNG per dialog and theme:
//   order_dialog_shots <output folder>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "app/apps/orders/dispatcher/discount_sheet.h"
#include "app/apps/orders/dispatcher/item_editor.h"
#include "app/apps/orders/dispatcher/tax_free_dialog.h"
#include "app/widgets/ui_style.h"

#include "app/apps/orders/ticket/test/shot_support.h"

namespace {

using kestrio::shots::wait;

using Open = std::function<kestrio::OrderDialogFrame*(QWidget* page)>;

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrio;
  // Must come before QApplication, which picks its platform plugin while it is constructed.
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  // Each entry pairs the file name's stem with a function that builds the dialog but does not show
  // it; run() does that below. Four entries in two themes make eight images, such as
  // order_tax_free_dark.png.
  const std::pair<const char*, Open> dialogs[] = {
      {"order_item_editor",
       [](QWidget* page) {
         ItemEditorInput in{ItemEditorField::price, "Cheeseburger", "Edit Item", 12.5, 2, 8.875, 8.875, "Cheeseburger"};
         return new ItemEditorDialog(page, in);
       }},
      {"order_item_note",
       [](QWidget* page) {
         ItemEditorInput in{ItemEditorField::name, "", "Item Note", 0, 1, 8.875, 8.875, "Cheeseburger"};
         return new ItemEditorDialog(page, in);
       }},
      {"order_discount_sheet",
       [](QWidget* page) {
         return new discount_sheet::DiscountSheet(page, 2.5, 15, {10, 15, 20}, QStringLiteral("Item Discount"));
       }},
      {"order_tax_free", [](QWidget* page) { return new TaxFreeDialog(page, true, QStringLiteral("12-3456789")); }},
  };
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    for (const auto& [name, open] : dialogs) {
      QWidget window;
      QWidget* page = kestrio::shots::dialogBackdrop(window, theme);
      OrderDialogFrame* dialog = open(page);
      // The task starts at once and suspends with the dialog visible, so it is kept in a variable
      // rather than awaited, which would block until an answer came.
      auto task = OrderDialogFrame::run(dialog);
      wait(200);
      const QString file = out + QStringLiteral("/%1_%2.png").arg(QString::fromLatin1(name), theme);
      // A failed save is counted and the loop goes on; the count becomes the exit code, 0 when all
      // images were written.
      if (!window.grab().save(file)) ++failures;
      // Ends the suspended run() with an empty answer while the window still exists.
      dialog->finish();
      wait(20);
    }
  }
  return failures;
}
