#include "app/pages/orgs/org_widgets.h"

#include <qcoro/qcorosignal.h>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/pages/orgs/org_page_rules.h"
#include "app/shell/window_drag_area.h"
#include "app/theme/theme_style.h"

namespace kestrio {

OrgTitleBar::OrgTitleBar(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("orgTitleBar"));
  setThemeRole(this, theme_role::kAppBar);
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(64);
  makeWindowDragArea(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 12, 4);
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("backButton"));
  back->setText(QStringLiteral("\u2190"));
  back->setToolTip(QStringLiteral("Back"));
  setThemeRole(back, theme_role::kAppBarAction);
  connect(back, &QToolButton::clicked, this, &OrgTitleBar::backRequested);
  row->addWidget(back);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setTextFormat(Qt::PlainText);
  setThemeRole(title_, theme_role::kAppBarTitle);
  texts->addWidget(title_);
  if (!subtitle.isEmpty()) {
    auto* sub = new QLabel(subtitle, this);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setStyleSheet(QStringLiteral("font-size: 12px;"));
    texts->addWidget(sub);
  }
  row->addLayout(texts);
  row->addStretch();
  actions_ = new QWidget(this);
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  row->addWidget(actions_);
}

void OrgTitleBar::setTitle(const QString& title) { title_->setText(title); }
QString OrgTitleBar::title() const { return title_->text(); }

QToolButton* OrgTitleBar::addAction(const QString& objectName, const QString& glyph, const QString& tooltip) {
  auto* button = new QToolButton(actions_);
  button->setObjectName(objectName);
  button->setText(glyph);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  setThemeRole(button, theme_role::kAppBarAction);
  actions_->layout()->addWidget(button);
  return button;
}

void OrgTitleBar::clearActions() {
  for (QToolButton* button : actions_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
    delete button;
}

OrgTileGrid::OrgTileGrid(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(16);
}

void OrgTileGrid::setTiles(std::vector<QWidget*> tiles) {
  for (QWidget* tile : tiles_) tile->deleteLater();
  tiles_ = std::move(tiles);
  for (QWidget* tile : tiles_) {
    tile->setParent(this);
    tile->setFixedHeight(140);
  }
  columns_ = 0;
  relayout();
}

void OrgTileGrid::resizeEvent(QResizeEvent*) { relayout(); }

void OrgTileGrid::relayout() {
  const int columns = orgTileColumns(width());
  if (columns == columns_ && grid_->count() == static_cast<int>(tiles_.size())) return;
  columns_ = columns;
  while (grid_->count() > 0) grid_->takeAt(0);
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
  for (size_t i = 0; i < tiles_.size(); ++i) {
    grid_->addWidget(tiles_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    tiles_[i]->show();
  }
}

QScrollArea* orgScrollArea(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  return scroll;
}

void styleOrgInputs(QWidget* root) {
  root->setStyleSheet(root->styleSheet() +
                      QStringLiteral("QLineEdit, QPlainTextEdit, QComboBox { background: rgba(128, 128, 128, 0.14);"
                                     " border: 1px solid rgba(128, 128, 128, 0.45); border-radius: 6px;"
                                     " padding: 4px 8px; }"));
}

namespace {
// A card that answers a tap.
class OrgWidgetsTileCard : public QFrame {
 public:
  std::function<void()> onTap;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap();
  }
};
}  // namespace

QWidget* orgTile(QWidget* parent, const QString& glyph, const QString& name, const QString& detail, QMenu* menu,
                 const QString& menuName, std::function<void()> onTap) {
  auto* card = new OrgWidgetsTileCard;
  card->setParent(parent);
  card->setObjectName(QStringLiteral("tile"));
  card->setProperty("tileName", name);
  setThemeRole(card, theme_role::kCard);
  card->setAttribute(Qt::WA_StyledBackground);
  card->onTap = std::move(onTap);
  if (card->onTap) card->setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 8, 8, 12);
  column->setSpacing(4);
  auto* top = new QHBoxLayout;
  top->addStretch();
  if (menu) {
    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("tileMenu"));
    more->setText(QStringLiteral("\u22EE"));
    more->setToolTip(menuName);
    more->setAccessibleName(menuName);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setAutoRaise(true);
    more->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; } QToolButton::menu-indicator { image: none; width: 0; }"));
    menu->setParent(more, menu->windowFlags());
    more->setMenu(menu);
    top->addWidget(more);
  } else {
    top->addSpacing(24);
  }
  column->addLayout(top);
  auto* icon = new QLabel(glyph, card);
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(QStringLiteral("font-size: 28px;"));
  column->addWidget(icon);
  auto* title = new QLabel(name, card);
  title->setObjectName(QStringLiteral("tileTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
  setThemeRole(title, theme_role::kTitleMedium);
  column->addWidget(title);
  auto* small = new QLabel(detail, card);
  small->setObjectName(QStringLiteral("tileDetail"));
  small->setTextFormat(Qt::PlainText);
  small->setAlignment(Qt::AlignCenter);
  small->setStyleSheet(QStringLiteral("font-size: 12px;"));
  column->addWidget(small);
  column->addStretch();
  return card;
}

OrgSheetHost::OrgSheetHost(QWidget* page, QWidget* sheet, double heightShare)
    : QWidget(page), sheet_(sheet), share_(heightShare) {
  setObjectName(QStringLiteral("sheetHost"));
  sheet_->setParent(this);
  sheet_->setAttribute(Qt::WA_StyledBackground);
  setThemeRole(sheet_, theme_role::kCard);
  page->installEventFilter(this);
  place();
  show();
  raise();
}

namespace {
// The grip at the top of a draggable sheet.
class OrgWidgetsSheetHandle : public QWidget {
 public:
  explicit OrgWidgetsSheetHandle(OrgSheetHost* host) : QWidget(host), host_(host) {
    setObjectName(QStringLiteral("sheetHandle"));
    setFixedSize(64, 20);
    setCursor(Qt::SizeVerCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128, 160));
    painter.drawRoundedRect(QRectF(12, 8, 40, 5), 2.5, 2.5);
  }
  void mousePressEvent(QMouseEvent* event) override { grab_ = event->position().y(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (event->buttons() & Qt::LeftButton)
      host_->dragTo(static_cast<int>(mapToParent(event->position()).y() - grab_));
  }

 private:
  OrgSheetHost* host_;
  qreal grab_ = 0;
};
}  // namespace

void OrgSheetHost::setDragRange(double minShare, double maxShare) {
  minShare_ = minShare;
  maxShare_ = maxShare;
  if (!handle_) handle_ = new OrgWidgetsSheetHandle(this);
  handle_->show();
  place();
}

void OrgSheetHost::dragTo(int y) {
  if (!handle_ || parentWidget()->height() <= 0) return;
  const double height = parentWidget()->height();
  share_ = std::clamp((height - y) / height, minShare_, maxShare_);
  place();
}

void OrgSheetHost::closeSheet() {
  emit closed();
  hide();
  deleteLater();
}

bool OrgSheetHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return false;
}

