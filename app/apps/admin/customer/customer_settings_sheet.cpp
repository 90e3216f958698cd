/*
 * Shows loyalty settings in a dialog whose values live in a separate editor object, with the
 * widgets acting as a view of it. Each user change is written to the editor, then markEdited()
 * redraws everything from it through showState() and calls the `changed` callback. Restore buttons
 * revert one key in the editor and redraw the same way. The update button runs the `save` callback
 * and closes the sheet. A helper at the end creates the sheet and places it at the bottom of the
 * page's window.
 */
#include "app/apps/admin/customer/customer_settings_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/customer/customer_table.h"
#include "app/l10n/app_localizations.h"
#include "app/widgets/ui_style.h"

namespace kestrio::customer {
namespace {

// One row of the sheet: a switch becomes a check box, anything else a line edit.
struct CustomerSheetEntry {
  // Used as the editor's key, as the widget map key and as the ending of the object names, so
  // changing it affects all three.
  const char* key;
  const char* labelKey;  // catalogue key; empty: the fixed label
  const char* fixedLabel;
  bool isSwitch;
};

// Top to bottom as the sheet shows them.
constexpr CustomerSheetEntry kCustomerSheetEntries[] = {
    {"dollar2point", "customer_dollar_to_point", "", false},
    {"auto_count_point", "customer_auto_count_point", "", true},
    {"auto_count_visit", "customer_auto_count_visit", "", true},
    {"auto_count_spending", "customer_auto_count_spending", "", true},
    {"sms", "customer_sms", "", true},
    {"point2dollar", "customer_point_to_dollar", "", false},
    {"ticket2point", "customer_ticket_to_dollar", "", false},
    {"click2point", "customer_checkin_to_dollar", "", false},
    {"frequency", "", "Check-in Frequency (days)", false},
};

// Gives empty text when the coupon is not an object or the value is absent or not a string, so an
// incomplete coupon still gets a list entry.
QString customerSheetCouponText(const Json& coupon, const char* key) {
  return coupon.is_object() && coupon.contains(key) && coupon[key].is_string()
             ? QString::fromStdString(coupon[key].get<std::string>())
             : QString();
}

}  // namespace

// `texts` and `editor` are dereferenced without a check and must not be null. The editor is used
// by every handler, so it has to outlive the sheet; `changed` and `save` may be left empty.
CustomerSettingsSheet::CustomerSettingsSheet(CustomerSettingsSheetInputs inputs, QWidget* parent)
    : QDialog(parent), in_(std::move(inputs)) {
  setObjectName(QStringLiteral("customerSettingsSheet"));
  const l10n::AppLocalizations& texts = *in_.texts;
  setWindowTitle(texts.text(QStringLiteral("customer_settings_title")));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  ui::setRole(content, "surface");
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 16, 24, 16);
  column->setSpacing(6);
  auto* title = new QLabel(texts.text(QStringLiteral("customer_settings_title")), content);
  ui::setRole(title, "title");
  column->addWidget(title);

  // Shared by the table rows and the coupon line. The outer lambda captures by reference and runs
  // only inside this constructor, while the click handler copies the key because it runs long
  // afterwards.
  const auto addRestore = [&](QHBoxLayout* line, const std::string& key) {
    auto* restore = new QToolButton(content);
    restore->setObjectName(QStringLiteral("loyaltyRestore_") + QString::fromStdString(key));
    restore->setText(QStringLiteral("↺"));
    restore->setToolTip(texts.text(QStringLiteral("dialog_cancel")));
    restores_[key] = restore;
    line->addWidget(restore);
    connect(restore, &QToolButton::clicked, this, [this, key] {
      in_.editor->revert(key);
      edited_ = false;
      showState();
      if (in_.changed) in_.changed();
    });
  };

