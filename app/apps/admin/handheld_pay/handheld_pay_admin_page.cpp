#include "app/apps/admin/handheld_pay/handheld_pay_admin_page.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/typed_setting.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

struct HandheldPaySwitch {
  const char* key;
  const char* title;
  const char* subtitle;
  bool fallback;
};
// In the card's order; a divider follows the second and the fourth.
constexpr HandheldPaySwitch kHandheldPaySwitches[] = {
    {"prompt_tip", "Prompt for Tip", "Show tip selection before payment", true},
    {"prompt_tip_after_pay", "Prompt Tip After Pay", "Show tip selection after payment completes", true},
    {"allow_cash", "Allow Cash Payment", "Enable cash as a payment option", false},
    {"allow_giftcard", "Allow Gift Card Payment", "Enable gift card as a payment option", false},
    {"email_receipt", "Email Receipt", "Offer to email receipt to customer", true},
    {"text_receipt", "Text Receipt", "Offer to text receipt to customer", true},
};

}  // namespace

HandheldPayAdminPage::HandheldPayAdminPage(AdminPageDeps deps, QWidget* parent)
    : OptionsPageFrame(std::move(deps), "handheld_pay_admin", QStringLiteral("Handheld Pay Settings"), parent) {
  setObjectName(QStringLiteral("handheldPayAdminPage"));
  QVBoxLayout* body = addScrollBody();
  QWidget* content = body->parentWidget();
  QVBoxLayout* card =
      admin::optionsCard(content, body, QStringLiteral("💳"), QStringLiteral("Payment Settings"), "handheldPaymentCard");
  int placed = 0;
  for (const HandheldPaySwitch& s : kHandheldPaySwitches) {
    if (placed == 2 || placed == 4) card->addWidget(admin::optionsDivider(content));
    admin::optionsSwitch(content, card, QString::fromUtf8(s.title), QString::fromUtf8(s.subtitle), s.key);
    ++placed;
  }
  addSaveBar(body, [this] { (void)_save(); });
  _hydrate();
}

QCheckBox* HandheldPayAdminPage::option(const char* key) const {
  return findChild<QCheckBox*>(QString::fromLatin1(key));
}

void HandheldPayAdminPage::_hydrate() {
  const Json data = admin::dataCopy(document().curr({"data"}));
  for (const HandheldPaySwitch& s : kHandheldPaySwitches)
    option(s.key)->setChecked(admin::_get<bool>(data, s.key, s.fallback));
}

QCoro::Task<bool> HandheldPayAdminPage::_save() {
  Json keys = Json::object();
  for (const HandheldPaySwitch& s : kHandheldPaySwitches) keys[s.key] = option(s.key)->isChecked();
  QString saved = QStringLiteral("Handheld Pay settings saved");
  co_return co_await saveKeys(std::move(keys), std::move(saved));
}

QWidget* buildHandheldPayAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  return new HandheldPayAdminPage(adminPageDeps(context, &context.context->documents().handheldPayAdmin()));
}

}  // namespace kestrio
