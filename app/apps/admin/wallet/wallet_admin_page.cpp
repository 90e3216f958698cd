/*
 * Shows a store's points in three tabs (balance, transactions, services) and runs the purchase of
 * more. _loadData queries the backend, keeps the replies in members and calls render, which picks
 * the busy, error or tabs page of the stack and rebuilds the tabs from those members. A purchase
 * goes from the buy dialog to _processPayment, which records the payment, asks for a checkout
 * address, opens the checkout and reloads once paid. The network steps are coroutines and the page
 * may be deleted while one waits, so they test a QPointer to it before touching members again.
 */
#include "app/apps/admin/wallet/wallet_admin_page.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/admin_settings_page.h"
#include "app/apps/admin/wallet/wallet_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Whole dollars only: chips show and type the value cast to int, so 2.5 would be labelled $2. The
// order matters too, since setAmount matches chips_[i] with entry i.
constexpr double kWalletPageChips[] = {1, 5, 10, 20, 50};
// How long _processPayment waits after an unpaid checkout closes before it asks for the status one
// last time.
constexpr int kWalletPageLastCheckMs = 2000;

// Builds one scrolling tab and hands its content widget and column back through the pointers. The
// page keeps both, because the _build methods empty and refill the column while the scroll area
// itself stays.
QScrollArea* walletPageTab(QWidget* parent, QWidget** content, QVBoxLayout** column) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  *content = new QWidget;
  ui::setRole(*content, "page");
  *column = new QVBoxLayout(*content);
  (*column)->setContentsMargins(20, 16, 20, 16);
  (*column)->setSpacing(ui::metrics::gap);
  // QScrollArea wants the layout in place before setWidget; content laid out later may not become
  // visible. From here on the scroll area owns the content.
  scroll->setWidget(*content);
  return scroll;
}

// Takes the old cards off the page at once; a button among them may be the one whose
// click started the rebuild, so they are deleted later.
void walletPageDrop(QWidget* w) {
  w->hide();
  // Detaching also keeps findChild on the page to the new cards: they reuse the object names of
  // the old ones, which still exist until the event loop deletes them.
  w->setParent(nullptr);
  w->deleteLater();
}

// Empties a column down to one nested level: its own widgets, and the widgets of a row layout
// added straight to it. A layout inside such a row would not be searched. Cards need no deeper
// search, as their inner layouts go with the card widget.
void walletPageClear(QVBoxLayout* column) {
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) walletPageDrop(w);
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) walletPageDrop(w);
        delete inner;
      }
    }
    // For a nested row, item and l are the same object, so this deletes the row itself, after its
    // items were taken out. Stretches have neither widget nor layout and only need this delete.
    delete item;
  }
}

QLabel* walletPageLabel(const QString& text, const char* role, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  if (role) ui::setRole(label, role);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

QLabel* walletPageColored(const QString& text, const QString& color, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(
      QStringLiteral("color: %1;%2").arg(color, bold ? QStringLiteral(" font-weight: 600;") : QString()));
  return label;
}

// A round badge with a glyph on a tint of its colour.
QLabel* walletPageIcon(const QString& glyph, const QString& color, QWidget* parent, int size = 40) {
  auto* icon = new QLabel(glyph, parent);
  icon->setFixedSize(size, size);
  icon->setAlignment(Qt::AlignCenter);
  QColor tint(color);
  tint.setAlpha(40);
  // Half the size as radius gives a circle, and the glyph gets the same number as its font size:
  // 40 gives 20px for both, 48 gives 24px. The alpha is out of 255, so #1E88E5 becomes
  // rgba(30,136,229,40), a tint of about 16 percent.
  icon->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); color: %5; border-radius: %6px; font-size: %7px;")
                          .arg(tint.red())
                          .arg(tint.green())
                          .arg(tint.blue())
                          .arg(tint.alpha())
                          .arg(color)
                          .arg(size / 2)
                          .arg(size / 2));
  return icon;
}

QFrame* walletPageCard(const char* name) {
  auto* card = new QFrame;
  card->setObjectName(QString::fromLatin1(name));
  ui::setRole(card, "card");
  return card;
}

// The default for deps_.askAmount. exec() blocks in its own event loop until the dialog closes;
// the amount is read before the dialog leaves the stack, and closing it in any way but Pay gives
// nullopt.
std::optional<double> walletPageAskAmount(QWidget* page, const l10n::AppLocalizations& texts) {
  WalletBuyPointsDialog dialog(page, texts);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.amount();
}

std::optional<WalletManualCredit> walletPageAskCredit(QWidget* page, const l10n::AppLocalizations& texts) {
  WalletAddPointsDialog dialog(page, texts);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.credit();
}

// Prefers the bare message for snacks and the error page, and takes the error's full text only
// when there is no message.
QString walletPageError(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}

// The checker the checkout dialog calls: a plain function, so nothing it uses dies with
// the dialog's copy of the lambda.
QCoro::Task<std::optional<QString>> walletPageStatusOf(QPointer<WalletAdminPage> page, QString paymentId) {
  // The checkout may still ask after the page was deleted; it then gets the same nullopt as for a
  // status that could not be fetched.
  if (!page) co_return std::nullopt;
  std::optional<QString> status = co_await page->checkWalletPaymentStatus(paymentId);
  co_return status;
}

}  // namespace

// ---------------------------------------------------------------------------------------

