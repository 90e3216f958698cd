/*
 * Builds the four inputs with their captions and message lines, in one of two layouts. While the
 * guest types, the number, expiry and code pass through a filter chain and the name may be
 * capitalised, so the fields hold display text. check() judges that text and fills the message
 * lines, complete() only measures lengths, and values() strips the separators again; neither of
 * the last two runs the checks, so a caller that needs an accepted card calls check() first.
 */
#include "app/apps/online_order/widgets/card_fields_widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <optional>

#include "app/apps/online_order/card_entry.h"
#include "app/apps/online_order/widgets/card_entry_field.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// Without a message the label is emptied and hidden, so an old error does not linger once the
// field is accepted.
void cardFieldsShow(QLabel* label, const std::optional<QString>& message) {
  label->setText(message.value_or(QString()));
  label->setVisible(message.has_value());
}

}  // namespace

CardFieldsWidget::CardFieldsWidget(Options options, const QWidget* look, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  // Made in the order they are shown, which is the order Tab walks them.
  const bool nameFirst = options_.arrangement == Arrangement::nameFirst;
  if (nameFirst) name_ = new QLineEdit(this);
  number_ = new QLineEdit(this);
  expiry_ = new QLineEdit(this);
  cvv_ = new QLineEdit(this);
  if (!nameFirst) name_ = new QLineEdit(this);
  numberMsg_ = new QLabel(this);
  expiryMsg_ = new QLabel(this);
  cvvMsg_ = new QLabel(this);
  nameMsg_ = new QLabel(this);

  const ui::Palette& pal = ui::paletteOf(look);
  const auto fieldIcon = [&](const char* name) {
    return QIcon(tintedGlyph(iconGlyph(name), 16, pal.onSurfaceVariant));
  };
  number_->setPlaceholderText(QStringLiteral("1234 5678 9012 3456"));
  number_->addAction(fieldIcon("credit_card"), QLineEdit::LeadingPosition);
  number_->setInputMethodHints(Qt::ImhDigitsOnly);
  // The limit counts the blanks: the placeholder's 16 digits and 3 blanks make 19. The expiry's 5
  // likewise counts the "/".
  installCardFieldChain(number_, {std::make_shared<CardNumberFormatter>(), 19});
  expiry_->setPlaceholderText(QStringLiteral("MM/YY"));
  expiry_->setInputMethodHints(Qt::ImhDigitsOnly);
  installCardFieldChain(expiry_, {std::make_shared<ExpirationFormatter>(), 5});
  cvv_->setPlaceholderText(QStringLiteral("123"));
  cvv_->setInputMethodHints(Qt::ImhDigitsOnly);
  cvv_->setEchoMode(QLineEdit::Password);
  // With no formatter the chain keeps digits only, up to four, so a typed " 123" becomes "123".
  installCardFieldChain(cvv_, {nullptr, 4});
  name_->addAction(fieldIcon("person"), QLineEdit::LeadingPosition);
  if (options_.capitaliseName) {
    name_->setInputMethodHints(Qt::ImhNoPredictiveText);
    // The setText below raises textChanged but not textEdited, so this handler does not call
    // itself.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& typed) {
      QString shaped = typed;
      for (int i = 0; i < shaped.size(); ++i)
        if (shaped[i].isLetter() && (i == 0 || shaped[i - 1].isSpace())) shaped[i] = shaped[i].toUpper();
      if (shaped != typed) {
        // setText moves the caret to the end, which would break typing in the middle of a name.
        // Each character is replaced by exactly one, so the old position still fits.
        const int caret = name_->cursorPosition();
        name_->setText(shaped);
        name_->setCursorPosition(caret);
      }
    });
  }

  QWidget* number = labelled(tr("Card Number"), number_, numberMsg_);
  QWidget* expiry = labelled(tr("Expiry"), expiry_, expiryMsg_);
  QWidget* cvv = labelled(tr("CVV"), cvv_, cvvMsg_);
  QWidget* name = labelled(tr("Cardholder Name"), name_, nameMsg_);
  if (nameFirst) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(name);
    v->addWidget(number);
    auto* row = new QHBoxLayout;
    row->addWidget(expiry);
    row->addWidget(cvv);
    v->addLayout(row);
  } else {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The number and the name span both columns; the expiry and the code share the row between
    // them.
    grid->addWidget(number, 0, 0, 1, 2);
    grid->addWidget(expiry, 1, 0);
    grid->addWidget(cvv, 1, 1);
    grid->addWidget(name, 2, 0, 1, 2);
  }
}

// Putting the field and its message into the box's layout also makes them children of the box. The
// message starts hidden, so an untouched form shows no errors.
QWidget* CardFieldsWidget::labelled(const QString& label, QLineEdit* edit, QLabel* message) {
  auto* box = new QWidget(this);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  auto* caption = new QLabel(label, box);
  ui::setRole(caption, "fieldlabel");
  col->addWidget(caption);
  col->addWidget(edit);
  ui::setRole(message, "error");
  message->setVisible(false);
  col->addWidget(message);
  return box;
}

QString CardFieldsWidget::messageOf(const QLineEdit* field) const {
  const QLabel* label = field == number_   ? numberMsg_
                        : field == expiry_ ? expiryMsg_
                        : field == cvv_    ? cvvMsg_
                        : field == name_   ? nameMsg_
                                           : nullptr;
  // isHidden() tells whether the label itself was hidden, so a message can be read even while the
  // window is not on screen. An unknown field gives an empty string.
  return label && !label->isHidden() ? label->text() : QString();
}

// All four checks run before the result is formed, so the guest sees every problem at once and not
// just the first.
bool CardFieldsWidget::check() {
  const auto numberMessage = cardNumberCheck(number_->text());
  const auto expiryMessage = expiryCheck(expiry_->text(), options_.invalidMonth);
  const auto cvvMessage = cvvCheck(cvv_->text());
  const auto nameMessage = requiredCheck(name_->text());
  cardFieldsShow(numberMsg_, numberMessage);
  cardFieldsShow(expiryMsg_, expiryMessage);
  cardFieldsShow(cvvMsg_, cvvMessage);
  cardFieldsShow(nameMsg_, nameMessage);
  return !numberMessage && !expiryMessage && !cvvMessage && !nameMessage;
}

// Looks at lengths alone: 16 digits, "13/29" and a three-digit code count as complete although
// check() refuses the month. The name is not considered.
bool CardFieldsWidget::complete() const {
  return number_->text().remove(' ').size() >= 13 && expiry_->text().remove('/').size() == 4 &&
         cvv_->text().trimmed().size() >= 3;
}

// text() returns a copy, so stripping "12/29" to "1229" leaves the field as it is shown.
CardFormResult CardFieldsWidget::values() const {
  return CardFormResult{{"card_number", number_->text().remove(' ')},
                        {"expiration", expiry_->text().remove('/')},
                        {"cvv", cvv_->text().trimmed()},
                        {"card_holder_name", name_->text().trimmed()}};
}

}  // namespace kestrio
