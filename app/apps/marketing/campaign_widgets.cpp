/*
 * Builds the marketing screens' shared controls and runs two picker dialogs over lists handed in
 * by the caller. In the recipient picker copy_ is the one source of truth: a click changes it
 * through toggle or toggleAll, and refresh then writes ticks and captions back from it. In the
 * coupon picker a tapped card passes its index to choose, which stores it and accepts the dialog.
 * Both name an entry by its position in the given list, so a result must be read against the same
 * list in the same order.
 */
#include "app/apps/marketing/campaign_widgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/widgets/icon_glyphs.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio::marketing {

CampaignTapCard::CampaignTapCard(QWidget* parent) : QFrame(parent) {
  ui::setRole(this, "card");
  setCursor(Qt::PointingHandCursor);
}

void CampaignTapCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Qt sends the release to the widget that took the press, even when the pointer has left it, so
  // the rect test lets a user cancel by dragging off the card.
  if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

CampaignElidedLabel::CampaignElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
  setTextFormat(Qt::PlainText);
  setText(full_);
}

void CampaignElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // Cuts from full_, not from the text on display, so a label that was narrowed gets its lost
  // words back when it widens.
  setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
}

namespace {

// Plain text keeps a customer or coupon name holding markup from being rendered as rich text. A
// null role leaves the label's style role unset.
QLabel* campaignWidgetsLabel(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  return label;
}

}  // namespace

RecipientPickerDialog::RecipientPickerDialog(const std::vector<Json>& eligible, _Channel channel,
                                             std::vector<int> selection, const l10n::AppLocalizations& texts,
                                             QWidget* parent)
    : QDialog(parent), copy_(std::move(selection)) {
  setObjectName(QStringLiteral("recipientPicker"));
  setWindowTitle(texts.text(QStringLiteral("marketing_recipients")));
  resize(420, 520);
  auto* column = new QVBoxLayout(this);
  auto* title = new QHBoxLayout;
  title->addWidget(campaignWidgetsLabel(texts.text(QStringLiteral("marketing_recipients")), "title", this), 1);
  all_ = new QPushButton(this);
  all_->setObjectName(QStringLiteral("recipientPickerAll"));
  ui::setRole(all_, "text");
  setThemeRole(all_, "text");
  connect(all_, &QPushButton::clicked, this, &RecipientPickerDialog::toggleAll);
  title->addWidget(all_);
  column->addLayout(title);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setSpacing(2);
  for (size_t i = 0; i < eligible.size(); ++i) {
    const QString contact = campaignContact(eligible[i], channel);
    const QString name = QString::fromStdString(eligible[i].value("name", Json()).is_string()
                                                    ? eligible[i]["name"].get<std::string>()
                                                    : std::string());
    auto* row = new QWidget(list);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    auto* box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("recipientRow%1").arg(i));
    line->addWidget(box);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The contact takes the first line when the name is empty, missing or not a string; the
    // caption below is then left out so that it does not show twice.
    texts->addWidget(campaignWidgetsLabel(name.isEmpty() ? contact : name, nullptr, row));
    if (!name.isEmpty()) texts->addWidget(campaignWidgetsLabel(contact, "caption", row));
    line->addLayout(texts, 1);
    const int position = static_cast<int>(i);
    // Listens to clicked rather than toggled because refresh calls setChecked, which emits toggled
    // but not clicked; with toggled, each refresh would call back into toggle.
    connect(box, &QCheckBox::clicked, this, [this, position](bool on) { toggle(position, on); });
    rows_.push_back(box);
    rows->addWidget(row);
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);

  auto* buttons = new QDialogButtonBox(this);
  auto* cancel = buttons->addButton(texts.text(QStringLiteral("dialog_cancel")), QDialogButtonBox::RejectRole);
  ui::setRole(cancel, "text");
  setThemeRole(cancel, "text");
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("recipientPickerOk"));
  ui::setRole(ok_, "filled");
  setThemeRole(ok_, "filled");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  // Must come after the rows and both buttons exist: it shows the selection passed in and gives
  // the two buttons their first captions.
  refresh();
}

