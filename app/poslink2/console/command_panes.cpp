#include "app/poslink2/console/command_panes.h"

#include <QDebug>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/editors/field_editors.h"
#include "app/poslink2/console/editors/model_list_editors.h"
#include "app/poslink2/console/editors/string_list_editors.h"
#include "app/poslink2/console/receipt_view.h"
#include "app/poslink2/console/tt_size_fit.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/scroll_height.h"

namespace kestrio::poslink {
namespace {

// Hidden at once, deleted once the event that led here is over (an editor may be
// reporting from inside its own handler).
void discard(QWidget* w) {
  w->hide();
  w->deleteLater();
}

QString textOf(const FieldValue& value) {
  if (const auto* s = value.get<std::string>()) return QString::fromStdString(*s);
  if (const auto* b = value.get<bool>()) return *b ? QStringLiteral("true") : QStringLiteral("false");
  if (const auto* n = value.get<std::int64_t>()) return QString::number(*n);
  if (const auto* e = value.get<EnumValue>()) return QString::fromStdString(e->textForm());
  return {};
}

QString name(const Entry& e) { return QString::fromStdString(e.name()); }
QString kID(const Entry& e) { return QString::fromStdString(e.kID()); }
bool flag(const FieldValue& v, bool absent) {
  const auto* b = v.get<bool>();
  return b ? *b : absent;
}
std::optional<bool> optionalFlag(const FieldValue& v) {
  const auto* b = v.get<bool>();
  return b ? std::optional<bool>(*b) : std::nullopt;
}
FieldList listOf(const FieldValue& v) {
  const auto* l = v.get<FieldList>();
  return l ? *l : FieldList{};
}
int editMode(const Entry& e) { return flag(e["kEnable"], false) ? 1 : 2; }

QEasingCurve ease() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  return curve;
}

// A field of the error view: centred blue text over a thin grey underline.
QLineEdit* errorField(const QString& text, QWidget* parent, const char* objectName) {
  auto* field = new QLineEdit(text, parent);
  field->setObjectName(QString::fromLatin1(objectName));
  field->setReadOnly(true);
  field->setAlignment(Qt::AlignCenter);
  field->setStyleSheet(QStringLiteral(
      "QLineEdit{color:#2196F3;font-size:14px;background:transparent;border:none;"
      "border-bottom:0.5px solid rgba(0,0,0,31);border-top-left-radius:4px;border-top-right-radius:4px;}"));
  return field;
}

}  // namespace

