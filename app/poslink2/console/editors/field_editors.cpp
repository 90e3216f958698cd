#include "app/poslink2/console/editors/field_editors.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/editors/console_widgets.h"
#include "app/utils/log.h"

namespace kestrio::poslink {
namespace {

constexpr int kRowHeight = 50;
constexpr int kInset = 15;
const QString kNameStyle = QStringLiteral("color:black;font-size:14px;font-weight:500;");
const QString kValueStyle = QStringLiteral("color:#2196F3;font-size:14px;");

InputItem::FileChooser& fileChooser() {
  static InputItem::FileChooser chooser = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent); };
  return chooser;
}

// Secrets typed into a request (host passwords, the card's CVV) are not shown in clear.
bool isSecret(const QString& name) {
  return name == QLatin1String("password") || name == QLatin1String("servicePassword") ||
         name == QLatin1String("cvvCode");
}

QLabel* nameLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(kNameStyle);
  return label;
}

QHBoxLayout* rowLayout(QWidget* row, int left) {
  row->setFixedHeight(kRowHeight);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(left, 0, kInset, 0);
  return line;
}

bool tapped(QMouseEvent* event, const QWidget* w) {
  return event->button() == Qt::LeftButton && w->rect().contains(event->position().toPoint());
}

}  // namespace

void InputItem::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

InputItem::InputItem(Values values, std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), onChanged_(std::move(onChanged)),
      editable_(values_.kEnable.value_or(false)) {
  setObjectName(values_.kID);
  auto* line = rowLayout(this, static_cast<int>(values_.level) * kInset);
  label_ = nameLabel(editable_ ? values_.name : values_.name + u':', this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("inputField"));
  field_->setStyleSheet(QStringLiteral("QLineEdit{color:#2196F3;font-size:14px;border:none;"
                                       "border-bottom:0.5px solid rgba(0,0,0,31);border-top-left-radius:4px;"
                                       "border-top-right-radius:4px;}"));
  if (isSecret(values_.name)) field_->setEchoMode(QLineEdit::Password);
  line->addWidget(label_);
  line->addWidget(field_, 1);
  _refreshTextEditController(values_.value);
  if (!editable_) {
    field_->setReadOnly(true);
    return;
  }
  if (values_.textAttribute == 1) {
    field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field_));
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
  } else {
    field_->setInputMethodHints(Qt::ImhMultiLine);
  }
  if (!values_.unit.isEmpty()) {
    suffix_ = new QLabel(values_.unit, this);
    suffix_->setObjectName(QStringLiteral("inputUnit"));
    line->addWidget(suffix_);
  }
  if (values_.buttonName) {
    button_ = blueButton(*values_.buttonName, QStringLiteral("inputFileButton"), this, 80, 40);
    connect(button_, &QPushButton::clicked, this, &InputItem::chooseFile);
    line->addWidget(button_);
  }
  connect(field_, &QLineEdit::textEdited, this, &InputItem::report);
}

void InputItem::_refreshTextEditController(const QString& value) {
  field_->setText(value);
  field_->setCursorPosition(static_cast<int>(value.size()));
}

void InputItem::report(const QString& text) {
  // The entry, never its text: requests carry card numbers and passwords.
  logd(QStringLiteral("InputItem"), QStringLiteral("on changed ") + values_.kID);
  if (onChanged_) onChanged_(text);
}

void InputItem::chooseFile() {
  const QString path = fileChooser() ? fileChooser()(this) : QString();
  if (path.isEmpty()) return;
  _refreshTextEditController(path);
  report(path);
}

BoolenItem::BoolenItem(Values values, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("boolenItem"));
  auto* line = rowLayout(this, static_cast<int>(values_.level) * kInset);
  line->addWidget(nameLabel(values_.name, this));
  value_ = new QLabel(valueText(), this);
  value_->setObjectName(QStringLiteral("boolenValue"));
  value_->setStyleSheet(kValueStyle);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (values_.editMode == 1) {
    line->addSpacing(30);
    line->addWidget(value_, 1);
    line->addWidget(new QLabel(QStringLiteral("▼"), this));
  } else {
    line->addStretch(1);
    line->addWidget(value_);
  }
}

QString BoolenItem::valueText() const { return values_.value ? QStringLiteral("ON") : QStringLiteral("OFF"); }

ShowMenuWidget* BoolenItem::clickAction() {
  if (values_.editMode != 1) return nullptr;
  auto* menu = new ShowMenuWidget({FieldValue("ON"), FieldValue("OFF")}, values_.name,
                                  [this](const FieldValue& choice) {
                                    const auto* text = choice.get<std::string>();
                                    values_.value = text && *text == "ON";
                                    value_->setText(valueText());
                                    if (onChanged_) onChanged_(values_.value);
                                  },
                                  this);
  menu->open();
  return menu;
}

void BoolenItem::mouseReleaseEvent(QMouseEvent* event) {
  if (tapped(event, this)) clickAction();
  QWidget::mouseReleaseEvent(event);
}

int GroupItem::_getPadding(std::int64_t level, std::optional<bool> switchState) {
  return static_cast<int>(level) * (!switchState || *switchState ? 6 : 15);
}

