/*
 * Builds the fees page by handing the shared settings page its row table and adding a Save bar
 * below the rows. A click on Save first checks the fraction rates in the form; one above 1 stops
 * the save with a message, otherwise the form is written to the document and the page closes if it
 * was given a way to.
 */
#include "app/apps/admin/tax_and_fee/tax_and_fee_edit_sub.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/tax_and_fee/fees_keys.h"
#include "app/l10n/app_localizations.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/store/store_providers.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

FeesSettingsPage::FeesSettingsPage(AdminPageDeps deps, QWidget* parent)
    : AdminSettingsPage(deps, admin::feesSettingsTable(), "fees",
                        deps.shell->localizations().text(QStringLiteral("tax_and_fee")),
                        /*searchInList=*/true, parent) {
  setObjectName(QStringLiteral("feesSettingsPage"));
  auto* bar = new QFrame(this);
  ui::setRole(bar, "footer");
  auto* line = new QHBoxLayout(bar);
  line->setContentsMargins(16, 10, 16, 10);
  save_ = new QPushButton(this->deps().shell->localizations().text(QStringLiteral("save")), bar);
  save_->setObjectName(QStringLiteral("feesSave"));
  ui::setRole(save_, "filled");
  save_->setMinimumHeight(44);
  line->addWidget(save_);
  column()->addWidget(bar);
  // The click handler cannot await, so the coroutine is started detached and may outlive the
  // click.
  connect(save_, &QPushButton::clicked, this, [this] { runDetached(_on_save()); });
}

namespace {
// The rates the store keeps as fractions: "8.25" typed for 8.25 % would charge 825 %.
constexpr const char* kFractionRates[] = {"tax",          "liquor_tax", "state_tax",  "cd",
                                          "cd_effective", "auto_grat",  "dinein_grat"};
}  // namespace

const char* FeesSettingsPage::rateAboveWhole() {
  // Returns the first offender in list order, so one message names one row. The test is strict: 1
  // passes as 100 %, 8.25 does not.
  for (const char* key : kFractionRates)
    if (safeFloat(form().storedValue(key)) > 1.0) return key;
  return nullptr;
}

QCoro::Task<> FeesSettingsPage::_on_save() {
  if (const char* key = rateAboveWhole()) {
    const l10n::AppLocalizations& texts = deps().shell->localizations();
    snack(texts.text(QString::fromUtf8(form().row(key)->label)) + QStringLiteral(": ") +
          texts.text(QStringLiteral("fees_rate_as_fraction")));
    co_return;
  }
  // The page may be destroyed while the write is awaited; the guarded pointer then turns null.
  QPointer<FeesSettingsPage> self(this);
  // A refused write keeps the page open with what was typed; the failure is said on it.
  const bool saved = co_await saveToDocument();
  // self is tested first because deps() is a member call. Closing comes last, as it may destroy
  // the page.
  if (self && saved && deps().close) deps().close();
}

QWidget* buildFeesSettingsPage(const AdminPageContext& context) {
  // Without a shell or providers there is nothing to build from, and the result is null.
  if (!context.shell || !context.providers) return nullptr;
  auto* document = context.providers->read<FeesSettingsSession>();
  if (!document) return nullptr;
  return new FeesSettingsPage(adminPageDeps(context, document));
}

}  // namespace kestrio
