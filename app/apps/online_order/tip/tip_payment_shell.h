#pragma once
// The frame of the tip page: opens the tip page's own box of the store, loads the store's
// public context on it and shows the page in the online site's look. No order session
// and no sign-in: a tip needs neither.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/store/public_store_boundary.h"

class QLabel;
class QStackedLayout;

namespace kestrio {

class PublicStoreContext;
class StoreProviders;

class TipPaymentShell : public QWidget {
  Q_OBJECT
 public:
  // The boundary's dependencies; the order session maker is not used.
  using Deps = PublicStoreBoundary::Deps;
  using ChildFactory = std::function<QWidget*(StoreProviders& providers, QWidget* parent)>;
  TipPaymentShell(QString storeId, Deps deps, ChildFactory child, QWidget* parent = nullptr);
  ~TipPaymentShell() override;

  const QString& storeId() const { return storeId_; }
  bool isOpen() const;
  QString pageText() const;  // the error page's text, empty otherwise
  QWidget* child() const { return child_; }
  // The frame the page sits in, in the site's look; none until the store opened.
  QWidget* frame() const { return frame_; }
  PublicStoreContext* context() const;

 signals:
  void settled();

 private:
  struct Opened;
  QCoro::Task<> prime(std::shared_ptr<Opened> opened);
  void showError(const QString& text);
  void showChild();
  void restyle();

  QString storeId_;
  Deps deps_;
  ChildFactory makeChild_;
  QStackedLayout* stack_;
  QWidget* progressPage_;
  QLabel* errorLabel_;
  QWidget* frame_ = nullptr;
  QWidget* child_ = nullptr;
  std::shared_ptr<Opened> opened_;
  std::unique_ptr<StoreProviders> providers_;
};

}  // namespace kestrio
