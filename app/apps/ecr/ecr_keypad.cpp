#include "app/apps/ecr/ecr_keypad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/ecr/ecr_keypad_parts.h"
#include "app/apps/ecr/ecr_settings.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

using namespace ecr_parts;

EcrKeypad::EcrKeypad(EcrKeypadDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("ecrKeypad"));
  model_ = std::make_unique<EcrKeypadModel>(deps_.handlers, deps_.provider);
  EcrBatchDeps batchDeps = deps_.batch;
  if (!batchDeps.store) batchDeps.store = deps_.store;
  if (!batchDeps.provider) batchDeps.provider = deps_.provider;
  if (!batchDeps.snack) batchDeps.snack = [this](const QString& text, int ms) { snack(text, ms); };
  batch_ = std::make_unique<EcrBatch>(std::move(batchDeps));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addStretch(1);
  auto* holder = new QWidget(this);
  holder->setObjectName(QStringLiteral("ecrKeypadColumn"));
  column_ = new QVBoxLayout(holder);
  column_->setContentsMargins(12, 12, 12, 12);
  outer->addWidget(holder);
  outer->addStretch(1);
  connect(model_.get(), &EcrKeypadModel::changed, this, &EcrKeypad::redraw);
  connect(batch_.get(), &EcrBatch::changed, this, &EcrKeypad::redraw);
  connect(batch_.get(), &EcrBatch::logAppended, this, [this] {
    // Right after the frame that shows the new line, so the newest line is visible.
    QTimer::singleShot(0, this, [this] {
      if (batchLog_) batchLog_->verticalScrollBar()->setValue(batchLog_->verticalScrollBar()->maximum());
    });
  });
  if (deps_.orders) connect(deps_.orders, &BaseOrderSession::ordersChanged, this, &EcrKeypad::scheduleRedraw);
  redraw();
}

EcrKeypad::~EcrKeypad() = default;

void EcrKeypad::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->oldSize() != event->size()) scheduleRedraw();
}

void EcrKeypad::scheduleRedraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    redraw();
  });
}

DayOrders EcrKeypad::dayOrders() const { return deps_.orders ? deps_.orders->todayAllOrders() : DayOrders{}; }

void EcrKeypad::snack(const QString& text, int ms) {
  if (!deps_.snacks) return;
  SnackBar bar;
  bar.message = text;
  bar.durationMs = ms;
  deps_.snacks->showSnackBar(bar);
}

void EcrKeypad::redraw() {
  const QSize window = this->window() ? this->window()->size() : size();
  const int available = height() > 0 ? height() : window.height();
  const EcrKeypadLayout layout = EcrKeypadModel::layoutFor(window, available);
  QWidget* column = column_->parentWidget();
  column->setFixedWidth(std::max(280, std::min(layout.columnWidth, width() > 0 ? width() : layout.columnWidth)));
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  batchLog_ = nullptr;
  body_ = new QWidget(column);
  body_->setObjectName(QStringLiteral("ecrKeypadBody"));
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 0);
  const int spacing = layout.compact ? 6 : (layout.landscape ? 8 : 12);
  col->setSpacing(spacing);
  QWidget* amountBox = _buildAmountDisplay();
  col->addWidget(amountBox);
  if (model_->showsModeIndicator()) col->addWidget(_buildModeIndicator());
  const int used = amountBox->sizeHint().height() + (model_->showsModeIndicator() ? 56 : 0) + 2 * spacing + 24;
  col->addWidget(_buildDigitPad(std::max(0, available - used), layout), 1);
  column_->addWidget(body_);
  body_->show();
  const std::optional<PaymentProvider> provider = model_->provider();
  const bool paxPanel = provider != PaymentProvider::codepay && provider != PaymentProvider::codepayWlan;
  if (model_->mode() == EcrMode::batch && paxPanel && !defaultSelectionDone_ && !batch_->isBatching() &&
      batch_->selectedStations().empty()) {
    // Every station with an IP, right after the panel's first frame; "None" then stays.
    defaultSelectionDone_ = true;
    QTimer::singleShot(0, this, [this] {
      if (batch_->selectedStations().empty() && !batch_->isBatching()) batch_->_selectAllBatchStations();
    });
  }
}