WalletBuyPointsDialog::WalletBuyPointsDialog(QWidget* parent, l10n::AppLocalizations texts)
    : QDialog(parent), texts_(texts) {
  // Refers to the constructor's own parameter, so it serves only while the dialog is being built.
  // Code that runs later, such as setAmount, must read the member texts_ instead.
  const auto t = [&texts](const char* key) { return texts.text(QString::fromLatin1(key)); };
  setObjectName(QStringLiteral("walletBuyPoints"));
  setWindowTitle(t("wallet_buy_title"));
  auto* column = new QVBoxLayout(this);
  auto* content = new QWidget(this);
  content->setFixedWidth(380);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(walletPageLabel(t("wallet_buy_title"), "title", content));
  inner->addWidget(walletPageLabel(t("wallet_buy_hint"), "text", content));
  inner->addWidget(walletPageLabel(t("wallet_buy_rate"), "caption", content));
  auto* chipRow = new QHBoxLayout;
  for (double dollars : kWalletPageChips) {
    auto* chip = new QPushButton(QStringLiteral("$%1").arg(static_cast<int>(dollars)), content);
    chip->setObjectName(QStringLiteral("walletChip"));
    chip->setCheckable(true);
    ui::setRole(chip, "chip");
    connect(chip, &QPushButton::clicked, this, [this, dollars] {
      field_->setText(QString::number(static_cast<int>(dollars)));
      // Needed although setText already leads here through textChanged. That signal stays silent
      // when the text is the same: with 5 in the field, a click on the ticked $5 chip unticks it,
      // setText("5") changes nothing, and only this call ticks it again.
      setAmount(dollars);
    });
    chips_.push_back(chip);
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  inner->addLayout(chipRow);
  inner->addWidget(walletPageLabel(t("wallet_buy_amount"), "fieldlabel", content));
  auto* fieldRow = new QHBoxLayout;
  fieldRow->addWidget(walletPageLabel(QStringLiteral("$ "), "text", content));
  field_ = new QLineEdit(QStringLiteral("1"), content);
  field_->setObjectName(QStringLiteral("walletAmount"));
  field_->setPlaceholderText(QStringLiteral("1"));
  field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Dollars and at most two decimals: a purchase is whole cents.
  field_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,6}(\\.\\d{0,2})?$")), field_));
  fieldRow->addWidget(field_, 1);
  inner->addLayout(fieldRow);
  auto* receive = walletPageCard("walletReceive");
  auto* receiveRow = new QHBoxLayout(receive);
  receiveRow->addWidget(walletPageLabel(t("wallet_buy_receive"), "text", receive));
  receiveRow->addStretch(1);
  points_ = walletPageLabel(QString(), "strong", receive, "walletReceivePoints");
  receiveRow->addWidget(points_);
  inner->addWidget(receive);
  column->addWidget(content);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(t("dialog_cancel"), this);
  pay_ = new QPushButton(this);
  pay_->setObjectName(QStringLiteral("walletPay"));
  ui::setRole(pay_, "filled");
  buttons->addWidget(cancel_);
  buttons->addWidget(pay_);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(pay_, &QPushButton::clicked, this, [this] {
    // Accepting needs a payable amount, so whoever sees Accepted can rely on amount() passing
    // canPay.
    if (wallet::canPay(amount_)) accept();
  });
  // Every change of the text, cleared or typed, is the amount: the field never shows one
  // figure while Pay charges another.
  connect(field_, &QLineEdit::textChanged, this,
          [this](const QString& typed) { setAmount(wallet::parseAmount(typed)); });
  // Comes last because it writes to the chips, the points label and the Pay button, which must all
  // exist. The field was given its 1 before textChanged was connected, so nothing has set amount_
  // from it yet.
  setAmount(1);
}

// The one place where the amount changes, so the ticked chip, the points and the Pay button always
// follow the same number. An amount of 10 ticks the third chip and 7.5 ticks none; whole dollars
// are exact in a double, so == is enough. setChecked does not emit clicked, so ticking a chip does
// not lead back here.
void WalletBuyPointsDialog::setAmount(double amount) {
  amount_ = amount;
  for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(amount == kWalletPageChips[i]);
  points_->setText(wallet::filledIn(texts_.text(QStringLiteral("wallet_points_amount")),
                                    {QString::number(wallet::pointsForDollars(amount))}));
  pay_->setText(QStringLiteral("💳 ") + wallet::payLabel(amount, texts_));
  pay_->setEnabled(wallet::canPay(amount));
}

WalletAddPointsDialog::WalletAddPointsDialog(QWidget* parent, const l10n::AppLocalizations& texts) : QDialog(parent) {
  const auto t = [&texts](const char* key) { return texts.text(QString::fromLatin1(key)); };
  setObjectName(QStringLiteral("walletAddPoints"));
  setWindowTitle(t("wallet_add_title"));
  auto* column = new QVBoxLayout(this);
  auto* content = new QWidget(this);
  content->setFixedWidth(350);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(walletPageLabel(t("wallet_add_title"), "title", content));
  inner->addWidget(walletPageLabel(t("wallet_add_type"), "fieldlabel", content));
  type_ = new QComboBox(content);
  // The translated label is what the user sees; the code kept as item data is what credit()
  // returns and the backend receives.
  for (const auto& [code, label] : wallet::walletTypeChoices(texts)) type_->addItem(label, code);
  inner->addWidget(type_);
  inner->addWidget(walletPageLabel(t("wallet_add_amount"), "fieldlabel", content));
  auto* amountRow = new QHBoxLayout;
  amount_ = new QLineEdit(content);
  amount_->setObjectName(QStringLiteral("walletCreditAmount"));
  amount_->setPlaceholderText(t("wallet_add_amount_hint"));
  // A hint for on-screen keyboards, not a filter: other text can still be typed, and
  // wallet::manualAmount judges it after the dialog closes.
  amount_->setInputMethodHints(Qt::ImhDigitsOnly);
  amountRow->addWidget(amount_, 1);
  amountRow->addWidget(walletPageLabel(t("wallet_pts"), "caption", content));
  inner->addLayout(amountRow);
  inner->addWidget(walletPageLabel(t("wallet_add_note"), "fieldlabel", content));
  note_ = new QLineEdit(content);
  note_->setPlaceholderText(t("wallet_add_note_hint"));
  inner->addWidget(note_);
  column->addWidget(content);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(t("dialog_cancel"), this);
  add_ = new QPushButton(t("wallet_add_title"), this);
  ui::setRole(add_, "filled");
  buttons->addWidget(cancel);
  buttons->addWidget(add_);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(add_, &QPushButton::clicked, this, &QDialog::accept);
  amount_->setFocus();
}

