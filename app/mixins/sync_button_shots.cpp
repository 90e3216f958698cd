// Renders the sync control in each status, on a dark page header and on a light one,
// and writes the PNG:  sync_button_shots <output file>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "app/mixins/settings_sync_button.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sync_button_states.png");
  using kestrio::SyncStatus;
  const std::pair<SyncStatus, const char*> states[] = {
      {SyncStatus::clean, "clean"}, {SyncStatus::dirty, "dirty"},       {SyncStatus::syncing, "syncing"},
      {SyncStatus::error, "error"}, {SyncStatus::stale, "stale"},       {SyncStatus::conflict, "conflict"},
  };
  QWidget sheet;
  auto* grid = new QGridLayout(&sheet);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  const std::pair<const char*, const char*> backgrounds[] = {{"#263238", "#B0BEC5"}, {"#FAFAFA", "#546E7A"}};
  for (int column = 0; column < 2; ++column) {
    const auto [background, caption] = backgrounds[column];
    for (int row = 0; row < 6; ++row) {
      auto* cell = new QWidget(&sheet);
      cell->setAutoFillBackground(true);
      cell->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(background)));
      auto* line = new QGridLayout(cell);
      line->setContentsMargins(16, 8, 16, 8);
      auto* name = new QLabel(QString::fromLatin1(states[row].second), cell);
      name->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(caption)));
      name->setMinimumWidth(72);
      // The dark header passes no colour (white while syncing); the light one its own.
      const std::optional<QColor> syncing = column == 0 ? std::nullopt : std::optional<QColor>(QColor(0x37, 0x47, 0x4F));
      auto* button = new kestrio::SettingsSyncButton(kestrio::l10n::AppLocalizations(), syncing, cell);
      button->setStatus(states[row].first);
      line->addWidget(name, 0, 0);
      line->addWidget(button, 0, 1, Qt::AlignLeft);
      line->setColumnStretch(1, 1);
      grid->addWidget(cell, row, column);
    }
  }
  sheet.resize(560, 6 * 44);
  sheet.show();
  QApplication::processEvents();
  return sheet.grab().save(out) ? 0 : 1;
}
