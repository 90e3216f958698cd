#pragma once
// The payment-terminal dialog of the hardware administration: the terminal test
// console over a set of terminal SDK objects of its own, except the link settings,
// which are the store's, so what is saved here applies at once to this station's
// card payments. Everything it made goes when it closes.
#include <QDialog>
#include <memory>

#include "app/poslink2/console/main_page.h"

class QLabel;

namespace kestrio {
class BinaryMessenger;
class Preferences;
}  // namespace kestrio

namespace kestrio::poslink {
class IOSLogViewModel;
class SelectIOSZipViewModel;
class TransactionViewModel;
class BatchViewModel;
class DeviceViewModel;
class FormViewModel;
class ManageViewModel;
class PayloadViewModel;
class PedViewModel;
class ReportViewModel;
}  // namespace kestrio::poslink

namespace kestrio {

class _CommSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // `link` is lent: the store keeps it. The messenger and preferences outlive the
  // dialog; `runs` are the console's runs on the terminal's channels.
  _CommSettingsDialog(const QString& station, poslink::CommSettingViewModel& link, Preferences& preferences,
                      poslink::ConsoleRuns runs, QWidget* parent);
  ~_CommSettingsDialog() override;

  // The size by the screen: at least 400 x 400, at most 90 % x 85 % of it.
  static QSize sizeFor(const QSize& screen);

  poslink::MainPage* page() const { return page_; }
  QLabel* heading() const { return heading_; }
  const poslink::ConsoleObjects& objects() const { return objects_; }
  // Every object the dialog made, for checks that they go with it.
  QList<QObject*> ownObjects() const;

 private:
  std::unique_ptr<poslink::RequestDataBase> requests_;
  std::unique_ptr<poslink::ResponseDataBase> responses_;
  std::unique_ptr<poslink::LogSettingViewModel> logSettings_;
  std::unique_ptr<poslink::MainPageViewModel> mainPage_;
  std::unique_ptr<poslink::TransactionViewModel> transaction_;
  std::unique_ptr<poslink::BatchViewModel> batch_;
  std::unique_ptr<poslink::DeviceViewModel> device_;
  std::unique_ptr<poslink::FormViewModel> form_;
  std::unique_ptr<poslink::ManageViewModel> manage_;
  std::unique_ptr<poslink::PayloadViewModel> payload_;
  std::unique_ptr<poslink::PedViewModel> ped_;
  std::unique_ptr<poslink::ReportViewModel> report_;
  std::unique_ptr<poslink::ReportStatusViewModel> reportStatus_;
  std::unique_ptr<poslink::IOSLogViewModel> iosLog_;
  std::unique_ptr<poslink::SelectIOSZipViewModel> iosZip_;
  std::unique_ptr<poslink::AndroidViewModel> android_;
  poslink::ConsoleObjects objects_;
  QLabel* heading_;
  poslink::MainPage* page_;
};

// Opens the dialog modally; it deletes itself when closed.
_CommSettingsDialog* _showCommSettingsDialog(const QString& station, poslink::CommSettingViewModel& link,
                                             Preferences& preferences, QWidget* parent);

}  // namespace kestrio
