#pragma once
// The frame of the pages that edit one store document by their own keys and a "Save
// Settings" button: the app bar with the document's sync button and the toggles, the
// snacks, and the save that lays the page's keys over the document's data. The snack
// follows the finished write, so a failed one is said as such.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/apps/admin/common/admin_settings_page.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class AppBar;
class SettingsSyncMixin;
class SnackBarHost;

class OptionsPageFrame : public QWidget {
  Q_OBJECT
 public:
  ~OptionsPageFrame() override;

  AppBar* appBar() const { return bar_; }
  QWidget* syncButton() const { return syncButton_; }  // null without a sync service
  SettingsSyncMixin* syncMixin() const { return sync_; }
  QString lastSnack() const { return lastSnack_; }
  std::optional<QColor> lastSnackColour() const { return lastSnackColour_; }
  SettingSession& document() const { return *deps_.document; }

  // The page's keys over a copy of the document's data, written and marked for sync;
  // true once written. `savedText` is the snack of a finished write.
  QCoro::Task<bool> saveKeys(Json keys, QString savedText);

  void snack(const QString& message, std::optional<QColor> background = std::nullopt, int durationMs = 0);

 protected:
  OptionsPageFrame(AdminPageDeps deps, std::string documentKey, const QString& title, QWidget* parent);

  QVBoxLayout* column() const { return column_; }
  const AdminPageDeps& deps() const { return deps_; }
  const l10n::AppLocalizations& texts() const;
  // "Save Settings" with its save icon, 200 by 48.
  QPushButton* makeSaveButton(QWidget* parent);
  // A bottom bar with the save button at the right.
  QWidget* makeSaveBar(QPushButton* save);
  // The scrolling body the page's cards go into (their parent is the body's widget).
  QVBoxLayout* addScrollBody();
  // Ends the body and adds the bottom bar whose "Save Settings" runs `save`.
  void addSaveBar(QVBoxLayout* body, std::function<void()> save);

 private:
  AdminPageDeps deps_;
  QVBoxLayout* column_;
  AppBar* bar_;
  SettingsSyncMixin* sync_;
  QWidget* syncButton_ = nullptr;
  SnackBarHost* snacks_;
  QString lastSnack_;
  std::optional<QColor> lastSnackColour_;
  bool saving_ = false;
};

namespace admin {
// A card with an icon and a bold title; its body goes into the returned column.
QVBoxLayout* optionsCard(QWidget* parent, QVBoxLayout* into, const QString& icon, const QString& title,
                         const char* objectName);
// A switch line: the title, the line under it and the switch at the right.
QCheckBox* optionsSwitch(QWidget* parent, QVBoxLayout* into, const QString& title, const QString& subtitle,
                         const char* objectName);
QWidget* optionsDivider(QWidget* parent);
}  // namespace admin

}  // namespace kestrio