QWidget* EcrKeypad::_buildAmountDisplay() {
  auto* box = new QFrame(body_);
  box->setObjectName(QStringLiteral("ecrAmountBox"));
  ui::setRole(box, "card");
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(16, 12, 16, 12);
  switch (model_->amountBox()) {
    case EcrAmountBox::voidHeader:
      col->addWidget(_buildVoidHeader());
      break;
    case EcrAmountBox::refundHeader:
      col->addWidget(_buildRefundHeader());
      break;
    case EcrAmountBox::adjustHeader:
      col->addWidget(_buildAdjustHeader());
      break;
    case EcrAmountBox::amount: {
      auto* caption = new QLabel(QStringLiteral("Amount"), box);
      ui::setRole(caption, "caption");
      col->addWidget(caption);
      auto* amount = new QLabel(QString::fromStdString(EcrKeypadModel::_formatAmount(model_->amount())), box);
      amount->setObjectName(QStringLiteral("ecrAmount"));
      amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      amount->setStyleSheet(QStringLiteral("font-family:monospace;font-size:40px;font-weight:bold;"));
      col->addWidget(amount);
      break;
    }
  }
  return box;
}

QWidget* EcrKeypad::_buildModeIndicator() {
  const EcrMode mode = model_->mode();
  const QColor color = QColor::fromRgba(ecrModeColor(mode));
  auto* row = new QWidget(body_);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QFrame(row);
  bar->setObjectName(QStringLiteral("ecrModeIndicator"));
  bar->setFixedHeight(48);
  bar->setStyleSheet(QStringLiteral("#ecrModeIndicator{background:%1;border:2px solid %2;border-radius:12px;}")
                         .arg(ui::css(ui::withAlpha(color, 0.15)), ui::css(color)));
  auto* inner = new QHBoxLayout(bar);
  inner->addStretch(1);
  auto* icon = new QLabel(bar);
  icon->setPixmap(tintedGlyph(ecrModeGlyph(mode), 20, color, devicePixelRatioF()));
  inner->addWidget(icon);
  auto* label = new QLabel(QString::fromLatin1(ecrModeLabel(mode)), bar);
  label->setObjectName(QStringLiteral("ecrModeLabel"));
  label->setStyleSheet(QStringLiteral("color:%1;font-weight:700;font-size:18px;border:none;background:transparent;")
                           .arg(ui::css(color)));
  inner->addWidget(label);
  inner->addStretch(1);
  line->addWidget(bar, 1);
  menuButton_ = new QPushButton(QStringLiteral("⋮"), row);
  menuButton_->setObjectName(QStringLiteral("ecrModeMenuButton"));
  menuButton_->setFixedSize(48, 48);
  ui::setRole(menuButton_, "tonal");
  connect(menuButton_, &QPushButton::clicked, this, &EcrKeypad::_showModeMenu);
  line->addWidget(menuButton_);
  return row;
}

void EcrKeypad::_showModeMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ecrModeMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool hasProvider = model_->provider().has_value();
  for (EcrMode mode : EcrKeypadModel::menuModes(hasProvider)) {
    const QColor color = QColor::fromRgba(ecrModeColor(mode));
    QAction* action = menu->addAction(QIcon(tintedGlyph(ecrModeGlyph(mode), 18, color, devicePixelRatioF())),
                                      QString::fromLatin1(ecrModeLabel(mode)));
    connect(action, &QAction::triggered, this, [this, mode] { model_->chooseMode(mode); });
  }
  menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:40px;font-weight:600;padding:0 16px;}"));
  const QPoint at = mapToGlobal(QPoint(width(), menuButton_ ? menuButton_->mapTo(this, QPoint(0, 0)).y() : 0));
  menu->popup(at - QPoint(menu->sizeHint().width(), 0));
}

