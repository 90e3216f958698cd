#pragma once
// Demo menus: each card replaces the store's whole "menu" document by a preset menu.
#include <qcoro/qcorotask.h>
#include <QFrame>
#include <QString>
#include <vector>

#include "app/apps/admin/customization/customization_env.h"
#include "kestrio/json.h"

class QPushButton;
class QLabel;

namespace kestrio {

struct _Preset {
  QString name;
  QString description;
  QString icon;       // glyph
  QString assetPath;  // a JSON file of menu data; empty: the blank menu
};

// The two offered presets, Japanese Cuisine first, named in the given language.
std::vector<_Preset> menuPresets(const l10n::AppLocalizations& texts = l10n::AppLocalizations());
// The blank menu data: the root "POS" alone, no modifiers.
Json blankMenuData();

// The preset's menu data: the asset read and decoded as a JSON object, or the blank
// menu. Throws std::runtime_error with the reason for an unreadable asset or one that
// is not an object.
QCoro::Task<Json> _resolveMenuData(_Preset preset);

class _PresetCard : public QFrame {
  Q_OBJECT
 public:
  _PresetCard(_Preset preset, CustomizationEnv env, QWidget* parent = nullptr);

  const _Preset& preset() const { return preset_; }
  bool busy() const { return busy_; }
  QPushButton* loadButton() const { return load_; }

  QCoro::Task<> _load();

 private:
  void redraw();

  _Preset preset_;
  CustomizationEnv env_;
  bool busy_ = false;
  QPushButton* load_;
  QLabel* ring_;
};

class PresetsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PresetsPanel(CustomizationEnv env, QWidget* parent = nullptr);
  const std::vector<_PresetCard*>& cards() const { return cards_; }

 private:
  std::vector<_PresetCard*> cards_;
};

}  // namespace kestrio
