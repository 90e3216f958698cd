/*
 * Builds the form that edits a shared log model and runs the terminal's log upload. Edits go from
 * the widgets straight into the model, and the model's changed signal comes back through redraw(),
 * which writes the fields again. Nothing is stored from here. The upload is a coroutine that
 * applies the link settings, shakes hands with the terminal and then uploads behind a progress
 * dialog that the user can't dismiss. It can outlive the view, so it holds the view weakly and
 * checks it after each wait.
 */
#include "app/poslink2/console/log_setting_view.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/console/console_controls.h"
#include "app/router/detached_task.h"
#include "app/utils/log.h"

namespace kestrio::poslink {
namespace {

// One chooser serves every view in the process. It comes back by reference, so setFolderChooser()
// replaces it by plain assignment, and a replacement stays until the next one.
LogSettingView::FolderChooser& folderChooser() {
  static LogSettingView::FolderChooser chooser = [](QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, QString(), start);
  };
  return chooser;
}

// Only the upload's end closes it.
class ProgressDialog : public QDialog {
 public:
  explicit ProgressDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("logUploadProgress"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    auto* ring = new QProgressBar(this);
    // An empty range (0 to 0) turns the bar into a moving busy indicator, since no upload
    // percentage is known here.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    col->addWidget(ring);
    setFixedSize(120, 60);
  }
  // The flag has to be set first: from then on reject() and closeEvent() no longer refuse.
  void finish() {
    finished_ = true;
    accept();
  }
  // QDialog sends the Escape key here, so swallowing the call keeps the dialog up while the upload
  // runs.
  void reject() override {
    if (finished_) QDialog::reject();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!finished_) event->ignore();
  }

 private:
  bool finished_ = false;
};

QString logSettingViewOptionalText(const std::optional<std::string>& value) {
  return QString::fromStdString(value.value_or(std::string()));
}

}  // namespace

void LogSettingView::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

// The position in this list is the numeric value of the log level. The constructor casts a chosen
// index to LogLevel and redraw() casts back, so the order must follow that enum.
const QStringList& LogSettingView::levelLabels() {
  static const QStringList labels = {QStringLiteral("ERROR"), QStringLiteral("DEBUG")};
  return labels;
}

// An absent value leaves its place empty, so "no answer" differs from "false". With a success flag
// of true, sn "12" and no codes the text is "isSuccessful:true, sn:12, terminalUploadErrorCode:,
// posLinkUploadErrorCode:". The four texts go in through one arg() call, so a "%1" inside a value
// is not replaced again.
QString LogSettingView::uploadResultText(const POSLinkLogSet::UploadResult& r) {
  const QString successful = r.isSuccessful ? (*r.isSuccessful ? QStringLiteral("true") : QStringLiteral("false"))
                                            : QString();
  return QStringLiteral("isSuccessful:%1, sn:%2, terminalUploadErrorCode:%3, posLinkUploadErrorCode:%4")
      .arg(successful, logSettingViewOptionalText(r.sn), logSettingViewOptionalText(r.terminalUploadErrorCode),
           logSettingViewOptionalText(r.posLinkUploadErrorCode));
}

LogSettingView::LogSettingView(LogSettingViewModel* model, CommSettingViewModel* commSettings, QWidget* parent)
    : QWidget(parent), model_(model), _commSettingViewModel(commSettings) {
  setObjectName(QStringLiteral("logSettingView"));
  QVBoxLayout* col = scrollingColumn(this);
  QWidget* body = col->parentWidget();

  auto* enableRow = new QHBoxLayout;
  auto* enableLabel = new QLabel(QStringLiteral("Enable"), body);
  enableLabel->setStyleSheet(QStringLiteral("font-weight:bold;"));
  enable_ = new QCheckBox(body);
  enable_->setObjectName(QStringLiteral("logEnable"));
  enableRow->addWidget(enableLabel);
  enableRow->addStretch(1);
  enableRow->addWidget(enable_);
  col->addLayout(enableRow);
  level_ = new DropDownRow(QStringLiteral("logLevelRow"), body);
  level_->setLabel(QStringLiteral("Log Level"));
  level_->setChoices(levelLabels());
  col->addWidget(level_);
  days_ = new LabelledField(QStringLiteral("logDays"), body);
  days_->setLabel(QStringLiteral("Log Days"));
  days_->edit()->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), days_->edit()));
  days_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
  // The days are stored as a 32-bit preference: a tenth digit would come back another number.
  days_->edit()->setMaxLength(9);
  col->addWidget(days_);
  fileName_ = new LabelledField(QStringLiteral("logFileName"), body);
  fileName_->setLabel(QStringLiteral("Log File Name"));
  col->addWidget(fileName_);
  auto* pathRow = new QHBoxLayout;
  filePath_ = new LabelledField(QStringLiteral("logFilePath"), body);
  filePath_->setLabel(QStringLiteral("Log File Path"));
  select_ = blueButton(QStringLiteral("Select"), QStringLiteral("logSelectFolder"), body, 80, 40);
  pathRow->addWidget(filePath_, 1);
  pathRow->addWidget(select_, 0, Qt::AlignBottom);
  col->addLayout(pathRow);
  col->addSpacing(10);
  upload_ = blueButton(QStringLiteral("Upload Log"), QStringLiteral("logUpload"), body);
  col->addWidget(upload_);
  col->addStretch(1);

  // Without a model the widgets exist but stay disabled and unconnected. redraw() uses the model
  // unchecked, so it must not be reached from here.
  if (!model_) {
    setEnabled(false);
    return;
  }
  // clicked comes from the user only. setChecked() in redraw() does not emit it, so a redraw can't
  // write back into the model.
  connect(enable_, &QCheckBox::clicked, this, [this](bool on) {
    model_->enable = on;
    redraw();
  });
  connect(level_, &DropDownRow::chosen, this,
          [this](int i) { model_->setLevel(static_cast<POSLinkLogSet::LogLevel>(i)); });
  onEdit(days_->edit(), this, [this](const QString& t) {
    // An emptied field keeps the days until a number is typed.
    bool ok = false;
    // The conversion fails on empty text, which the validator lets through, so ok is what keeps
    // the old days.
    const qlonglong days = t.toLongLong(&ok);
    if (ok) model_->days = days;
  });
  onEdit(fileName_->edit(), this, [this](const QString& t) { model_->fileName = t.toStdString(); });
  onEdit(filePath_->edit(), this, [this](const QString& t) { model_->filePath = t.toStdString(); });
  connect(select_, &QPushButton::clicked, this, &LogSettingView::selectFolder);
  connect(upload_, &QPushButton::clicked, this, &LogSettingView::upload);
  connect(model_, &LogSettingViewModel::changed, this, &LogSettingView::redraw);
  redraw();
}

