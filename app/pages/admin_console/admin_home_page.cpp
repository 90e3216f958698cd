#include "app/pages/admin_console/admin_home_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/guards/auth_session_source.h"
#include "app/pages/admin_console/console_widgets.h"
#include "app/repos/console/console_repo.h"
#include "app/theme/theme_style.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

// One console area: icon, title and description of at most two lines; the card taps.
class AdminHomeCard : public QFrame {
 public:
  AdminHomeCard(QWidget* parent, const QString& glyph, const QString& title, const QString& description,
                std::function<void()> onTap)
      : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("adminCard"));
    setThemeRole(this, theme_role::kCard);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(150);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    auto* icon = new QLabel(glyph, this);
    icon->setStyleSheet(QStringLiteral("font-size: 40px;"));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("cardTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setMaximumHeight(heading->fontMetrics().lineSpacing() * 2 + 8);
    heading->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    column->addWidget(heading);
    auto* text = new QLabel(description, this);
    text->setObjectName(QStringLiteral("cardDescription"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 4);
    text->setStyleSheet(QStringLiteral("color: #8a8a8a;"));
    column->addWidget(text);
    column->addStretch();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

const QString kAdminHomeTag = QStringLiteral("AdminHome");

}  // namespace

AdminHomePage::AdminHomePage(supabase::SupabaseClient& client, AuthSessionSource* auth, ConsoleNav nav,
                             QWidget* parent)
    : QWidget(parent), repo_(std::make_unique<ConsoleAccountsRepo>(client)), auth_(auth), nav_(std::move(nav)) {
  setObjectName(QStringLiteral("adminHomePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new ConsoleTitleBar(QString(), this);
  bar_->hide();
  connect(bar_, &ConsoleTitleBar::backRequested, this, [this] {
    if (!nav_.back || !nav_.back()) nav_.go(QStringLiteral("/landing"));
  });
  layout->addWidget(bar_);
  stack_ = new QStackedWidget(this);
  auto* checking = new QWidget(stack_);
  auto* checkingColumn = new QVBoxLayout(checking);
  auto* spinner = new QProgressBar(checking);
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(160, 6);
  checkingColumn->addWidget(spinner, 0, Qt::AlignCenter);
  stack_->addWidget(checking);
  stack_->addWidget(buildConsole());
  stack_->addWidget(buildDenied());
  layout->addWidget(stack_, 1);
  QCoro::connect(checkSuperAdmin(), this, [] {});
}

AdminHomePage::~AdminHomePage() = default;

QString AdminHomePage::view() const {
  static const char* const names[] = {"checking", "console", "denied"};
  return QString::fromLatin1(names[stack_->currentIndex()]);
}

QWidget* AdminHomePage::buildConsole() {
  auto* page = new QWidget(stack_);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setSpacing(16);
  struct Area {
    const char* glyph;
    const char* title;
    const char* description;
    const char* route;
  };
  static const Area areas[] = {
      {"\U0001F3E2", "Manage Organizations", "Create, edit, and delete organizations", "/admin/organizations"},
      {"\U0001F465", "User Management", "Manage user roles and permissions", "/admin/users"},
      {"\u2699\uFE0F", "Platform Settings", "Configure platform-wide settings", "/admin/settings"},
      {"\U0001F3EA", "Store Requests", "Review and approve store requests", "/admin/store-requests"},
  };
  int at = 0;
  for (const Area& area : areas) {
    const QString route = QString::fromLatin1(area.route);
    auto* card = new AdminHomeCard(page, QString::fromUtf8(area.glyph), QString::fromLatin1(area.title),
                                   QString::fromLatin1(area.description), [this, route] { nav_.push(route); });
    card->setProperty("route", route);
    grid->addWidget(card, at / 2, at % 2);
    ++at;
  }
  grid->setRowStretch(2, 1);
  return page;
}

QWidget* AdminHomePage::buildDenied() {
  auto* page = new QWidget(stack_);
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  auto addLine = [page, column](const QString& text, const QString& style, const char* name) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    column->addWidget(label);
  };
  addLine(QStringLiteral("\U0001F512"), QStringLiteral("font-size: 56px;"), "lockIcon");
  addLine(QStringLiteral("Super Admin Access Required"), QStringLiteral("font-size: 20px; font-weight: 600;"),
          "deniedTitle");
  addLine(QStringLiteral("You do not have permission to access this area."), QStringLiteral("color: #8a8a8a;"),
          "deniedText");
  auto* button = new QPushButton(QStringLiteral("\u2190  Back to Login Options"), page);
  button->setObjectName(QStringLiteral("backToLogin"));
  setThemeRole(button, theme_role::kFilledButton);
  connect(button, &QPushButton::clicked, this, [this] { QCoro::connect(backToLoginOptions(), this, [] {}); });
  column->addSpacing(16);
  column->addWidget(button, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

QCoro::Task<void> AdminHomePage::checkSuperAdmin() {
  QPointer<AdminHomePage> self(this);
  supabase::ApiResult<bool> answer = co_await repo_->isSuperAdmin();
  if (!self) co_return;
  if (!answer.ok()) loge(kAdminHomeTag, QStringLiteral("Error checking super admin: %1").arg(answer.error().toString()));
  const bool allowed = answer.ok() && *answer;
  bar_->setSubtitle(QString());
  if (allowed) {
    bar_->setTitle(QStringLiteral("Platform Administration"));
    bar_->setBackVisible(true);
    stack_->setCurrentIndex(1);
  } else {
    bar_->setTitle(QStringLiteral("Access Denied"));
    bar_->setBackVisible(false);
    stack_->setCurrentIndex(2);
  }
  bar_->show();
}

QCoro::Task<void> AdminHomePage::backToLoginOptions() {
  QPointer<AdminHomePage> self(this);
  auto go = nav_.go;
  if (auth_) {
    const SignOutResult done = co_await auth_->signOut();
    if (!done.ok()) logw(kAdminHomeTag, QStringLiteral("Sign-out not confirmed by the backend"));
  }
  if (self) go(QStringLiteral("/landing"));
}

}  // namespace kestrio
