#pragma once
// The frame around a store's public ordering site (its landing page and its ordering
// page): one guest boundary for both, so the guest keeps one context and one order
// session between them, and the site's own look whatever the store's theme.
#include <QWidget>
#include <functional>

#include "app/store/public_store_boundary.h"

namespace kestrio {

class PublicOnlineOrderShell : public QWidget {
  Q_OBJECT
 public:
  // child: the nested navigator of the shell's routes, made once the store opened.
  using ChildFactory = std::function<QWidget*(QWidget* parent)>;
  PublicOnlineOrderShell(QString storeId, PublicStoreBoundary::Deps deps, ChildFactory child,
                         QWidget* parent = nullptr);
  ~PublicOnlineOrderShell() override;

  PublicStoreBoundary* boundary() const { return boundary_; }
  // The frame the child sits in, in the site's look; none until the store opened.
  QWidget* frame() const { return frame_; }

 private:
  QWidget* build(StoreProviders& providers, QWidget* parent);
  void restyle();

  ChildFactory makeChild_;
  PublicStoreBoundary* boundary_;
  QWidget* frame_ = nullptr;
};

}  // namespace kestrio