// Returns the amount as typed, without parsing. The page parses it, so a wrong amount is reported
// there in a snack after the dialog has closed.
WalletManualCredit WalletAddPointsDialog::credit() const {
  return {type_->currentData().toString(), amount_->text(), note_->text()};
}

// ---------------------------------------------------------------------------------------

WalletAdminPage::WalletAdminPage(WalletAdminPageDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  // The shell supplies the texts, the theme and the refresh bar, and is used without further null
  // checks, so a missing one stops construction here.
  if (!deps_.shell) throw std::logic_error("wallet page built without its store frame");
  setObjectName(QStringLiteral("walletAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // Steps left empty in deps get their real dialogs here; a caller that fills them in can run the
  // flows without opening one. These two lambdas may hold this, since they are stored in the
  // page's own deps_.
  if (!deps_.askAmount) deps_.askAmount = [this](QWidget* page) { return walletPageAskAmount(page, texts()); };
  if (!deps_.askCredit) deps_.askCredit = [this](QWidget* page) { return walletPageAskCredit(page, texts()); };
  if (!deps_.checkout) {
    // A copy taken by value, so the checkout lambda does not reach back into the page for its
    // settings.
    const CodePayCheckoutDeps checkoutDeps = deps_.checkoutDeps;
    deps_.checkout = [checkoutDeps](QString url, QWidget* page, QString paymentId, CodePayCheckoutOptions options) {
      return CodePayCheckoutDialog::show(std::move(url), page, std::move(paymentId), std::move(options), checkoutDeps);
    };
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The refresh bar's callback and the queued first load hold this guarded pointer rather than
  // this, and do nothing once the page is deleted.
  QPointer<WalletAdminPage> self(this);
  const AdminRefreshBar made =
      buildAdminRefreshBar(this, column, *deps_.shell, texts().text(QStringLiteral("wallet_title")),
                           QStringLiteral("walletRefresh"), deps_.back, deps_.actions, [self](const QString& text) {
                             if (self) self->_showSnack(text);
                           });
  bar_ = made.bar;
  refresh_ = made.refresh;
  snacks_ = new SnackBarHost(this);
  connect(refresh_, &QToolButton::clicked, this, [this] { _loadData(); });

  stack_ = new QStackedWidget(this);
  // The order of addWidget fixes the indexes render switches to: 0 busy, 1 error, 2 tabs.
  stack_->addWidget(buildAdminBusyPage(stack_, QStringLiteral("walletLoading")));

  auto* failed = new QWidget(stack_);
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->addStretch(1);
  auto* errorIcon = walletPageLabel(QStringLiteral("⚠"), "error", failed);
  errorIcon->setStyleSheet(QStringLiteral("font-size: 48px;"));
  failedColumn->addWidget(errorIcon, 0, Qt::AlignCenter);
  errorLabel_ = walletPageLabel(QString(), "error", failed, "walletError");
  errorLabel_->setWordWrap(true);
  errorLabel_->setAlignment(Qt::AlignCenter);
  failedColumn->addWidget(errorLabel_);
  retry_ = new QPushButton(texts().text(QStringLiteral("wallet_retry")), failed);
  ui::setRole(retry_, "filled");
  failedColumn->addWidget(retry_, 0, Qt::AlignCenter);
  failedColumn->addStretch(1);
  stack_->addWidget(failed);
  connect(retry_, &QPushButton::clicked, this, [this] { _loadData(); });

  // Built once and kept for the page's life; a render replaces only what is inside each tab's
  // column, so the selected tab survives a reload.
  tabs_ = new QTabWidget(stack_);
  tabs_->setObjectName(QStringLiteral("walletTabs"));
  tabs_->addTab(walletPageTab(tabs_, &balanceContent_, &balanceColumn_),
                QStringLiteral("👛  ") + texts().text(QStringLiteral("pay_balance")));
  tabs_->addTab(walletPageTab(tabs_, &transactionsContent_, &transactionsColumn_),
                QStringLiteral("🧾  ") + texts().text(QStringLiteral("wallet_transactions")));
  tabs_->addTab(walletPageTab(tabs_, &servicesContent_, &servicesColumn_),
                QStringLiteral("🏷  ") + texts().text(QStringLiteral("wallet_services")));
  stack_->addWidget(tabs_);
  column->addWidget(stack_, 1);

  // The style sheet holds plain colour values, so it has to be written again on each theme change.
  const auto styleTabs = [this] {
    const ui::Palette& palette = ui::paletteFor(deps_.shell->themeData());
    tabs_->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }"
                       "QTabBar::tab { color: %2; background: transparent; padding: 10px 22px;"
                       " border: none; border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }")
            .arg(ui::css(palette.outlineVariant), ui::css(palette.onSurfaceVariant), ui::css(palette.primary)));
  };
  styleTabs();
  connect(&deps_.shell->themeNotifier(), &ThemeNotifier::changed, this, [styleTabs] { styleTabs(); });
  // Must follow the creation of the stack, the error label and all three columns, since render may
  // switch to a page or refill every tab.
  render();
  // The first load runs once the page is on screen.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->_loadData();
      },
      Qt::QueuedConnection);
}

WalletAdminPage::~WalletAdminPage() = default;

const l10n::AppLocalizations& WalletAdminPage::texts() const { return deps_.shell->localizations(); }

void WalletAdminPage::_showSnack(const QString& text) {
  // A page that is not on screen drops the message altogether: lastSnack_ keeps its old value as
  // well.
  if (!isVisible()) return;
  lastSnack_ = text;
  showSnack(*snacks_, deps_.storeSettings, text);
}

