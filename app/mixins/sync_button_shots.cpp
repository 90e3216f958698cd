// Renders the sync control in each status on the admin pages' dark header, without
// and with a page colour for the syncing look, at twice the size so the icons can be
// checked, and writes the PNG:  sync_button_shots <output file>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "app/mixins/settings_sync_button.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sync_button_states.png");
  using kestrio::SyncStatus;
  const std::pair<SyncStatus, const char*> states[] = {
      {SyncStatus::clean, "clean"}, {SyncStatus::dirty, "dirty"}, {SyncStatus::syncing, "syncing"},
      {SyncStatus::error, "error"}, {SyncStatus::stale, "stale"}, {SyncStatus::conflict, "conflict"},
  };
  QWidget sheet;
  auto* grid = new QGridLayout(&sheet);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  for (int column = 0; column < 2; ++column) {
    const char* background = "#263238";
    const char* caption = "#B0BEC5";
    for (int row = 0; row < 6; ++row) {
      auto* cell = new QWidget(&sheet);
      cell->setAutoFillBackground(true);
      cell->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(background)));
      auto* line = new QGridLayout(cell);
      line->setContentsMargins(16, 8, 16, 8);
      auto* name = new QLabel(QString::fromLatin1(states[row].second) + (column == 0 ? "" : " (page colour)"), cell);
      name->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(caption)));
      name->setMinimumWidth(column == 0 ? 64 : 120);
      // Most pages pass no colour (white while syncing); the menu editor its own.
      const std::optional<QColor> syncing =
          column == 0 ? std::nullopt : std::optional<QColor>(QColor(0xFF, 0xD5, 0x4F));
      auto* button = new kestrio::SettingsSyncButton(kestrio::l10n::AppLocalizations(), syncing, cell);
      button->setStatus(states[row].first);
      line->addWidget(name, 0, 0);
      line->addWidget(button, 0, 1, Qt::AlignLeft);
      line->setColumnStretch(1, 1);
      grid->addWidget(cell, row, column);
    }
  }
  sheet.resize(600, 6 * 40);
  sheet.show();
  QApplication::processEvents();
  return sheet.grab().save(out) ? 0 : 1;
}
