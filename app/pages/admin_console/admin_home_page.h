#pragma once
// "/admin/login": the platform console's entry. It asks the backend once whether the
// account is a super administrator, then offers the four console areas or refuses.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>

class QStackedWidget;

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class AuthSessionSource;
class ConsoleAccountsRepo;
class ConsoleTitleBar;

// How the console pages move: go replaces the location, push stacks it, back pops
// and answers false when nothing is behind the page.
struct ConsoleNav {
  std::function<void(const QString&)> go;
  std::function<void(const QString&)> push;
  std::function<bool()> back;
  std::function<bool()> canGoBack;
};

class AdminHomePage : public QWidget {
  Q_OBJECT
 public:
  // `client` must outlive the page; `auth` (may be null) signs the account out.
  AdminHomePage(supabase::SupabaseClient& client, AuthSessionSource* auth, ConsoleNav nav, QWidget* parent = nullptr);
  ~AdminHomePage() override;

  // "checking", "console" or "denied" (for tests).
  QString view() const;
  ConsoleTitleBar* titleBar() const { return bar_; }

 private:
  QCoro::Task<void> checkSuperAdmin();
  QCoro::Task<void> backToLoginOptions();
  QWidget* buildConsole();
  QWidget* buildDenied();

  std::unique_ptr<ConsoleAccountsRepo> repo_;
  AuthSessionSource* auth_;
  ConsoleNav nav_;
  ConsoleTitleBar* bar_ = nullptr;
  QStackedWidget* stack_ = nullptr;
};

}  // namespace kestrio