// Loads everything the page shows, one call after another: super admin, wallet set-up, balance,
// the current transactions page, prices. The first failure skips the calls after it. Balance,
// transactions and services are replaced only when every needed reply is in, so a failed load
// leaves the earlier figures in the members while the error page shows.
QCoro::Task<> WalletAdminPage::_loadData() {
  QPointer<WalletAdminPage> self(this);
  loading_ = true;
  error_.reset();
  render();
  // Without a client the page shows its error page, and Retry leads back here.
  if (!deps_.client) {
    loading_ = false;
    error_ = QStringLiteral("no backend");
    render();
    co_return;
  }
  const Json store{{"p_store_id", deps_.storeId.toStdString()}};
  const QString superFn = QStringLiteral("is_super_admin");
  auto superQuery = deps_.client->rpc(superFn);
  auto superReply = co_await superQuery.execute();
  if (!self) co_return;
  // A failed call counts as a plain admin and does not fail the load: the page still opens, only
  // without the manual add button. The && keeps data from being read on an error.
  superAdmin_ = superReply.ok() && wallet::superAdminAnswer(superReply->data);

  std::optional<QString> failure;
  const QString initFn = QStringLiteral("init_store_wallet");
  auto initQuery = deps_.client->rpc(initFn, store);
  auto initReply = co_await initQuery.execute();
  if (!self) co_return;
  // Only success matters here; the reply's data is not used. A failure makes the calls below skip
  // themselves, and its text ends up on the error page.
  if (!initReply.ok()) failure = walletPageError(initReply.error());
  Json balance, txs, services;
  if (!failure) {
    const QString fn = QStringLiteral("get_wallet_balance");
    auto query = deps_.client->rpc(fn, store);
    auto reply = co_await query.execute();
    if (!self) co_return;
    if (!reply.ok())
      failure = walletPageError(reply.error());
    else
      balance = reply->data;
  }
  if (!failure) {
    const QString fn = QStringLiteral("get_wallet_transactions");
    // The offset follows pageIndex_, so a refresh stays on the page the user was looking at. With
    // 20 rows to a page, index 2 would ask from row 40.
    const Json args{{"p_store_id", deps_.storeId.toStdString()},
                    {"p_limit", wallet::kTransactionsPerPage},
                    {"p_offset", pageIndex_ * wallet::kTransactionsPerPage}};
    auto query = deps_.client->rpc(fn, args);
    auto reply = co_await query.execute();
    if (!self) co_return;
    if (!reply.ok())
      failure = walletPageError(reply.error());
    else
      txs = reply->data;
  }
  if (!failure) {
    const QString fn = QStringLiteral("get_service_pricing");
    const Json args{{"p_active_only", true}};
    auto query = deps_.client->rpc(fn, args);
    auto reply = co_await query.execute();
    if (!self) co_return;
    if (!reply.ok())
      failure = walletPageError(reply.error());
    else
      services = reply->data;
  }
  if (failure) {
    error_ = *failure;
    loading_ = false;
    render();
    emit loaded();
    co_return;
  }
  // Any other kind of reply, null included, becomes an empty object, so the balance tab shows its
  // card for no wallets instead of failing on a lookup.
  balance_ = balance.is_object() ? balance : Json::object();
  // A reply that is no object leaves the earlier rows and total as they are, while an object
  // without a transactions array empties the list. Services, below, are cleared in either case.
  if (txs.is_object()) {
    transactions_.clear();
    if (txs.contains("transactions") && txs["transactions"].is_array())
      for (const Json& tx : txs["transactions"]) transactions_.push_back(tx);
    total_ = wallet::points(txs, "total");
  }
  services_.clear();
  if (services.is_array())
    for (const Json& s : services) services_.push_back(s);
  loading_ = false;
  render();
  emit loaded();
}

// Fetches the page pageIndex_ points at and puts it in place of the rows held, without adding to
// them. Only the transactions tab is rebuilt, so the other tabs and the stack stay as they are. A
// failure gives a snack rather than the error page of _loadData.
QCoro::Task<> WalletAdminPage::_loadMoreTransactions() {
  QPointer<WalletAdminPage> self(this);
  if (!deps_.client) co_return;
  const QString fn = QStringLiteral("get_wallet_transactions");
  const Json args{{"p_store_id", deps_.storeId.toStdString()},
                  {"p_limit", wallet::kTransactionsPerPage},
                  {"p_offset", pageIndex_ * wallet::kTransactionsPerPage}};
  auto query = deps_.client->rpc(fn, args);
  auto reply = co_await query.execute();
  if (!self) co_return;
  if (!reply.ok()) {
    _showSnack(
        wallet::filledIn(texts().text(QStringLiteral("wallet_load_tx_failed")), {walletPageError(reply.error())}));
    emit loaded();
    co_return;
  }
  if (reply->data.is_object()) {
    transactions_.clear();
    if (reply->data.contains("transactions") && reply->data["transactions"].is_array())
      for (const Json& tx : reply->data["transactions"]) transactions_.push_back(tx);
    total_ = wallet::points(reply->data, "total");
    _buildTransactionsTab();
  }
  emit loaded();
}

void WalletAdminPage::changePage(int delta) {
  const int pages = wallet::pageCount(total_);
  const int next = pageIndex_ + delta;
  // Steps past either end are ignored: with two pages the last index is 1, so from there +1 gives
  // 2 and returns. The index therefore changes only to a page that total_ allows.
  if (next < 0 || next > pages - 1) return;
  pageIndex_ = next;
  // The label and buttons move before the rows arrive, so a further click is already judged from
  // the new page.
  updatePager();
  // The task is not awaited: a QCoro task starts when called and runs on after its Task object is
  // dropped. The same holds for the click handlers that call _loadData.
  _loadMoreTransactions();
}