  for (const CustomerSheetEntry& entry : kCustomerSheetEntries) {
    const std::string key = entry.key;
    // An empty labelKey selects the fixed label, as in the frequency row.
    const QString label = *entry.labelKey ? texts.text(QString::fromLatin1(entry.labelKey)) : QString::fromUtf8(entry.fixedLabel);
    auto* line = new QHBoxLayout;
    if (entry.isSwitch) {
      auto* box = new QCheckBox(label, content);
      box->setObjectName(QStringLiteral("loyaltySwitch_") + QString::fromStdString(key));
      switches_[key] = box;
      line->addWidget(box, 1);
      connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        // toggled also fires when showState() calls setChecked(). Without this test, a plain
        // redraw would write to the editor and mark the sheet as edited.
        if (showing_) return;
        in_.editor->setSwitch(key, on);
        markEdited();
      });
    } else {
      auto* name = new QLabel(label, content);
      name->setMinimumWidth(220);
      line->addWidget(name);
      auto* edit = new QLineEdit(content);
      edit->setObjectName(QStringLiteral("loyaltyField_") + QString::fromStdString(key));
      edit->setInputMethodHints(key == "frequency" ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
      fields_[key] = edit;
      line->addWidget(edit, 1);
      // textEdited fires only for user input, not for setText(), so this handler needs no showing_
      // test.
      connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        in_.editor->text(key) = text;
        // Runs after the new text is stored and before markEdited() redraws, so the fields show
        // the editor's state after the recomputation.
        in_.editor->recompute();
        markEdited();
      });
    }
    addRestore(line, key);
    column->addLayout(line);
  }

  auto* subtitle = new QLabel(QStringLiteral("VIP Redemption"), content);
  ui::setRole(subtitle, "heading");
  column->addWidget(subtitle);
  auto* couponLine = new QHBoxLayout;
  auto* couponLabel = new QLabel(QStringLiteral("Redemption Coupon"), content);
  couponLabel->setMinimumWidth(220);
  couponLine->addWidget(couponLabel);
  coupons_ = new QComboBox(content);
  coupons_->setObjectName(QStringLiteral("loyaltyCoupon"));
  // Must stay the first item: showState() falls back to index 0, and the empty id marks "no
  // coupon".
  coupons_->addItem(QStringLiteral("None"), QString());
  for (const Json& coupon : in_.coupons)
    coupons_->addItem(customerSheetCouponText(coupon, "code") + QStringLiteral(" — ") + customerSheetCouponText(coupon, "name"),
                      valueText(coupon.value("id", Json())));
  couponLine->addWidget(coupons_, 1);
  addRestore(couponLine, "redemption_coupon");
  column->addLayout(couponLine);
  connect(coupons_, &QComboBox::activated, this, [this](int index) {
    const QString id = coupons_->itemData(index).toString();
    // Stays null when "None" is chosen, and that null is what setCoupon() receives. Otherwise only
    // id, code and name are copied from the listed coupon.
    Json chosen;
    for (const Json& coupon : in_.coupons)
      if (!id.isEmpty() && valueText(coupon.value("id", Json())) == id)
        chosen = Json{{"id", coupon.value("id", Json())}, {"code", coupon.value("code", Json())},
                      {"name", coupon.value("name", Json())}};
    in_.editor->setCoupon(chosen);
    markEdited();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  update_ = new QPushButton(texts.text(QStringLiteral("customer_update")), content);
  update_->setObjectName(QStringLiteral("loyaltyUpdate"));
  ui::setRole(update_, "filled");
  buttons->addWidget(update_);
  column->addLayout(buttons);
  connect(update_, &QPushButton::clicked, this, [this] {
    // Saving comes before accept(), so the callback runs while the sheet is still open.
    if (in_.save) in_.save();
    accept();
  });
  scroll->setWidget(content);
  outer->addWidget(scroll);
  // Needs every widget made above, including the update button, so it comes last.
  showState();
}

void CustomerSettingsSheet::markEdited() {
  // Set before showState(), which enables the update button from it. `changed` is called last,
  // when editor and widgets already agree.
  edited_ = true;
  showState();
  if (in_.changed) in_.changed();
}

// Copies the editor's state into the widgets. showing_ covers the whole pass, so the switches it
// sets are not taken for user changes.
void CustomerSettingsSheet::showState() {
  showing_ = true;
  LoyaltySettingsEditor& editor = *in_.editor;
  // Text is set only where it differs, because setText() moves the cursor to the end; otherwise
  // typing in the middle of a number would make the cursor jump after each character.
  for (const auto& [key, edit] : fields_)
    if (edit->text() != editor.text(key)) edit->setText(editor.text(key));
  for (const auto& [key, box] : switches_) box->setChecked(editor.switchOn(key));
  // A stored coupon missing from the list shows "None" and stays stored.
  const QString id = valueText(editor.coupon().is_object() ? editor.coupon().value("id", Json()) : Json());
  // An empty id goes straight to "None"; an id that is not in the list gives -1, which the next
  // line also turns into 0.
  const int at = id.isEmpty() ? 0 : coupons_->findData(id);
  coupons_->setCurrentIndex(at < 0 ? 0 : at);
  for (const auto& [key, button] : restores_) button->setVisible(editor.dirty(key));
  update_->setEnabled(edited_);
  showing_ = false;
}

// The sheet deletes itself when closed, so the returned pointer must not be used after that.
CustomerSettingsSheet* showCustomerSettingsSheet(QWidget* page, CustomerSettingsSheetInputs inputs) {
  auto* sheet = new CustomerSettingsSheet(std::move(inputs), page);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowFlag(Qt::FramelessWindowHint);
  const QRect area = page->window()->geometry();
  const int width = std::min(area.width(), 720);
  // Takes three quarters of the window's height, at most 620. A 1280 by 800 window at (0, 0) gives
  // a sheet 720 wide and 600 high, placed at x = 280 and y = 200, so its lower edge meets the
  // window's.
  const int height = std::min(area.height() * 3 / 4, 620);
  sheet->setGeometry(area.x() + (area.width() - width) / 2, area.y() + area.height() - height, width, height);
  // open() shows the sheet as window-modal and returns at once, so the caller gets the pointer
  // while the sheet is still on screen.
  sheet->open();
  return sheet;
}

}  // namespace kestrio::customer