// Repeating a call changes nothing, so a position is not added twice. New ticks go to the end:
// from {3}, ticking 0 gives {3, 0}, not list order.
void RecipientPickerDialog::toggle(int position, bool ticked) {
  auto it = std::find(copy_.begin(), copy_.end(), position);
  if (ticked && it == copy_.end()) copy_.push_back(position);
  if (!ticked && it != copy_.end()) copy_.erase(it);
  refresh();
}

void RecipientPickerDialog::toggleAll() {
  // Compares counts only, which relies on copy_ holding distinct positions within the list. With 5
  // rows and 2 ticked, all 5 are selected and the earlier ticking order gives way to list order;
  // with 5 ticked, the selection is emptied.
  const bool everyone = copy_.size() == rows_.size();
  copy_.clear();
  if (!everyone)
    for (size_t i = 0; i < rows_.size(); ++i) copy_.push_back(static_cast<int>(i));
  refresh();
}

void RecipientPickerDialog::refresh() {
  for (size_t i = 0; i < rows_.size(); ++i)
    rows_[i]->setChecked(std::find(copy_.begin(), copy_.end(), static_cast<int>(i)) != copy_.end());
  all_->setText(copy_.size() == rows_.size() ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
  // An empty selection is counted as the whole list: of 5 rows, none ticked shows "OK (5)" and two
  // ticked shows "OK (2)". Only the caption does this; selection() still returns an empty vector,
  // which the caller has to interpret.
  const size_t shown = copy_.empty() ? rows_.size() : copy_.size();
  ok_->setText(QStringLiteral("OK (%1)").arg(shown));
}

CouponPickerDialog::CouponPickerDialog(std::vector<Json> coupons, const l10n::AppLocalizations& texts,
                                       QWidget* parent)
    : QDialog(parent), coupons_(std::move(coupons)) {
  setObjectName(QStringLiteral("couponPicker"));
  setWindowTitle(texts.text(QStringLiteral("marketing_attach_coupon")));
  resize(460, 480);
  auto* column = new QVBoxLayout(this);
  column->addWidget(campaignWidgetsLabel(texts.text(QStringLiteral("marketing_attach_coupon")), "title", this));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  // Reads the member coupons_, since the parameter of nearly the same name has already been moved
  // from.
  for (size_t i = 0; i < coupons_.size(); ++i) {
    auto* row = new CampaignTapCard(list);
    row->setObjectName(QStringLiteral("couponRow%1").arg(i));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 8, 14, 8);
    auto* icon = campaignWidgetsLabel(QStringLiteral("🎫"), nullptr, row);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(campaignWidgetsLabel(couponTitle(coupons_[i]), "strong", row));
    texts->addWidget(campaignWidgetsLabel(couponSubtitle(coupons_[i]), "caption", row));
    line->addLayout(texts, 1);
    const int index = static_cast<int>(i);
    connect(row, &CampaignTapCard::tapped, this, [this, index] { choose(index); });
    rows_.push_back(row);
    rows->addWidget(row);
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  auto* buttons = new QDialogButtonBox(this);
  auto* cancel = buttons->addButton(texts.text(QStringLiteral("dialog_cancel")), QDialogButtonBox::RejectRole);
  ui::setRole(cancel, "text");
  setThemeRole(cancel, "text");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

void CouponPickerDialog::choose(int index) {
  // An index outside the list is ignored and leaves the dialog open. Otherwise chosen_ is set
  // before accept, because accept ends the dialog and its caller may read chosen() at once.
  // Cancelling leaves it at -1.
  if (index < 0 || index >= static_cast<int>(coupons_.size())) return;
  chosen_ = index;
  accept();
}

}  // namespace kestrio::marketing