QCoro::Task<> WalletAdminPage::_showBuyPointsDialog() {
  const std::optional<double> amount = deps_.askAmount(this);
  // canPay is asked again because the amount may come from a replaced askAmount, which need not
  // make the checks of the dialog.
  if (!amount || !wallet::canPay(*amount)) co_return;
  co_await _processPayment(*amount);
}

// Pauses the caller for ms without blocking the event loop. The timer does not resume the
// coroutine itself: it emits lastCheckDue, and the coroutine waits for that signal, so any other
// emission of it ends the pause as well.
QCoro::Task<> WalletAdminPage::wait(int ms) {
  QPointer<WalletAdminPage> self(this);
  // A local of the coroutine, so the timer stays alive in its frame while the signal is awaited.
  std::unique_ptr<Timer> timer = (deps_.timers ? *deps_.timers : qtTimers()).create();
  timer->start(std::chrono::milliseconds(ms), false, [self] {
    if (self) emit self->lastCheckDue();
  });
  co_await qCoro(this, &WalletAdminPage::lastCheckDue);
}

// Takes one purchase from the chosen amount to the new balance: record the payment, ask for the
// checkout address, let the user pay, check once more if the dialog says unpaid, then reload. Each
// step runs only if the one before it succeeded.
QCoro::Task<> WalletAdminPage::_processPayment(double amount) {
  QPointer<WalletAdminPage> self(this);
  // Made once and used throughout: this id ties together the recorded payment, the checkout and
  // every later status question.
  const QString paymentId = wallet::newPaymentId();
  // Whole cents once; the points and both amounts sent are these, so the backend's own
  // rounding of the amount gives the same points.
  const std::int64_t points = wallet::purchaseCents(amount);
  // The parameter is overwritten so that the calls below can only see the rounded amount. For 20
  // dollars, points is 2000 and amount is set back to 20.
  amount = centsToDollars(points);
  const QString tag = QStringLiteral("WalletPayment");
  logd(tag,
       QStringLiteral("Starting checkout: store=%1, amount=$%2, points=%3").arg(deps_.storeId).arg(amount).arg(points));
  // Logs in any case but shows the snack only if the page still exists, which is why it holds self
  // and its own copy of the tag.
  const auto fail = [self, tag](const QString& error) {
    logw(tag, QStringLiteral("Error: %1").arg(error));
    if (self) self->_showSnack(wallet::filledIn(self->texts().text(QStringLiteral("wallet_payment_failed")), {error}));
  };
  if (!deps_.client) {
    fail(QStringLiteral("no backend"));
    co_return;
  }
  const QString createFn = QStringLiteral("create_wallet_payment");
  const Json createArgs{{"p_store_id", deps_.storeId.toStdString()},
                        {"p_payment_id", paymentId.toStdString()},
                        {"p_amount_usd", amount},
                        {"p_points", points}};
  // The payment is recorded before a checkout is asked for, so its id is known to the backend by
  // then. If this fails, the purchase ends with no checkout opened.
  auto createQuery = deps_.client->rpc(createFn, createArgs);
  auto created = co_await createQuery.execute();
  if (!self) co_return;
  if (!created.ok()) {
    fail(walletPageError(created.error()));
    co_return;
  }
  const QString checkoutFn = QStringLiteral("wallet-checkout");
  const Json checkoutBody{
      {"store_id", deps_.storeId.toStdString()}, {"amount", amount}, {"payment_id", paymentId.toStdString()}};
  auto reply = co_await deps_.client->functions().invoke(checkoutFn, checkoutBody);
  if (!self) co_return;
  int status = 0;
  Json body;
  if (reply.ok()) {
    status = reply->status;
    body = reply->json;
  } else if (reply.error().kind == supabase::SupabaseError::Kind::http) {
    // A refusal of the function carries its own status and body.
    status = reply.error().status;
    const QByteArray details = reply.error().details.toUtf8();
    // The last argument turns exceptions off: details that are not JSON, such as an HTML page,
    // give a discarded value, which is made null so that dump() and checkoutOutcome work on an
    // ordinary one.
    body = Json::parse(details.constData(), details.constData() + details.size(), nullptr, false);
    if (body.is_discarded()) body = nullptr;
  } else {
    // Other kinds of error carry no answer from the function to read, so the purchase stops here
    // with the error's own text.
    fail(walletPageError(reply.error()));
    co_return;
  }
  logd(tag,
       QStringLiteral("Checkout response: status=%1, data=%2").arg(status).arg(QString::fromStdString(body.dump())));
  // No checkout opens over a page that is no longer on screen; the purchase ends here without a
  // message.
  if (!isVisible()) co_return;
  const wallet::CheckoutOutcome outcome = wallet::checkoutOutcome(status, body, texts());
  // An outcome has either an address to open or, with the address empty, a snack that says why
  // there is none.
  if (outcome.url.isEmpty()) {
    _showSnack(outcome.snack);
    co_return;
  }
  CodePayCheckoutOptions options;
  options.customStatusChecker = [self, paymentId] { return walletPageStatusOf(self, paymentId); };
  auto checkout = deps_.checkout(outcome.url, this, paymentId, options);
  bool paid = co_await std::move(checkout);
  if (!self) co_return;
  if (!paid) {
    // An approval that lands just after the dialog closed still counts.
    co_await wait(kWalletPageLastCheckMs);
    if (!self) co_return;
    const std::optional<QString> last = co_await checkWalletPaymentStatus(paymentId);
    if (!self) co_return;
    // An empty optional is unequal to any string, so a status that could not be fetched counts as
    // unpaid.
    paid = last == QStringLiteral("APPROVED");
  }
  if (paid && isVisible()) {
    // Shown before the reload, while the page is known to be visible; the reload then waits on
    // several calls and brings in the new balance.
    _showSnack(wallet::filledIn(texts().text(QStringLiteral("wallet_purchased")), {QString::number(points)}));
    co_await _loadData();
  }
  // Sent for paid and unpaid checkouts alike, but not by the earlier exits, where no checkout was
  // opened. self is tested once more because the page may have gone during the reload.
  if (self) emit purchaseFinished();
}

