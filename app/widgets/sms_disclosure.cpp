/*
 * Lays a tick box beside the rich consent text and reports each wish to change the value through
 * changed(), without taking it over. The owner answers with setValue, which moves value_ and the
 * tick together; until then value() gives the old state. Clicks on the box, on plain text and on
 * the bare row all end in the same signal.
 */
#include "app/widgets/sms_disclosure.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include "app/widgets/ui_style.h"

namespace kestrio {

SmsDisclosure::SmsDisclosure(const QString& subject, bool value, const QString& websiteBase, QWidget* parent)
    : QWidget(parent), value_(value) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  box_ = new QCheckBox(this);
  box_->setChecked(value);
  // clicked comes from the user and not from setChecked, so setValue cannot set off changed() and
  // loop through the owner.
  connect(box_, &QCheckBox::clicked, this, [this](bool on) { emit changed(on); });
  row->addWidget(box_, 0, Qt::AlignTop);
  subject_ = subject;
  // render puts a slash before each page name, so one trailing slash is dropped here.
  base_ = websiteBase.endsWith('/') ? websiteBase.chopped(1) : websiteBase;
  text_ = new QLabel(this);
  ui::setRole(text_, "caption");
  text_->setWordWrap(true);
  text_->setTextFormat(Qt::RichText);
  // Needs subject_, base_ and text_, so it runs after they are set.
  render();
  text_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  text_->setOpenExternalLinks(false);
  connect(text_, &QLabel::linkActivated, this, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  // Qt sends an empty string when the pointer leaves a link, which clears hoveredLink_ again.
  connect(text_, &QLabel::linkHovered, this, [this](const QString& link) { hoveredLink_ = link; });
  // A click on the text that is not on a link toggles, like a click on the row.
  text_->installEventFilter(this);
  text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  row->addWidget(text_, 1, Qt::AlignTop);
}

void SmsDisclosure::setValue(bool value) {
  value_ = value;
  box_->setChecked(value);
}

void SmsDisclosure::render() {
  // Links take the theme's primary colour; the label's own link colour ignores the theme.
  const QString link = QStringLiteral("style=\"color:%1\"").arg(ui::paletteOf(this).primary.name());
  // The three-argument arg() fills all places in one pass, so a "%2" inside the subject stays
  // text.
  text_->setText(QStringLiteral("I consent to receive %1 from Kestrio via SMS. Message and data rates may apply. "
                                "Message frequency varies. Reply STOP to opt out. Reply HELP for help. "
                                "<a %3 href=\"%2/terms-and-conditions.html\">Terms of Service</a> &amp; "
                                "<a %3 href=\"%2/privacy-policy.html\">Privacy Policy</a>")
                     .arg(subject_.toHtmlEscaped(), base_.toHtmlEscaped(), link));
}

void SmsDisclosure::changeEvent(QEvent* event) {
  // The link colour is written into the text, so a new theme needs the text built again.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) render();
  QWidget::changeEvent(event);
}

bool SmsDisclosure::eventFilter(QObject* watched, QEvent* event) {
  // Over a link the release belongs to linkActivated, and the value stays as it is.
  if (watched == text_ && event->type() == QEvent::MouseButtonRelease && hoveredLink_.isEmpty() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    emit changed(!value_);
  return QWidget::eventFilter(watched, event);
}

void SmsDisclosure::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit changed(!value_);
}

}  // namespace kestrio