void OrgSheetHost::paintEvent(QPaintEvent*) {
  // The scrim is painted, not styled: a style sheet here would cut the sheet's inputs
  // off from the page's palette.
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

void OrgSheetHost::mousePressEvent(QMouseEvent* event) {
  if (!sheet_->geometry().contains(event->position().toPoint())) closeSheet();
}

void OrgSheetHost::place() {
  QWidget* page = parentWidget();
  setGeometry(page->rect());
  const int h = static_cast<int>(page->height() * share_);
  sheet_->setGeometry(0, page->height() - h, page->width(), h);
  if (handle_) {
    handle_->move((page->width() - handle_->width()) / 2, sheet_->y());
    handle_->raise();
  }
}

QCoro::Task<bool> awaitOrgDialog(QDialog* dialog) {
  QPointer<QDialog> guard(dialog);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
  const int result = co_await qCoro(dialog, &QDialog::finished);
  if (guard) guard->deleteLater();
  co_return result == QDialog::Accepted;
}

namespace {
QPushButton* orgWidgetsButtons(QDialog* dialog, QVBoxLayout* layout, const QString& confirmLabel, bool danger) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("cancel"));
  setThemeRole(cancel, theme_role::kTextButton);
  auto* confirm = new QPushButton(confirmLabel, dialog);
  confirm->setObjectName(QStringLiteral("confirm"));
  if (danger) confirm->setStyleSheet(QStringLiteral("QPushButton { color: #d32f2f; font-weight: 600; }"));
  else setThemeRole(confirm, theme_role::kFilledButton);
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  layout->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return confirm;
}
}  // namespace

QCoro::Task<std::optional<QString>> askOrgText(QWidget* parent, QString title, QString label, QString initial,
                                                 QString confirmLabel) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("textDialog"));
  dialog->setWindowTitle(title);
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = new QLabel(title, dialog);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  auto* field = new QLineEdit(initial, dialog);
  field->setObjectName(QStringLiteral("field"));
  field->setPlaceholderText(label);
  layout->addWidget(new QLabel(label, dialog));
  layout->addWidget(field);
  QPushButton* confirm = orgWidgetsButtons(dialog, layout, confirmLabel, false);
  styleOrgInputs(dialog);
  // An empty name neither closes nor calls.
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, field] {
    if (!field->text().trimmed().isEmpty()) dialog->accept();
  });
  QObject::connect(field, &QLineEdit::returnPressed, confirm, &QPushButton::click);
  field->setFocus();
  QPointer<QLineEdit> kept(field);
  QString text;
  QObject::connect(dialog, &QDialog::accepted, dialog, [&text, field] { text = field->text().trimmed(); });
  const bool ok = co_await awaitOrgDialog(dialog);
  if (!ok || text.isEmpty()) co_return std::nullopt;
  co_return text;
}

ExactNameDialog::ExactNameDialog(QWidget* parent, const QString& title, const QString& text,
                                 const QString& fieldLabel, QString name)
    : QDialog(parent), name_(std::move(name)) {
  setObjectName(QStringLiteral("exactNameDialog"));
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(title, this);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  auto* body = new QLabel(text, this);
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  layout->addWidget(body);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("field"));
  field_->setPlaceholderText(fieldLabel);
  layout->addWidget(field_);
  confirm_ = orgWidgetsButtons(this, layout, QStringLiteral("Delete"), true);
  styleOrgInputs(this);
  confirm_->setEnabled(false);
  connect(field_, &QLineEdit::textChanged, this,
          [this](const QString& typed) { confirm_->setEnabled(exactNameTyped(typed, name_)); });
  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
  field_->setFocus();
}

QCoro::Task<bool> askExactName(QWidget* parent, QString title, QString text, QString fieldLabel, QString name) {
  co_return co_await awaitOrgDialog(new ExactNameDialog(parent, title, text, fieldLabel, name));
}

}  // namespace kestrio
