#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/hardware_edit/comm_settings_dialog.h"

namespace kestrio {

HardwareEditSub::HardwareEditSub(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("hardwareEditSub"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("hardwareBar"));
  bar->setStyleSheet(QStringLiteral(
      "#hardwareBar{background:#263238;} QLabel{color:white;}"
      " QPushButton#hardwareBack{color:white;background:transparent;border:none;font-size:20px;}"));
  auto* barLine = new QHBoxLayout(bar);
  auto* back = new QPushButton(QStringLiteral("←"), bar);
  back->setObjectName(QStringLiteral("hardwareBack"));
  back->setFlat(true);
  connect(back, &QPushButton::clicked, this, [this] {
    if (deps_.back) deps_.back();
  });
  barLine->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Hardware"), bar);
  title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
  barLine->addWidget(title, 1);
  col->addWidget(bar);

  auto* entry = new QWidget(this);
  entry->setObjectName(QStringLiteral("paxEntry"));
  entry->setStyleSheet(QStringLiteral("#paxEntry{background:#E3F2FD;}"));
  auto* line = new QHBoxLayout(entry);
  line->setContentsMargins(16, 8, 16, 8);
  auto* name = new QLabel(QStringLiteral("Pax"), entry);
  name->setStyleSheet(QStringLiteral("font-size:16px;"));
  line->addWidget(name, 1);
  configure_ = new QToolButton(entry);
  configure_->setObjectName(QStringLiteral("configureCurrentStation"));
  configure_->setText(QStringLiteral("⚙"));
  configure_->setToolTip(QStringLiteral("Configure Current Station"));
  configure_->setStyleSheet(QStringLiteral("font-size:22px;"));
  configure_->setEnabled(deps_.commSettings != nullptr && deps_.preferences != nullptr);
  connect(configure_, &QToolButton::clicked, this, [this] { _showCommSettingsDialog(); });
  line->addWidget(configure_);
  col->addWidget(entry);
  col->addStretch(1);
}

_CommSettingsDialog* HardwareEditSub::dialog() const { return dialog_; }

_CommSettingsDialog* HardwareEditSub::_showCommSettingsDialog() {
  if (deps_.commSettings == nullptr || deps_.preferences == nullptr) return nullptr;
  const QString station = deps_.station ? deps_.station() : QString();
  dialog_ = kestrio::_showCommSettingsDialog(station, *deps_.commSettings, *deps_.preferences, this);
  return dialog_;
}

}  // namespace kestrio
