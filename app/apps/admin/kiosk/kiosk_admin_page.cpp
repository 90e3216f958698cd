/*
 * Shows and saves the kiosk's settings: the auto exit time, the number of menu columns and the
 * payment switches. The constructor builds the cards and ends with _hydrate, which copies the
 * document into the widgets; the save bar runs _save, which collects the values and hands them to
 * saveKeys. The two dropdown values live in autoExit_ and columns_, while a switch's state lives
 * only in its check box. kKioskAdminSwitches drives building, loading and saving alike, so a new
 * row there is carried through all three.
 */
#include "app/apps/admin/kiosk/kiosk_admin_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/typed_setting.h"
#include "app/shell/store_shell.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// `key` has two uses: the entry's name in the document and the name under which option() finds the
// check box. `fallback` applies when the document has no such entry.
struct KioskAdminSwitch {
  const char* key;
  const char* title;  // catalogue entries
  const char* subtitle;
  bool fallback;
};
constexpr KioskAdminSwitch kKioskAdminSwitches[] = {
    {"prompt_tip", "opt_prompt_tip", "opt_prompt_tip_on_screen_desc", true},
    {"prompt_tip_after_pay", "opt_prompt_tip_after_pay", "opt_prompt_tip_after_pay_desc", false},
    {"email_receipt", "opt_email_receipt", "opt_email_receipt_desc", false},
    {"text_receipt", "opt_text_receipt", "opt_text_receipt_desc", false},
    {"auto_receipt", "opt_auto_receipt", "opt_auto_receipt_desc", false},
};

// Adds a labelled, empty dropdown with a wrapped note beneath it; the caller fills in the items
// and connects it.
QComboBox* kioskAdminDropdown(QWidget* parent, QVBoxLayout* into, const QString& label, const QString& note,
                              const char* objectName) {
  auto* line = new QHBoxLayout;
  auto* name = new QLabel(label, parent);
  ui::setRole(name, "strong");
  line->addWidget(name);
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(objectName));
  box->setMinimumWidth(120);
  line->addWidget(box);
  line->addStretch(1);
  into->addLayout(line);
  auto* under = new QLabel(note, parent);
  under->setWordWrap(true);
  ui::setRole(under, "caption");
  into->addWidget(under);
  return box;
}

}  // namespace