void LogSettingView::redraw() {
  enable_->setChecked(model_->enable);
  const int level = static_cast<int>(model_->level());
  // A stored level outside the list, such as 2 with two labels, shows as blank instead of reading
  // past the end.
  level_->setValue(level >= 0 && level < levelLabels().size() ? levelLabels()[level] : QString());
  // A field emptied while being typed in stays empty until a number is typed.
  if (!(days_->edit()->hasFocus() && days_->edit()->text().isEmpty()))
    setIfDifferent(days_->edit(), QString::number(model_->days));
  setIfDifferent(fileName_->edit(), QString::fromStdString(model_->fileName));
  setIfDifferent(filePath_->edit(), QString::fromStdString(model_->filePath));
}

void LogSettingView::selectFolder() {
  if (!model_) return;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  // An unset chooser counts as a cancel, and a cancel leaves both field and model as they were.
  const QString folder = folderChooser() ? folderChooser()(this, filePath_->edit()->text()) : QString();
  if (folder.isEmpty()) return;
  filePath_->edit()->setText(folder);
  filePath_->edit()->setCursorPosition(static_cast<int>(folder.size()));
  model_->filePath = folder.toStdString();
}

// A tap does nothing while a progress dialog exists. progress_ is weak, so it reads null again
// once the dialog is deleted.
void LogSettingView::upload() {
  if (!model_ || !_commSettingViewModel || progress_) return;
  // The lambda captures nothing and takes the view as a parameter: parameters are copied into the
  // coroutine's frame, while captures would die with the temporary lambda.
  runDetached([](QPointer<LogSettingView> self) -> QCoro::Task<> {
    CommSettingViewModel* comm = self->_commSettingViewModel;
    const auto applied = co_await comm->setSetting();
    if (!self) co_return;
    // A failure to apply the settings skips the handshake and is passed on as the handshake's own
    // failure, so one check below covers both.
    const auto shook = applied.ok() ? co_await comm->handshake() : ChannelResult<bool>::failureOf(applied);
    if (!self) co_return;
    if (!shook.ok() || !shook.value()) {
      // The terminal did not answer: nothing to upload from, and nothing shown.
      loge(QStringLiteral("LogSettingView"), QStringLiteral("HandshakeException"),
           shook.ok() ? QStringLiteral("the terminal did not answer") : errorText(shook.error()));
      co_return;
    }
    QPointer<ProgressDialog> progress = new ProgressDialog(self);
    self->progress_ = progress;
    centreOnWindow(progress, self);
    // open() returns at once, unlike exec(), so the coroutine goes on to start the upload.
    progress->open();
    const auto result = co_await self->model_->upload();
    if (!self || !progress) co_return;
    progress->finish();
    progress->deleteLater();
    // ok() only means that a result came back. A result whose isSuccessful is false is shown here
    // too, with its error codes.
    if (result.ok())
      showConsoleMessage(self, uploadResultText(result.value()), QStringLiteral("logUploadResult"),
                         QStringLiteral("Confirm"));
    else
      showConsoleMessage(self, errorText(result.error()), QStringLiteral("logUploadError"));
  }(this));
}

}  // namespace kestrio::poslink