QWidget* EcrKeypad::_buildDigitPad(int restHeight, const EcrKeypadLayout& layout) {
  auto* area = new QWidget(body_);
  auto* col = new QVBoxLayout(area);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const int submitArea = model_->showsSubmit() ? layout.submitHeight + 2 * layout.submitSpace : 0;
  QWidget* content = nullptr;
  switch (model_->content()) {
    case EcrContent::digitPad: {
      NumberPadOptions o;
      o.showDoubleZero = true;
      o.keyRadius = 12;
      o.keySpacing = 2;
      const int maxKey = layout.landscape ? 56 : 64;
      o.keyHeight = std::clamp((restHeight - submitArea - 16) / 4, 40, maxKey);
      auto* pad = new SimpleNumberPad(o, area);
      pad->setObjectName(QStringLiteral("ecrDigitPad"));
      connect(pad, &SimpleNumberPad::keyPressed, this, [this](const QString& k) { model_->_onDigit(k.toStdString()); });
      connect(pad, &SimpleNumberPad::backspacePressed, this, [this] { model_->_onBackspace(); });
      connect(pad, &SimpleNumberPad::clearPressed, this, [this] { model_->_onClear(); });
      content = pad;
      break;
    }
    case EcrContent::refundPicker:
      content = _buildRefundContent();
      break;
    case EcrContent::voidPicker:
      content = _buildVoidContent();
      break;
    case EcrContent::adjustPicker:
      content = _buildAdjustContent(restHeight - submitArea);
      break;
    case EcrContent::transactions:
      content = _buildTransactionsContent();
      break;
    case EcrContent::batch:
      content = _buildBatchContent();
      break;
    case EcrContent::settings: {
      auto* settings = new EcrSettings(deps_.handlers.onSaveSettings, deps_.handlers.onTestConnection,
                                       EcrSettingsDeps{deps_.store, deps_.provider, deps_.snacks, deps_.codePayTestLimit, deps_.commSettings},
                                       area);
      content = settings;
      break;
    }
  }
  col->addWidget(content, 1);
  if (model_->showsSubmit()) {
    col->addSpacing(layout.submitSpace);
    const QColor color = QColor::fromRgba(ecrModeColor(model_->mode()));
    auto* submit = new QPushButton(model_->submitText(), area);
    submit->setObjectName(QStringLiteral("ecrSubmit"));
    submit->setFixedHeight(layout.submitHeight);
    submit->setEnabled(model_->submitEnabled());
    submit->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:700;font-size:18px;"
                                         "border-radius:12px;border:none;}QPushButton:disabled{background:%2;}")
                              .arg(ui::css(color), ui::css(ui::withAlpha(color, 0.3))));
    connect(submit, &QPushButton::clicked, this, [this] { model_->_onSubmit(); });
    col->addWidget(submit);
    col->addSpacing(layout.submitSpace);
  }
  return area;
}

QWidget* EcrKeypad::emptyState(const QString& glyph, const QString& title, const QString& hint) {
  auto* w = new QWidget(body_);
  auto* col = new QVBoxLayout(w);
  col->addStretch(1);
  auto* icon = new QLabel(w);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(tintedGlyph(glyph, 48, ui::paletteOf(this).onSurfaceVariant, devicePixelRatioF()));
  col->addWidget(icon);
  auto* t = new QLabel(title, w);
  t->setObjectName(QStringLiteral("ecrEmptyTitle"));
  t->setAlignment(Qt::AlignCenter);
  ui::setRole(t, "heading");
  col->addWidget(t);
  auto* h = new QLabel(hint, w);
  h->setAlignment(Qt::AlignCenter);
  h->setWordWrap(true);
  ui::setRole(h, "caption");
  col->addWidget(h);
  col->addStretch(1);
  return w;
}

}  // namespace kestrio