// deps is copied into the base, not moved: the title argument reads deps.shell in the same call,
// and the order in which arguments are evaluated is not fixed.
KioskAdminPage::KioskAdminPage(AdminPageDeps deps, QWidget* parent)
    : OptionsPageFrame(deps, "kiosk_admin", deps.shell->localizations().text(QStringLiteral("kiosk_settings_title")),
                       parent) {
  setObjectName(QStringLiteral("kioskAdminPage"));
  QVBoxLayout* body = addScrollBody();
  QWidget* content = body->parentWidget();
  body->setSpacing(12);

  QVBoxLayout* mode = admin::optionsCard(content, body, QStringLiteral("🖥"),
                                         texts().text(QStringLiteral("kiosk_mode")), "kioskModeCard");
  auto* modeText = new QLabel(texts().text(QStringLiteral("kiosk_mode_desc")), content);
  modeText->setWordWrap(true);
  mode->addWidget(modeText);
  auto* info = new QLabel(QStringLiteral("ⓘ  ") + texts().text(QStringLiteral("kiosk_no_table")), content);
  info->setWordWrap(true);
  ui::setRole(info, "banner");
  mode->addWidget(info);

  QVBoxLayout* session = admin::optionsCard(content, body, QStringLiteral("⏱"),
                                            texts().text(QStringLiteral("kiosk_session_settings")), "kioskSessionCard");
  autoExitBox_ = kioskAdminDropdown(content, session, texts().text(QStringLiteral("kiosk_auto_exit")),
                                    texts().text(QStringLiteral("kiosk_auto_exit_desc")), "autoExitMinutes");
  for (int minutes : kAutoExitOptions) autoExitBox_->addItem(QString::number(minutes), minutes);
  // activated fires only on a user's pick, not on setCurrentIndex, so loading cannot overwrite
  // autoExit_ through this handler.
  connect(autoExitBox_, &QComboBox::activated, this,
          [this](int index) { autoExit_ = autoExitBox_->itemData(index).toInt(); });

  QVBoxLayout* display = admin::optionsCard(content, body, QStringLiteral("▦"),
                                            texts().text(QStringLiteral("kiosk_display_settings")), "kioskDisplayCard");
  columnsBox_ = kioskAdminDropdown(content, display, texts().text(QStringLiteral("kiosk_menu_columns")),
                                   texts().text(QStringLiteral("kiosk_menu_columns_desc")), "menuColumns");
  // The same range as the clamp in _hydrate, so a loaded column count is always among the items.
  for (int n = 1; n <= 4; ++n) columnsBox_->addItem(QString::number(n), n);
  connect(columnsBox_, &QComboBox::activated, this,
          [this](int index) { columns_ = columnsBox_->itemData(index).toInt(); });

  QVBoxLayout* payment = admin::optionsCard(content, body, QStringLiteral("💳"),
                                            texts().text(QStringLiteral("payment_settings_title")), "kioskPaymentCard");
  for (const KioskAdminSwitch& s : kKioskAdminSwitches) {
    // string_view compares the characters; comparing the two pointers would not be reliable.
    if (std::string_view(s.key) == "auto_receipt") payment->addWidget(admin::optionsDivider(content));
    admin::optionsSwitch(content, payment, texts().text(QString::fromLatin1(s.title)),
                         texts().text(QString::fromLatin1(s.subtitle)), s.key);
  }
  addSaveBar(body, [this] { (void)_save(); });
  // Must come last: it looks up every switch and both dropdowns, which have to exist by then.
  _hydrate();
}

// Gives null for an unknown key, and the callers use the result unchecked, so pass only keys from
// the switch table.
QCheckBox* KioskAdminPage::option(const char* key) const { return findChild<QCheckBox*>(QString::fromLatin1(key)); }

void KioskAdminPage::_hydrate() {
  const Json data = admin::dataCopy(document().curr({"data"}));
  // A missing value gives 5; stored values are pulled into range, so 0 becomes 1 and 45 becomes
  // 30.
  autoExit_ = std::clamp(admin::_get<int>(data, "auto_exit_minutes", 5), 1, 30);
  columns_ = std::clamp(admin::_get<int>(data, "num_of_column", 2), 1, 4);
  // findData gives -1 for a value that is not offered, which clears the selection and lets the
  // placeholder below show.
  const int offered = autoExitBox_->findData(autoExit_);
  autoExitBox_->setCurrentIndex(offered);
  // A stored value between the offered ones shows as itself and stays until a pick.
  autoExitBox_->setPlaceholderText(QString::number(autoExit_));
  columnsBox_->setCurrentIndex(columnsBox_->findData(columns_));
  for (const KioskAdminSwitch& s : kKioskAdminSwitches)
    option(s.key)->setChecked(admin::_get<bool>(data, s.key, s.fallback));
}

QCoro::Task<bool> KioskAdminPage::_save() {
  // Takes the members, not the dropdowns' current items: with no item selected, the loaded minutes
  // are written back instead of being lost.
  Json keys{{"auto_exit_minutes", std::clamp(autoExit_, 1, 30)}, {"num_of_column", std::clamp(columns_, 1, 4)}};
  for (const KioskAdminSwitch& s : kKioskAdminSwitches) keys[s.key] = option(s.key)->isChecked();
  QString saved = texts().text(QStringLiteral("kiosk_saved"));
  co_return co_await saveKeys(std::move(keys), std::move(saved));
}

QWidget* buildKioskAdminPage(const AdminPageContext& context) {
  // Without a shell, providers or store context there is no page; the caller must expect null.
  if (!context.shell || !context.providers || !context.context) return nullptr;
  return new KioskAdminPage(adminPageDeps(context, &context.context->documents().kioskAdmin()));
}

}  // namespace kestrio
