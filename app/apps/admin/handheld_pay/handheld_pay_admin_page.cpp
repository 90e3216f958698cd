/*
 * Shows the handheld payment options as a card of switches and writes them back when the save bar
 * is used. One table drives it all: the constructor makes a switch per row, _hydrate() sets each
 * from the settings document, and _save() gathers them into one object for saveKeys(). Until then
 * a click changes only the widget.
 */
#include "app/apps/admin/handheld_pay/handheld_pay_admin_page.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/typed_setting.h"
#include "app/shell/store_shell.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The key serves twice, as the name in the document and as the name option() finds the switch by,
// so it must be unique on the page. The fallback is shown when the document holds no boolean under
// the key.
struct HandheldPaySwitch {
  const char* key;
  const char* title;  // catalogue entries
  const char* subtitle;
  bool fallback;
};
// In the card's order; a divider follows the second and the fourth.
constexpr HandheldPaySwitch kHandheldPaySwitches[] = {
    {"prompt_tip", "opt_prompt_tip", "opt_prompt_tip_desc", true},
    {"prompt_tip_after_pay", "opt_prompt_tip_after_pay", "opt_prompt_tip_after_pay_desc", true},
    {"allow_cash", "opt_allow_cash", "opt_allow_cash_desc", false},
    {"allow_giftcard", "opt_allow_giftcard", "opt_allow_giftcard_desc", false},
    {"email_receipt", "opt_email_receipt", "opt_email_receipt_desc", true},
    {"text_receipt", "opt_text_receipt", "opt_text_receipt_desc", true},
};

}  // namespace

HandheldPayAdminPage::HandheldPayAdminPage(AdminPageDeps deps, QWidget* parent)
    : OptionsPageFrame(deps, "handheld_pay_admin",
                       deps.shell->localizations().text(QStringLiteral("handheld_settings_title")), parent) {
  setObjectName(QStringLiteral("handheldPayAdminPage"));
  QVBoxLayout* body = addScrollBody();
  QWidget* content = body->parentWidget();
  QVBoxLayout* card = admin::optionsCard(content, body, QStringLiteral("💳"),
                                         texts().text(QStringLiteral("payment_settings_title")), "handheldPaymentCard");
  int placed = 0;
  for (const HandheldPaySwitch& s : kHandheldPaySwitches) {
    // Checked before the row is added, so a divider lands between the second and third switches
    // and between the fourth and fifth.
    if (placed == 2 || placed == 4) card->addWidget(admin::optionsDivider(content));
    admin::optionsSwitch(content, card, texts().text(QString::fromLatin1(s.title)),
                         texts().text(QString::fromLatin1(s.subtitle)), s.key);
    ++placed;
  }
  addSaveBar(body, [this] { (void)_save(); });
  // Must come after the loop, since _hydrate() uses each switch without a null check.
  _hydrate();
}

// Null for a key that names no switch.
QCheckBox* HandheldPayAdminPage::option(const char* key) const {
  return findChild<QCheckBox*>(QString::fromLatin1(key));
}

void HandheldPayAdminPage::_hydrate() {
  const Json data = admin::dataCopy(document().curr({"data"}));
  for (const HandheldPaySwitch& s : kHandheldPaySwitches)
    option(s.key)->setChecked(admin::_get<bool>(data, s.key, s.fallback));
}

// Hands over only the table's keys. The switches are read before the first suspension, so a click
// made while the save is running is not part of it.
QCoro::Task<bool> HandheldPayAdminPage::_save() {
  Json keys = Json::object();
  for (const HandheldPaySwitch& s : kHandheldPaySwitches) keys[s.key] = option(s.key)->isChecked();
  QString saved = texts().text(QStringLiteral("handheld_saved"));
  co_return co_await saveKeys(std::move(keys), std::move(saved));
}

// The document comes from the open store's context, so without a shell, providers or that context
// there is nothing to edit.
QWidget* buildHandheldPayAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  return new HandheldPayAdminPage(adminPageDeps(context, &context.context->documents().handheldPayAdmin()));
}

}  // namespace kestrio
