#pragma once
// The open store's theme and UI locale, read from its context for the store shell.
#include "app/theme/store_look.h"

namespace kestrio {

class StoreContext;

class StoreContextLook final : public StoreLook {
  Q_OBJECT
 public:
  // The context must outlive the look.
  explicit StoreContextLook(StoreContext& context, QObject* parent = nullptr);

  QString themeName() const override;
  QLocale locale() const override;
  QCoro::Task<void> setTheme(QString name) override;

 private:
  StoreContext& context_;
};

}  // namespace kestrio
