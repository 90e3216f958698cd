#pragma once
// What every printer panel of the hardware page is built from: the store objects it
// works on, the layout switch between a scrolling body with floating controls and a
// plain column, and the upload of the printers document.
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/l10n/app_localizations.h"

class QScrollArea;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class IoPrinterTransport;
class PrintersSettingsSession;
class SettingsSyncService;
class StoreContext;
class StoreReceiptPrinting;
struct KitchenStation;
class UsersSettingsSession;

struct PrinterPanelDeps {
  PrintersSettingsSession* printers = nullptr;  // required
  UsersSettingsSession* users = nullptr;        // none: stations are typed freely
  SettingsSyncService* sync = nullptr;          // none: uploads report an error
  StoreContext* context = nullptr;              // this station, store data for layouts
  std::function<void(const QString&)> snack;    // short messages at the bottom of the page
  // A failure staff must read (a test print that did not print): kept until dismissed;
  // none: the short message.
  std::function<void(const QString&)> keptSnack;
  std::function<QDateTime()> clock;         // local time; now when empty
  IoPrinterTransport* transport = nullptr;  // the shared transport when null
  // The store's receipt printing with its remote print queue; none: this station only.
  const StoreReceiptPrinting* receipts = nullptr;
  // The kitchen and packing-slip prints' view of this station, with its remote print
  // queue; none: made from the store context without a queue.
  std::function<KitchenStation()> kitchenStation;
  // The backend for the PDF receipt's test delivery; none: delivery reports it cannot send.
  supabase::SupabaseClient* client = nullptr;
  l10n::AppLocalizations texts;  // the store's language

  std::optional<QString> station() const;
  QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
};

// The layout switch and upload controls. Inside a scrolling parent (unbounded height)
// it shows a column: the add control top right, the body at full height, the inline
// upload button bottom right. Otherwise the body fills and scrolls under the add
// control and the floating upload button.
class PrinterPanelFrame : public QWidget {
  Q_OBJECT
 public:
  struct Parts {
    QWidget* body = nullptr;
    QWidget* addControl = nullptr;  // may be none
    QString uploadId;               // the floating button's identifier; empty: no upload
    bool inlineUpload = true;       // whether the column layout offers the upload too
    int layeredTop = 48;            // body margins that leave room for the overlays
    int layeredBottom = 80;
  };
  PrinterPanelFrame(PrinterPanelDeps deps, Parts parts, QWidget* parent = nullptr);

  bool columnLayout() const { return column_; }
  // Either upload control: the floating one in the layered layout, the inline one in the column.
  QWidget* uploadControl() const;
  bool uploading() const { return busy_; }
  QCoro::Task<> _uploadToServer();
  // The layered layout unless an ancestor scrolls; called when shown.
  void applyLayout(bool column);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makeUploadButton(bool floating);
  void placeOverlays();
  void refreshBusy();

  PrinterPanelDeps deps_;
  Parts parts_;
  bool column_ = false;
  bool busy_ = false;
  QVBoxLayout* outer_;
  QScrollArea* scroll_;
  QWidget* fab_ = nullptr;
  QWidget* inline_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* inlineRow_ = nullptr;
  QWidget* addRow_ = nullptr;
};

}  // namespace kestrio
