#include "app/pages/store/station_select_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/pages/store/station_passcode.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
const QString kComputer = QStringLiteral("🖥");
}

StationSelectDialog::StationSelectDialog(QStringList stationIds, QString currentStation, Json usersDocument,
                                         bool required, QWidget* parent)
    : QDialog(parent),
      ids_(std::move(stationIds)),
      current_(std::move(currentStation)),
      users_(std::move(usersDocument)),
      required_(required),
      list_(new QListWidget),
      passcode_(new QLineEdit),
      error_(new QLabel),
      confirm_(new QPushButton(QStringLiteral("Confirm"))) {
  setWindowTitle(QStringLiteral("Select Station"));
  setModal(true);
  ui::setRole(this, "surface");
  // A top-level dialog does not inherit the store frame's style: it takes it over.
  const ui::Palette pal = ui::paletteOf(parent);
  ui::applyStyle(this, pal);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(16);

  auto* title = new QLabel(kComputer + QStringLiteral("  Select Station"));
  ui::setRole(title, "title");
  layout->addWidget(title);

  list_->setFixedWidth(400);
  list_->setMaximumHeight(300);
  list_->setStyleSheet(
      QStringLiteral("QListWidget { border: 1px solid %1; border-radius: 8px; }"
                     " QListWidget::item { padding: 10px; }"
                     " QListWidget::item:selected { background: %2; color: %3; }")
          .arg(ui::css(pal.outlineVariant), ui::css(ui::withAlpha(pal.primaryContainer, 0.3)), ui::css(pal.onSurface)));
  for (const QString& id : ids_) {
    const bool current = id == current_;
    auto* item =
        new QListWidgetItem(kComputer + QStringLiteral("  ") + id + (current ? QStringLiteral("   ✔") : QString()));
    if (current) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
      item->setForeground(pal.primary);
    }
    list_->addItem(item);
  }
  // Marking the current station is not choosing it: nothing is selected at first.
  list_->setCurrentRow(-1);
  list_->clearSelection();
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { selectStation(list_->row(item)); });
  layout->addWidget(list_);

  auto* label = new QLabel(QStringLiteral("Station Passcode"));
  ui::setRole(label, "fieldlabel");
  passcode_->setEchoMode(QLineEdit::Password);
  passcode_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  passcode_->setPlaceholderText(QStringLiteral("🔒"));
  passcode_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
  connect(passcode_, &QLineEdit::returnPressed, this, &StationSelectDialog::verifyAndSubmit);
  ui::setRole(error_, "error");
  error_->hide();
  auto* field = new QVBoxLayout;
  field->setSpacing(4);
  field->addWidget(label);
  field->addWidget(passcode_);
  field->addWidget(error_);
  layout->addLayout(field);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  if (!required_) {
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    ui::setRole(cancel_, "text");
    connect(cancel_, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    actions->addWidget(cancel_);
  }
  ui::setRole(confirm_, "filled");
  confirm_->setDefault(false);
  confirm_->setAutoDefault(false);
  connect(confirm_, &QPushButton::clicked, this, &StationSelectDialog::verifyAndSubmit);
  actions->addWidget(confirm_);
  layout->addLayout(actions);
  refresh();
}

QString StationSelectDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

void StationSelectDialog::selectStation(int row) {
  if (row < 0 || row >= ids_.size()) return;
  selected_ = ids_.at(row);
  list_->setCurrentRow(row);
  error_->clear();
  error_->hide();
  refresh();
  passcode_->setFocus();
}

void StationSelectDialog::verifyAndSubmit() {
  const StationPasscodeCheck check = checkStationPasscode(users_, selected_, passcode_->text());
  if (check == StationPasscodeCheck::accepted) {
    choice_ = StationChoice{*selected_, passcode_->text().trimmed()};
    accept();
    return;
  }
  // The field keeps what was typed, so a slip can be corrected.
  error_->setText(stationPasscodeError(check));
  error_->show();
}

void StationSelectDialog::reject() {
  // Escape and closing the window do not dismiss the required prompt.
  if (required_) return;
  QDialog::reject();
}

void StationSelectDialog::refresh() {
  const bool chosen = selected_.has_value();
  passcode_->setEnabled(chosen);
  confirm_->setEnabled(chosen);
}

QCoro::Task<std::optional<StationChoice>> showStationSelectDialog(QWidget* host, QStringList stationIds,
                                                                  QString currentStation, Json usersDocument,
                                                                  bool required) {
  QPointer<StationSelectDialog> dialog =
      new StationSelectDialog(std::move(stationIds), std::move(currentStation), std::move(usersDocument), required,
                              host ? host->window() : nullptr);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  const std::optional<StationChoice> choice = dialog->choice();
  dialog->deleteLater();
  co_return choice;
}

}  // namespace kestrio
