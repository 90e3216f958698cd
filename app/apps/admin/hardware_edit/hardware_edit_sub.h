#pragma once
// The store's hardware administration as far as it is built: the "Pax" entry and its
// "Configure Current Station" action, which opens the terminal test console.
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace kestrio {

class Preferences;
class _CommSettingsDialog;

namespace poslink {
class CommSettingViewModel;
}

class HardwareEditSub : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    // The store's current station, read when the dialog opens.
    std::function<QString()> station;
    poslink::CommSettingViewModel* commSettings = nullptr;
    Preferences* preferences = nullptr;
    std::function<void()> back;
  };
  explicit HardwareEditSub(Deps deps, QWidget* parent = nullptr);

  QToolButton* configureButton() const { return configure_; }
  // The "Pax" entry's action; null without the store's link settings.
  _CommSettingsDialog* _showCommSettingsDialog();
  _CommSettingsDialog* dialog() const;

 private:
  Deps deps_;
  QToolButton* configure_;
  QPointer<_CommSettingsDialog> dialog_;
};

}  // namespace kestrio