// Asks the backend for the state of one payment, both for the checkout dialog's checker and for
// the last check in _processPayment. No client or a failed call gives nullopt and at most a log
// line, never a snack. The id is taken by value, so the coroutine owns it across the wait, and no
// member is touched after that wait.
QCoro::Task<std::optional<QString>> WalletAdminPage::checkWalletPaymentStatus(QString paymentId) {
  QPointer<WalletAdminPage> self(this);
  if (!deps_.client) co_return std::nullopt;
  const QString fn = QStringLiteral("get_wallet_payment_status");
  const Json args{{"p_payment_id", paymentId.toStdString()}};
  auto query = deps_.client->rpc(fn, args);
  auto reply = co_await query.execute();
  if (!reply.ok()) {
    logd(QStringLiteral("WalletPayment"), QStringLiteral("Poll error: %1").arg(walletPageError(reply.error())));
    co_return std::nullopt;
  }
  std::optional<QString> status = wallet::paymentStatus(reply->data);
  co_return status;
}

// Credits points by hand. The dialog returns raw text, so the amount is parsed here; a wrong one
// gives a snack and ends the flow without a call.
QCoro::Task<> WalletAdminPage::_showAddPointsDialog() {
  QPointer<WalletAdminPage> self(this);
  const std::optional<WalletManualCredit> credit = deps_.askCredit(this);
  if (!credit) co_return;
  const std::optional<int> amount = wallet::manualAmount(credit->amount);
  if (!amount) {
    _showSnack(texts().text(QStringLiteral("wallet_invalid_amount")));
    co_return;
  }
  if (!deps_.client) co_return;
  const QString note = credit->note.trimmed();
  const QString fn = QStringLiteral("wallet_credit_points");
  // An empty or blank note is replaced by a fixed English text, so the row always has a
  // description. The category is PURCHASE whatever wallet type was chosen.
  const Json args{{"p_store_id", deps_.storeId.toStdString()},
                  {"p_amount", *amount},
                  {"p_category", "PURCHASE"},
                  {"p_wallet_type", credit->walletType.toStdString()},
                  {"p_description", note.isEmpty() ? std::string("Manual credit") : note.toStdString()}};
  auto query = deps_.client->rpc(fn, args);
  auto reply = co_await query.execute();
  if (!self) co_return;
  if (!reply.ok()) {
    _showSnack(wallet::filledIn(texts().text(QStringLiteral("wallet_add_failed")), {walletPageError(reply.error())}));
    co_return;
  }
  // A successful call may still carry a refusal, so success has to be the boolean true: a missing
  // key, the text "true" or the number 1 do not count. is_object comes first because value()
  // throws on any other kind of Json.
  if (reply->data.is_object() && reply->data.value("success", Json(false)) == Json(true)) {
    _showSnack(
        wallet::filledIn(texts().text(QStringLiteral("wallet_added")), {QString::number(*amount), credit->walletType}));
    co_await _loadData();
    co_return;
  }
  const QString error = wallet::text(reply->data, "error");
  _showSnack(wallet::filledIn(texts().text(QStringLiteral("wallet_add_failed")),
                              {error.isEmpty() ? texts().text(QStringLiteral("wallet_unknown_error")) : error}));
}

// ---------------------------------------------------------------------------------------

void WalletAdminPage::render() {
  // Loading wins over an error, and an error over the tabs. In the first two cases the tabs are
  // left unbuilt or as they were, and only the stack's page changes.
  if (loading_) {
    stack_->setCurrentIndex(0);
    return;
  }
  if (error_) {
    errorLabel_->setText(wallet::filledIn(texts().text(QStringLiteral("wallet_error")), {*error_}));
    stack_->setCurrentIndex(1);
    return;
  }
  _buildBalanceTab();
  _buildTransactionsTab();
  _buildServicesTab();
  stack_->setCurrentIndex(2);
}

void WalletAdminPage::_buildBalanceTab() {
  // Everything in the tab is made anew, so totalBalance_, buy_ and manualAdd_ point to other
  // widgets after each render; do not keep them across a reload.
  walletPageClear(balanceColumn_);
  const Json balance = balance_.value_or(Json::object());
  auto* total = walletPageCard("walletTotalCard");
  auto* totalColumn = new QVBoxLayout(total);
  totalColumn->setContentsMargins(20, 18, 20, 18);
  auto* head = new QHBoxLayout;
  head->addWidget(walletPageIcon(QStringLiteral("👛"), QStringLiteral("#1E88E5"), total, 48));
  auto* headTexts = new QVBoxLayout;
  const l10n::AppLocalizations t = texts();
  headTexts->addWidget(walletPageLabel(t.text(QStringLiteral("wallet_total_balance")), "caption", total));
  totalBalance_ = walletPageLabel(wallet::filledIn(t.text(QStringLiteral("wallet_points_amount")),
                                                   {QString::number(wallet::points(balance, "total_balance"))}),
                                  "bignumber", total, "walletTotalBalance");
  headTexts->addWidget(totalBalance_);
  head->addLayout(headTexts, 1);
  totalColumn->addLayout(head);
  auto* actions = new QHBoxLayout;
  buy_ = new QPushButton(QStringLiteral("🛒  ") + t.text(QStringLiteral("wallet_buy_points")), total);
  buy_->setObjectName(QStringLiteral("walletBuy"));
  ui::setRole(buy_, "filled");
  connect(buy_, &QPushButton::clicked, this, [this] { _showBuyPointsDialog(); });
  actions->addWidget(buy_);
  // The previous button was just dropped by walletPageClear, so the pointer is emptied first and
  // stays null for anyone who is not a super admin.
  manualAdd_ = nullptr;
  if (superAdmin_) {
    manualAdd_ = new QPushButton(QStringLiteral("＋  ") + t.text(QStringLiteral("wallet_manual_add")), total);
    manualAdd_->setObjectName(QStringLiteral("walletManualAdd"));
    ui::setRole(manualAdd_, "tonal");
    connect(manualAdd_, &QPushButton::clicked, this, [this] { _showAddPointsDialog(); });
    actions->addWidget(manualAdd_);
  }
  actions->addStretch(1);
  totalColumn->addLayout(actions);
  balanceColumn_->addWidget(total);

  balanceColumn_->addWidget(walletPageLabel(t.text(QStringLiteral("wallet_wallets")), "heading", balanceContent_));
  // A missing list, or one that is no array, is treated like an empty one and leads to the card
  // for no wallets.
  const Json wallets =
      balance.contains("wallets") && balance["wallets"].is_array() ? balance["wallets"] : Json::array();
  if (wallets.empty()) {
    auto* none = walletPageCard("walletNone");
    auto* row = new QHBoxLayout(none);
    row->addWidget(walletPageLabel(t.text(QStringLiteral("wallet_none")), "caption", none));
    balanceColumn_->addWidget(none);
  }
  for (const Json& w : wallets) balanceColumn_->addWidget(_buildWalletCard(w));
  balanceColumn_->addStretch(1);
}

