#pragma once
// The view the guest pages (online ordering, scan and order) sit in: opens the store's
// guest box, loads its public context, then the guest's order session, with a
// progress page for each wait and an error page when one fails.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <variant>

#include "app/state/store/guest_order_session.h"
#include "kestrio/json.h"

class QLabel;
class QStackedLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class LocalBox;
class PublicStoreContext;
class StoreBackend;
class StoreProviders;

class PublicStoreBoundary : public QWidget {
  Q_OBJECT
 public:
  using BoxOpener = std::function<std::shared_ptr<LocalBox>(const QString& name)>;
  using OrderSessionMaker = std::function<std::unique_ptr<GuestOrderSession>(
      std::shared_ptr<LocalBox> box, PublicStoreContext& context, const QString& storeId)>;
  struct Deps {
    StoreBackend& backend;         // must outlive the boundary
    BoxOpener openBox;             // none: the station's box store
    OrderSessionMaker makeOrders;  // none: the orders cannot be initialized
    // Kept for as long as the boundary or an opening in flight needs it: what the
    // backend and the maker are built over.
    std::shared_ptr<void> keep;
    // The guest's own backend client, offered to the pages (sign-in, codes, payments).
    supabase::SupabaseClient* client = nullptr;
  };
  // Over the guest pages' own backend client, which the boundary then owns: a guest's
  // sign-in lives in it and ends when the guest pages are left.
  static Deps guestDeps(std::unique_ptr<supabase::SupabaseClient> client);
  // Builds the guest pages over the provided context, menu and order session.
  using ChildFactory = std::function<QWidget*(StoreProviders& providers, QWidget* parent)>;

  PublicStoreBoundary(QString storeId, Deps deps, ChildFactory child, QWidget* parent = nullptr);
  ~PublicStoreBoundary() override;

  // Another store id forgets the open store (its box closes once it has opened) and
  // opens the new one.
  void setStoreId(const QString& storeId);
  const QString& storeId() const { return storeId_; }

  // The error page's text; empty while waiting or once open.
  QString pageText() const;
  bool isOpen() const;
  QWidget* child() const { return child_; }
  StoreProviders* providers() const { return providers_.get(); }
  PublicStoreContext* context() const;

 signals:
  // The store opened or a wait failed.
  void settled();

 private:
  struct Opened;
  QCoro::Task<> prime(std::shared_ptr<Opened> opened);
  void showError(const QString& text);
  void showChild();
  void forget();

  QString storeId_;
  Deps deps_;
  ChildFactory makeChild_;
  QStackedLayout* stack_;
  QWidget* progressPage_;
  QLabel* errorLabel_;
  QWidget* childPage_;
  QWidget* child_ = nullptr;
  // Shared with the opening in flight, so a store left mid-way is released when it resumes.
  std::shared_ptr<Opened> opened_;
  std::unique_ptr<StoreProviders> providers_;
};

}  // namespace kestrio