BaseRequestWidget::BaseRequestWidget(int side, BaseViewModel* model, PaneStores stores, QWidget* parent)
    : QWidget(parent), side_(side), model_(model), stores_(stores) {
  setObjectName(side == kRequestSide ? QStringLiteral("requestList") : QStringLiteral("responseList"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  list_ = new QScrollArea(this);
  list_->setWidgetResizable(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->setAutoFillBackground(true);
  list_->viewport()->setPalette(p);
  auto* body = new QWidget(list_);
  body->setAutoFillBackground(true);
  body->setPalette(p);
  rows_ = new QVBoxLayout(body);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  list_->setWidget(body);
  outer_->addWidget(list_);
  animation_ = new QPropertyAnimation(list_->verticalScrollBar(), "value", this);
  animation_->setDuration(1000);
  animation_->setEasingCurve(ease());
  connect(model_, &BaseViewModel::changed, this, &BaseRequestWidget::redraw);
  redraw();
}

void BaseRequestWidget::scrollToTop() {
  animation_->stop();
  animation_->setStartValue(list_->verticalScrollBar()->value());
  animation_->setEndValue(0);
  animation_->start();
}

void BaseRequestWidget::scroll() {
  QScrollBar* bar = list_->verticalScrollBar();
  const QScreen* s = screen();
  const double height = s != nullptr ? s->size().height() : 0;
  const int target = std::min(bar->maximum(), bar->value() + static_cast<int>(ScrollHeight::getScrollHeight(height)));
  animation_->stop();
  animation_->setStartValue(bar->value());
  animation_->setEndValue(target);
  animation_->start();
}

void BaseRequestWidget::forceRefresh() {
  if (stores_.requests != nullptr) model_->forceRefresh(*stores_.requests);
}

QList<QWidget*> BaseRequestWidget::rows() const {
  QList<QWidget*> widgets;
  for (int i = 0; i < rows_->count(); ++i)
    if (QWidget* w = rows_->itemAt(i)->widget()) widgets << w;
  return widgets;
}

QWidget* BaseRequestWidget::rowFor(const QString& id) const {
  const auto it = kept_.find(id);
  return it == kept_.end() ? nullptr : it->widget.data();
}

QWidget* BaseRequestWidget::openSignature() {
  std::optional<QString> value;
  for (const EntryPtr& entry : model_->showList()) {
    if (entry && entry->name() == "signatureData") {
      value = textOf((*entry)["kValue"]);
      break;
    }
  }
  auto* page = new CommonViewPage(QStringLiteral("Signature"), QStringLiteral("1"), value.value_or(QString()), this);
  page->open();
  return page;
}

void BaseRequestWidget::drawErrorView(const QString& code, const QString& message) {
  errorView_ = new QWidget(this);
  errorView_->setObjectName(QStringLiteral("errorView"));
  errorView_->setAutoFillBackground(true);
  auto* col = new QVBoxLayout(errorView_);
  col->setContentsMargins(20, 0, 20, 0);
  col->addStretch(1);
  col->addWidget(errorField(code, errorView_, "errorCode"));
  col->addWidget(errorField(message, errorView_, "errorMessage"));
  col->addStretch(1);
  outer_->addWidget(errorView_);
}

void BaseRequestWidget::redraw() {
  const Table& shown = model_->showList();
  if (errorView_) {
    discard(errorView_);
    errorView_ = nullptr;
  }
  if (side_ == kResponseSide) {
    std::optional<QString> code;
    QString message;
    for (const EntryPtr& entry : shown) {
      if (!entry) continue;
      const FieldValue& v = (*entry)["kValue"];
      if (entry->name() == "responseCode" && !v.isNull()) code = textOf(v);
      if (entry->name() == "responseMessage" && !v.isNull()) {
        message = textOf(v);
        break;
      }
    }
    if (code == QStringLiteral("ERROR")) {
      list_->hide();
      drawErrorView(*code, message);
      return;
    }
  }
  list_->show();

  // Text rows keep their editor (its caret and focus) while their entry stays shown
  // with the same fixed values; every other row is made anew.
  QHash<QString, KeptRow> previous = std::move(kept_);
  kept_.clear();
  QSet<QWidget*> reusable;
  for (const KeptRow& k : previous)
    if (k.widget) reusable.insert(k.widget);
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget(); w != nullptr && !reusable.contains(w)) discard(w);
    delete item;
  }
  QWidget* body = list_->widget();
  for (const EntryPtr& entry : shown) {
    if (!entry) continue;
    QString identity;
    QString signature;
    QWidget* row = nullptr;
    rowIdentity(*entry, identity, signature);
    const auto old = previous.find(identity);
    if (!identity.isEmpty() && old != previous.end() && old->widget && old->signature == signature) {
      row = old->widget;
      reusable.remove(row);
      if (auto* input = qobject_cast<InputItem*>(row)) setIfDifferent(input->field(), textOf((*entry)["kValue"]));
    } else {
      row = makeRow(entry);
      row->setParent(body);
    }
    rows_->addWidget(row);
    row->show();
    if (!identity.isEmpty()) kept_.insert(identity, KeptRow{row, signature});
  }
  for (QWidget* w : reusable) discard(w);

  auto* closing = new QLabel(side_ == kRequestSide ? QStringLiteral("request-end") : QStringLiteral("response-end"),
                             body);
  closing->setObjectName(QStringLiteral("closingRow"));
  closing->setAlignment(Qt::AlignCenter);
  closing->setFixedHeight(kClosingRowHeight);
  closing->setStyleSheet(QStringLiteral("color:transparent;"));
  rows_->addWidget(closing);
  rows_->addStretch(1);
}

void BaseRequestWidget::rowIdentity(const Entry& e, QString& identity, QString& signature) {
  const DataItemType* type = e.type();
  if (type != nullptr && *type != DataItemType::CellInput) return;
  identity = kID(e);
  const auto* attribute = e["kTextAttribute"].get<std::int64_t>();
  const auto* button = e["kTextFieldButtonName"].get<std::string>();
  signature = QStringLiteral("%1|%2|%3|%4|%5|%6")
                  .arg(e.level())
                  .arg(name(e), textOf(e["kEnable"]), button ? QString::fromStdString(*button) : QStringLiteral("-"),
                       textOf(e["kUnit"]))
                  .arg(attribute ? *attribute : 2);
}

QWidget* BaseRequestWidget::makeRow(const EntryPtr& entry) {
  Entry& e = *entry;
  const DataItemType* type = e.type();
  const DataItemType kind = type ? *type : DataItemType::CellInput;
  const std::string id = e.kID();
  BaseViewModel* model = model_;
  PaneStores stores = stores_;
  QPointer<BaseRequestWidget> self(this);
  const auto redrawLater = [self] {
    if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->redraw(); }, Qt::QueuedConnection);
  };
  switch (kind) {
    case DataItemType::Menu: {
      MenuItemView::Values v{kID(e), e["kValue"].isNull() ? FieldValue(std::string()) : e["kValue"], name(e),
                             listOf(e["data"]), e.level(), side_};
      return new MenuItemView(std::move(v), [entry, id, model, stores](const FieldValue& choice) {
        entry->set("kValue", choice);
        if (stores.requests == nullptr || stores.responses == nullptr) return;
        model->updateValue(id, choice, *stores.requests);
        model->checkCmd(*stores.requests, *stores.responses, choice, stores.mainPage);
      });
    }
    case DataItemType::Group: {
      GroupItem::Values v{kID(e), optionalFlag(e["kGroupArrowOpen"]), name(e), e.level(), editMode(e),
                          optionalFlag(e["kBitmapEnable"])};
      const std::int64_t level = e.level();
      return new GroupItem(
          std::move(v), [model, level, id] { model->refreshShow(level, id); },
          [entry, model, level, id](bool on) {
            entry->set("kBitmapEnable", on);
            entry->set("kGroupArrowOpen", !on);
            model->refreshShow(level, id);
          });
    }
    case DataItemType::ModelList: {
      const FieldValue& data = e["data"];
      std::optional<FieldList> rows;
      if (const auto* l = data.get<FieldList>()) rows = *l;
      return new ModelListItem(listOf(e["kValue"]), e.level(), name(e), flag(e["kEnable"], false), rows,
                               [entry, redrawLater](const FieldList& changed) {
                                 entry->set("data", changed);
                                 redrawLater();
                               });
    }
    case DataItemType::StringList: {
      QStringList texts;
      for (const FieldValue& t : listOf(e["data"])) texts << textOf(t);
      return new StringListItem(e.level(), name(e), texts, editMode(e), [entry, redrawLater](const QStringList& list) {
        FieldList changed;
        for (const QString& t : list) changed.emplace_back(t.toStdString());
        entry->set("data", changed);
        redrawLater();
      });
    }
    case DataItemType::Boolen: {
      BoolenItem::Values v{flag(e["kValue"], false), editMode(e), e.level(), name(e)};
      return new BoolenItem(v, [entry, redrawLater](bool value) {
        entry->set("kValue", value);
        redrawLater();
      });
    }
    case DataItemType::ExpandButton: {
      auto* holder = new QWidget;
      auto* h = new QHBoxLayout(holder);
      h->setContentsMargins(0, 0, 0, 0);
      auto* button = new QPushButton(textOf(e["kValue"]), holder);
      button->setObjectName(QStringLiteral("expandButton"));
      button->setStyleSheet(QStringLiteral("QPushButton{background:#2196F3;color:white;font-size:14px;border:none;"
                                           "padding:0;min-height:36px;}"));
      const QScreen* s = screen();
      if (s != nullptr) button->setFixedWidth(std::max(0, s->size().width() - 30));
      h->addStretch(1);
      h->addWidget(button);
      h->addStretch(1);
      connect(button, &QPushButton::clicked, this, [this] { openSignature(); });
      return holder;
    }
    case DataItemType::CellInput:
      break;
  }
  InputItem::Values v;
  v.kID = kID(e);
  v.level = e.level();
  v.name = name(e);
  v.value = textOf(e["kValue"]);
  v.kEnable = optionalFlag(e["kEnable"]);
  if (const auto* b = e["kTextFieldButtonName"].get<std::string>()) v.buttonName = QString::fromStdString(*b);
  const auto* attribute = e["kTextAttribute"].get<std::int64_t>();
  v.textAttribute = attribute ? static_cast<int>(*attribute) : 2;
  v.unit = textOf(e["kUnit"]);
  const std::string requestId = id;
  return new InputItem(std::move(v), [entry, requestId, model, stores](const QString& text) {
    entry->set("kValue", text.toStdString());
    if (stores.requests != nullptr) model->updateValue(requestId, text.toStdString(), *stores.requests);
  });
}