GroupItem::GroupItem(Values values, std::function<void()> onTap, std::function<void(bool)> onSwitch, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), onTap_(std::move(onTap)), onSwitch_(std::move(onSwitch)),
      switch_(values_.bitmapEnable) {
  setObjectName(values_.kID);
  auto* line = rowLayout(this, 0);
  arrow_ = new QLabel(this);
  arrow_->setObjectName(QStringLiteral("groupArrow"));
  title_ = nameLabel(values_.name, this);
  line->addWidget(arrow_);
  line->addWidget(title_);
  line->addStretch(1);
  if (values_.editMode == 1 && switch_) {
    switchView_ = new QCheckBox(this);
    switchView_->setObjectName(QStringLiteral("groupSwitch"));
    // It only shows the state: the tap area over it does the work.
    switchView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    switchView_->setFocusPolicy(Qt::NoFocus);
    line->addWidget(switchView_);
    tapArea_ = new QPushButton(QStringLiteral("sw") + values_.name.left(3), this);
    tapArea_->setObjectName(tapArea_->text());
    tapArea_->setFixedSize(50, 30);
    tapArea_->setFlat(true);
    tapArea_->setStyleSheet(QStringLiteral("QPushButton{color:transparent;background:transparent;border:none;}"));
    connect(tapArea_, &QPushButton::clicked, this, &GroupItem::tapSwitch);
  }
  redraw();
}

void GroupItem::setOpen(std::optional<bool> open) {
  values_.open = open;
  redraw();
}

bool GroupItem::arrowShown() const { return !arrow_->isHidden(); }
bool GroupItem::arrowDown() const { return values_.open.value_or(false); }

void GroupItem::tapSwitch() {
  if (!switch_) return;
  switch_ = !*switch_;
  redraw();
  if (onSwitch_) onSwitch_(*switch_);
}

void GroupItem::redraw() {
  _reqLeftPadding = _getPadding(values_.level, switch_);
  _rightPadding = _reqLeftPadding;
  layout()->setContentsMargins(values_.editMode == 1 ? _reqLeftPadding : _rightPadding, 0, kInset, 0);
  arrow_->setText(arrowDown() ? QStringLiteral("▼") : QStringLiteral("▶"));
  arrow_->setHidden(switch_ && !*switch_);
  if (switchView_) switchView_->setChecked(switch_.value_or(false));
  if (tapArea_ && switchView_) tapArea_->move(switchView_->geometry().center() - QPoint(25, 15));
}

void GroupItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  redraw();
}

void GroupItem::mouseReleaseEvent(QMouseEvent* event) {
  // With a switch only the switch acts.
  const bool rowActs = values_.editMode != 1 || !values_.bitmapEnable;
  if (tapped(event, this) && rowActs && onTap_) onTap_();
  QWidget::mouseReleaseEvent(event);
}

MenuItemView::MenuItemView(Values values, std::function<void(const FieldValue&)> onChanged, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), onChanged_(std::move(onChanged)),
      shown_(_getShowMenuString(menuTextForm(values_.value))) {
  setObjectName(values_.kID);
  auto* line = rowLayout(this, static_cast<int>(values_.level) * kInset);
  line->addWidget(nameLabel(values_.side == 1 ? values_.name : values_.name + u':', this));
  if (values_.side == 1) line->addSpacing(30);
  value_ = new QLabel(this);
  value_->setObjectName(QStringLiteral("menuValue"));
  value_->setStyleSheet(kValueStyle);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value_->setContentsMargins(10, 0, 0, 0);
  value_->setMinimumWidth(20);
  value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(value_, 1);
  if (values_.side == 1) line->addWidget(new QLabel(QStringLiteral("▼"), this));
  value_->setText(shown_);
}

std::vector<FieldValue> MenuItemView::choices() const {
  std::vector<FieldValue> out;
  for (const FieldValue& option : values_.data)
    if (const auto* entry = option.get<EntryPtr>(); entry && *entry) out.push_back((**entry)["data"]);
  return out;
}

QWidget* MenuItemView::clickAction() {
  if (values_.side == 1) {
    auto* menu = new ShowMenuWidget(choices(), values_.name,
                                    [this](const FieldValue& choice) {
                                      shown_ = _getShowMenuString(menuTextForm(choice));
                                      value_->setText(shown_);
                                      if (onChanged_) onChanged_(choice);
                                    },
                                    this);
    menu->open();
    return menu;
  }
  // showAlertDialog: only "OK" closes it.
  auto* alert = new QDialog(this, Qt::Dialog | Qt::FramelessWindowHint);
  alert->setObjectName(QStringLiteral("menuAlert"));
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setModal(true);
  auto* col = new QVBoxLayout(alert);
  auto* title = nameLabel(shown_, alert);
  title->setObjectName(QStringLiteral("menuAlertTitle"));
  title->setWordWrap(true);
  col->addWidget(title);
  auto* ok = new QPushButton(QStringLiteral("OK"), alert);
  ok->setObjectName(QStringLiteral("menuAlertOk"));
  ok->setFlat(true);
  ok->setStyleSheet(QStringLiteral("color:#2196F3;"));
  connect(ok, &QPushButton::clicked, alert, &QDialog::accept);
  col->addWidget(ok, 0, Qt::AlignRight);
  centreOnWindow(alert, this);
  alert->open();
  return alert;
}

void MenuItemView::mouseReleaseEvent(QMouseEvent* event) {
  if (tapped(event, this)) clickAction();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace kestrio::poslink