QWidget* WalletAdminPage::_buildWalletCard(const Json& wallet) {
  // The parameter has the same name as the namespace; before :: the compiler looks only for
  // namespaces and types, so wallet::text still finds the function.
  QString type = wallet::text(wallet, "wallet_type");
  // A wallet without a type is shown as POINTS, in its label as well as in its icon and colour.
  if (type.isEmpty()) type = QStringLiteral("POINTS");
  const wallet::WalletLook look = wallet::walletTypeLook(type);
  auto* card = walletPageCard("walletCard");
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 10, 14, 10);
  row->addWidget(walletPageIcon(look.icon, look.color, card));
  // This local hides the method texts(), hence this->texts() below; the transaction and service
  // cards do the same.
  auto* texts = new QVBoxLayout;
  texts->addWidget(walletPageLabel(type, "strong", card, "walletType"));
  const QString expires = wallet::text(wallet, "expires_at");
  if (!expires.isEmpty())
    texts->addWidget(walletPageLabel(wallet::filledIn(this->texts().text(QStringLiteral("wallet_expires")),
                                                      {wallet::formatDateTime(wallet["expires_at"])}),
                                     "error", card));
  row->addLayout(texts, 1);
  auto* amount = walletPageColored(wallet::filledIn(this->texts().text(QStringLiteral("wallet_points_amount")),
                                                    {QString::number(wallet::points(wallet, "balance"))}),
                                   look.color, card, true);
  amount->setObjectName(QStringLiteral("walletBalance"));
  row->addWidget(amount);
  return card;
}

void WalletAdminPage::updatePager() {
  // There is no label until the transactions tab has been built for the first time. Once it has,
  // the label and both buttons exist together.
  if (!pageLabel_) return;
  const int pages = wallet::pageCount(total_);
  // pageIndex_ counts from 0 and the label from 1. With three pages, index 0 reads 1 of 3 with
  // only next enabled, and index 2 reads 3 of 3 with only previous enabled.
  pageLabel_->setText(wallet::filledIn(texts().text(QStringLiteral("wallet_page_of")),
                                       {QString::number(pageIndex_ + 1), QString::number(pages)}));
  previous_->setEnabled(pageIndex_ >= 1);
  next_->setEnabled(pageIndex_ < pages - 1);
}

void WalletAdminPage::_buildTransactionsTab() {
  // The pager goes with the rows, so the arrow whose click led here may be among the dropped
  // widgets; it is deleted later, not during its own click.
  walletPageClear(transactionsColumn_);
  auto* header = new QHBoxLayout;
  totalLabel_ = walletPageLabel(
      wallet::filledIn(texts().text(QStringLiteral("wallet_total_transactions")), {QString::number(total_)}), "strong",
      transactionsContent_, "walletTotal");
  header->addWidget(totalLabel_);
  header->addStretch(1);
  pageLabel_ = walletPageLabel(QString(), "text", transactionsContent_, "walletPage");
  previous_ = new QToolButton(transactionsContent_);
  previous_->setObjectName(QStringLiteral("walletPrevious"));
  previous_->setText(QStringLiteral("‹"));
  next_ = new QToolButton(transactionsContent_);
  next_->setObjectName(QStringLiteral("walletNext"));
  next_->setText(QStringLiteral("›"));
  connect(previous_, &QToolButton::clicked, this, [this] { changePage(-1); });
  connect(next_, &QToolButton::clicked, this, [this] { changePage(1); });
  header->addWidget(pageLabel_);
  header->addWidget(previous_);
  header->addWidget(next_);
  // A layout placed straight in the column, which is why walletPageClear also looks one level into
  // layouts. Its widgets belong to transactionsContent_ and would stay on screen if only the row
  // were deleted.
  transactionsColumn_->addLayout(header);
  // Needs the label and both arrows made above, since it writes to all three.
  updatePager();
  auto* divider = new QFrame(transactionsContent_);
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  transactionsColumn_->addWidget(divider);
  if (transactions_.empty()) {
    // Together with the stretch that ends the column, this centres the icon and text vertically;
    // with rows present there is only the lower one, which keeps them at the top.
    transactionsColumn_->addStretch(1);
    auto* icon = walletPageLabel(QStringLiteral("🧾"), "caption", transactionsContent_);
    icon->setStyleSheet(QStringLiteral("font-size: 48px;"));
    transactionsColumn_->addWidget(icon, 0, Qt::AlignCenter);
    transactionsColumn_->addWidget(walletPageLabel(texts().text(QStringLiteral("wallet_no_transactions")), "caption",
                                                   transactionsContent_, "walletNoTransactions"),
                                   0, Qt::AlignCenter);
  }
  for (const Json& tx : transactions_) transactionsColumn_->addWidget(_buildTransactionCard(tx));
  transactionsColumn_->addStretch(1);
}