BaseView::BaseView(int side, Command command, PaneStores stores, QWidget* parent)
    : QWidget(parent), responses_(stores.responses), command_(command) {
  setObjectName(side == kRequestSide ? QStringLiteral("requestPane") : QStringLiteral("responsePane"));
  model_ = new BaseViewModel(this);
  model_->side = side;
  if (command == Command::TRANSACTION) qDebug().noquote() << "init trans view";
  model_->initData(side == kRequestSide ? stores.requests->data(command) : stores.responses->data(command), command);
  if (side == kResponseSide) responses_->setViewModel(command, model_);
  // The response pane edits nothing: it needs no request store.
  PaneStores listStores = stores;
  if (side == kResponseSide) listStores.requests = nullptr;
  list_ = new BaseRequestWidget(side, model_, listStores, this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(list_);
}

BaseView::~BaseView() {
  if (responses_ != nullptr && responses_->viewModel(command_) == model_) responses_->setViewModel(command_, nullptr);
}

CommonHomeView::CommonHomeView(Command command, PaneStores stores, QWidget* parent)
    : QWidget(parent), command_(command), stores_(stores), portrait_(TTSizeFit::isPortrait()) {
  setObjectName(QStringLiteral("commonHomeView"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("selectorBar"));
  bar->setStyleSheet(QStringLiteral("#selectorBar{background:#2196F3;}"));
  auto* barLine = new QHBoxLayout(bar);
  barLine->setContentsMargins(0, 0, 0, 0);
  selector_ = new QTabBar(bar);
  selector_->addTab(QStringLiteral("Request"));
  selector_->addTab(QStringLiteral("Response"));
  selector_->setExpanding(true);
  selector_->setDrawBase(false);
  const QString indicator = portrait_ ? QStringLiteral("border-bottom:2px solid white;") : QString();
  selector_->setStyleSheet(QStringLiteral("QTabBar::tab{background:transparent;color:#D3D3D3;padding:12px;"
                                          "font-size:14px;border:none;}"
                                          "QTabBar::tab:selected{color:white;%1}")
                               .arg(indicator));
  barLine->addWidget(selector_, 1);
  col->addWidget(bar);

  if (portrait_) {
    pages_ = new QStackedWidget(this);
    pages_->addWidget(new QWidget(pages_));
    pages_->addWidget(new QWidget(pages_));
    col->addWidget(pages_, 1);
    ensurePane(0);
  } else {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("paneRow"));
    row->setStyleSheet(QStringLiteral("#paneRow{background:rgb(224,224,224);}"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(20);
    request_ = new BaseView(kRequestSide, command_, stores_, row);
    response_ = new BaseView(kResponseSide, command_, stores_, row);
    h->addWidget(request_, 1);
    h->addWidget(response_, 1);
    col->addWidget(row, 1);
  }
  connect(selector_, &QTabBar::currentChanged, this, &CommonHomeView::select);
}

void CommonHomeView::ensurePane(int index) {
  if (!pages_) return;
  QPointer<BaseView>& pane = index == 0 ? request_ : response_;
  if (pane) return;
  QWidget* placeholder = pages_->widget(index);
  pane = new BaseView(index == 0 ? kRequestSide : kResponseSide, command_, stores_, pages_);
  pages_->insertWidget(index, pane);
  pages_->removeWidget(placeholder);
  delete placeholder;
}

void CommonHomeView::select(int index) {
  if (stores_.mainPage != nullptr) stores_.mainPage->changeStatus(index == 0);
  if (pages_) {
    ensurePane(index);
    pages_->setCurrentIndex(index);
  }
}

void CommonHomeView::updateTab() {
  selector_->setCurrentIndex(1);
  if (response_) response_->model()->_updateShowList();
}

void CommonHomeView::refresh() {
  if (request_) request_->forceRefresh();
}

void CommonHomeView::scrollToTopRequest() {
  if (request_) request_->scrollToTop();
}
void CommonHomeView::scrollToTopResponse() {
  if (response_) response_->scrollToTop();
}
void CommonHomeView::scrollUpRequest() {
  if (request_) request_->scroll();
}
void CommonHomeView::scrollUpResponse() {
  if (response_) response_->scroll();
}

}  // namespace kestrio::poslink
