/*
 * Builds the terminal console dialog and tears it down in a fixed order. The constructor creates a
 * private set of SDK objects, gathers raw pointers to some of them together with the lent link
 * settings in objects_, and hands that to the console page. The log settings and the Android model
 * use the link's own messenger, so they talk over the same channel as the store's link. On
 * closing, the page is deleted first, then the objects are disposed of, and the link is left
 * alone.
 */
#include "app/apps/admin/hardware_edit/comm_settings_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/console/console_runs.h"
#include "app/poslink2/console/l10n.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/services/terminal/poslink_providers.h"

namespace kestrio {

using namespace poslink;

// A 1920 x 1080 screen gives 1728 x 918. The floor of 400 wins on small screens: 600 x 400 gives
// 540 x 400, since 85 % of the height would be 340.
QSize _CommSettingsDialog::sizeFor(const QSize& screen) {
  const int width = std::max(400, static_cast<int>(screen.width() * 0.9));
  const int height = std::max(400, static_cast<int>(screen.height() * 0.85));
  return {width, height};
}

_CommSettingsDialog::_CommSettingsDialog(const QString& station, CommSettingViewModel& link, Preferences& preferences,
                                         ConsoleRuns runs, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("commSettingsDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  BinaryMessenger& messenger = link.messenger();
  requests_ = createRequestDataBase();
  responses_ = createResponseDataBase();
  logSettings_ = createLogSettingViewModel(messenger, preferences);
  mainPage_ = createMainPageViewModel();
  transaction_ = createTransactionViewModel();
  batch_ = createBatchViewModel();
  device_ = createDeviceViewModel();
  form_ = createFormViewModel();
  manage_ = createManageViewModel();
  payload_ = createPayloadViewModel();
  ped_ = createPedViewModel();
  report_ = createReportViewModel();
  reportStatus_ = createReportStatusViewModel();
  iosLog_ = createIOSLogViewModel();
  iosZip_ = createSelectIOSZipViewModel();
  android_ = createAndroidViewModel(messenger);
  // These pointers own nothing; the unique_ptr members do. Only the objects the console takes are
  // listed, and the order must match the fields of ConsoleObjects.
  objects_ = ConsoleObjects{requests_.get(),    responses_.get(),    &link,          logSettings_.get(),
                            mainPage_.get(),    reportStatus_.get(), android_.get()};

  // Prefers the screen the parent is on, so that a second monitor is measured by its own size.
  // With no screen at all the fallback yields 400 x 400.
  const QScreen* screen = parent != nullptr && parent->screen() != nullptr ? parent->screen()
                                                                           : QGuiApplication::primaryScreen();
  const QSize limit = sizeFor(screen != nullptr ? screen->availableGeometry().size() : QSize(400, 400));
  setMinimumSize(400, 400);
  // The dialog opens at its largest size and can only be made smaller, down to 400 x 400. sizeFor
  // never goes below 400, so the minimum cannot exceed the maximum.
  setMaximumSize(limit);
  resize(limit);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("commSettingsHeader"));
  header->setStyleSheet(QStringLiteral("#commSettingsHeader{background:#D6E3FF;}"));
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(16, 8, 8, 8);
  heading_ = new QLabel(QStringLiteral("Configure ") + station, header);
  heading_->setObjectName(QStringLiteral("commSettingsTitle"));
  heading_->setStyleSheet(QStringLiteral("font-size:16pt;font-weight:600;color:#001B3E;"));
  line->addWidget(heading_, 1);
  auto* close = new QPushButton(QStringLiteral("✕"), header);
  close->setObjectName(QStringLiteral("commSettingsClose"));
  close->setFlat(true);
  close->setFixedSize(40, 40);
  close->setStyleSheet(QStringLiteral("font-size:18px;border:none;"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  line->addWidget(close);
  col->addWidget(header);

  // The console's own localisation scope, in the surrounding screen's language.
  auto* scope = new QWidget(this);
  scope->setObjectName(QStringLiteral("consoleScope"));
  // Installed before the page is created under this widget, so the texts are in place when the
  // page is built.
  installConsoleTexts(scope, parent != nullptr ? parent->locale() : QLocale());
  auto* scoped = new QVBoxLayout(scope);
  scoped->setContentsMargins(0, 0, 0, 0);
  page_ = new MainPage(objects_, std::move(runs), scope);
  scoped->addWidget(page_);
  col->addWidget(scope, 1);
}

_CommSettingsDialog::~_CommSettingsDialog() {
  // The page goes first: it reads the objects below to the end.
  delete page_;
  // dispose() runs while all the objects still exist; their memory is freed afterwards with the
  // members. The data bases come last, in reverse order of creation. The link is not in the list
  // because the store goes on using it.
  for (SdkViewModel* model : std::initializer_list<SdkViewModel*>{
           logSettings_.get(), mainPage_.get(), transaction_.get(), batch_.get(), device_.get(), form_.get(),
           manage_.get(), payload_.get(), ped_.get(), report_.get(), reportStatus_.get(), iosLog_.get(), iosZip_.get(),
           android_.get()})
    model->dispose();
  responses_->dispose();
  requests_->dispose();
}

// Leaves out the lent link. The pointers are valid only as long as the dialog is.
QList<QObject*> _CommSettingsDialog::ownObjects() const {
  return {requests_.get(), responses_.get(), logSettings_.get(), mainPage_.get(),  transaction_.get(),
          batch_.get(),    device_.get(),    form_.get(),        manage_.get(),    payload_.get(),
          ped_.get(),      report_.get(),    reportStatus_.get(), iosLog_.get(),   iosZip_.get(),
          android_.get()};
}

_CommSettingsDialog* _showCommSettingsDialog(const QString& station, CommSettingViewModel& link,
                                             Preferences& preferences, QWidget* parent) {
  // The runs are made from the link's messenger, the one the dialog's own objects use.
  auto* dialog = new _CommSettingsDialog(station, link, preferences, consoleRuns(link.messenger()), parent);
  // open() returns at once, unlike exec(), so the caller gets a live dialog. It is deleted on
  // closing, so a caller that keeps the pointer needs to guard it, for example with QPointer.
  dialog->open();
  return dialog;
}

}  // namespace kestrio