QWidget* WalletAdminPage::_buildTransactionCard(const Json& tx) {
  const QString type = wallet::text(tx, "tx_type");
  const wallet::WalletLook look = wallet::txTypeLook(type);
  auto* card = walletPageCard("walletTransaction");
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 10, 14, 10);
  row->addWidget(walletPageIcon(look.icon, look.color, card));
  auto* texts = new QVBoxLayout;
  auto* title = walletPageLabel(QString(), "strong", card, "walletTxTitle");
  const QString full = wallet::transactionTitle(tx);
  // Cut to 520 pixels so that a long title does not widen the card; the tooltip keeps the whole
  // text.
  title->setText(title->fontMetrics().elidedText(full, Qt::ElideRight, 520));
  title->setToolTip(full);
  texts->addWidget(title);
  const QString category = wallet::text(tx, "category");
  const QString walletType = wallet::text(tx, "wallet_type");
  // All four values go into one arg() call, which fills the places in a single pass, so a % sign
  // inside a category is not taken for another place.
  texts->addWidget(walletPageLabel(
      QStringLiteral("%1 %2    %3 %4")
          .arg(wallet::categoryIcon(category), category, wallet::walletTypeLook(walletType).icon, walletType),
      "caption", card));
  texts->addWidget(walletPageLabel(wallet::transactionBalance(tx, this->texts()), "caption", card, "walletTxBalance"));
  row->addLayout(texts, 1);
  auto* amount = walletPageColored(wallet::transactionAmount(tx, this->texts()), look.color, card, true);
  amount->setObjectName(QStringLiteral("walletTxAmount"));
  row->addWidget(amount, 0, Qt::AlignTop);
  return card;
}

void WalletAdminPage::_buildServicesTab() {
  walletPageClear(servicesColumn_);
  servicesColumn_->addWidget(
      walletPageLabel(texts().text(QStringLiteral("wallet_available_services")), "heading", servicesContent_));
  servicesColumn_->addWidget(
      walletPageLabel(texts().text(QStringLiteral("wallet_services_hint")), "caption", servicesContent_));
  // serviceGroups takes a Json array, so the stored services are put back into one; with none
  // stored it is an empty array, not null.
  Json list = Json::array();
  for (const Json& s : services_) list.push_back(s);
  const auto groups = wallet::serviceGroups(list);
  if (groups.empty()) {
    auto* none = walletPageCard("walletNoServices");
    auto* row = new QHBoxLayout(none);
    row->addWidget(walletPageLabel(texts().text(QStringLiteral("wallet_no_services")), "caption", none));
    servicesColumn_->addWidget(none);
  }
  for (const auto& [category, services] : groups) {
    servicesColumn_->addWidget(walletPageLabel(wallet::categoryIcon(category) + QStringLiteral("  ") + category,
                                               "section", servicesContent_, "walletServiceGroup"));
    for (const Json& s : services) servicesColumn_->addWidget(_buildServiceCard(s));
  }
  servicesColumn_->addStretch(1);
}

QWidget* WalletAdminPage::_buildServiceCard(const Json& service) {
  // The load asks for active services only, so the grey look is for an entry the backend sends as
  // inactive all the same.
  const bool active = wallet::serviceActive(service);
  // The colours are read when the card is built and written into its style sheets as plain values.
  const ui::Palette& palette = ui::paletteFor(deps_.shell->themeData());
  auto* card = walletPageCard("walletService");
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 10, 14, 10);
  row->addWidget(walletPageIcon(wallet::categoryIcon(wallet::text(service, "category")),
                                active ? ui::css(palette.primary) : QStringLiteral("#9E9E9E"), card));
  auto* texts = new QVBoxLayout;
  auto* label = walletPageLabel(wallet::text(service, "label"), "strong", card);
  if (!active) label->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
  texts->addWidget(label);
  const QString description = wallet::text(service, "description");
  if (!description.isEmpty()) texts->addWidget(walletPageLabel(description, "caption", card));
  auto* id = walletPageLabel(QStringLiteral("ID: %1").arg(wallet::text(service, "id")), "caption", card);
  id->setStyleSheet(QStringLiteral("font-family: monospace;"));
  texts->addWidget(id);
  row->addLayout(texts, 1);
  const QString badge = wallet::serviceBadge(service, this->texts());
  // The colour of the price depends on the cost alone: 0 points is green, anything else the
  // theme's primary colour, also for an inactive service.
  auto* price = walletPageColored(
      badge, wallet::points(service, "points_cost") == 0 ? QStringLiteral("#43A047") : ui::css(palette.primary), card,
      true);
  price->setObjectName(QStringLiteral("walletServiceBadge"));
  row->addWidget(price);
  return card;
}

QWidget* buildWalletAdminPage(const AdminPageContext& context) {
  // Without a shell, providers or store context there is nothing to build on, so the caller gets
  // nullptr and must expect it.
  if (!context.shell || !context.providers || !context.context) return nullptr;
  WalletAdminPageDeps deps;
  deps.shell = context.shell;
  // A null client is allowed: the page then opens on its error page instead of loading.
  deps.client = context.providers->read<supabase::SupabaseClient>();
  deps.storeId = context.storeId;
  // The callback copies go and the finished address, as it runs long after this call and must not
  // refer to context. An empty go makes Back do nothing.
  auto go = context.go;
  const QString home = adminHomeLocation(context.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  // Only the address is kept, so the store settings have to outlive the page. The dialogs,
  // checkout and timers are left empty, and the page falls back on its defaults for them.
  deps.storeSettings = &context.context->documents().store();
  return new WalletAdminPage(std::move(deps));
}

}  // namespace kestrio
