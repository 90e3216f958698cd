#pragma once
// How long the store's snack messages stay on screen, 0 to 10 s (0 hides them).
#include <QWidget>

#include "app/apps/admin/customization/customization_env.h"

class QLabel;
class QSlider;

namespace kestrio {

class StoreSettingsSession;

class DisplayPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DisplayPanel(CustomizationEnv env, QWidget* parent = nullptr);

  int value() const { return value_; }
  QSlider* slider() const { return slider_; }
  QLabel* valueLabel() const { return label_; }

  // A move of the slider: shown, not written.
  void _onChanged(int value);
  // The end of a drag: written, then confirmed through the store's own snack duration.
  void _onChangeEnd(int value);

 private:
  void redraw();

  CustomizationEnv env_;
  StoreSettingsSession* store_ = nullptr;
  int value_ = 2;
  QSlider* slider_;
  QLabel* label_;
};

// "Hidden" for 0, "<n> sec" otherwise.
QString snackDurationText(int seconds, const l10n::AppLocalizations& texts);

}  // namespace kestrio
