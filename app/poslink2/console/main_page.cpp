/*
 * Lays out the console's main window and runs its actions. The chosen tab lives in the link
 * settings model: chooseTab() writes it there, and the model's changed signal leads to
 * layoutPage(), which rebuilds body and bars. Portrait keeps one page and a drawer, landscape
 * keeps a page for each tab and a bottom bar. The action coroutines start from the top bar's
 * buttons, mark the page busy where they need to, talk to the terminal and report by toast or
 * message. They hold the page and the models weakly, since these can go away during a wait.
 */
#include "app/poslink2/console/main_page.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/console/command_panes.h"
#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/editors/console_widgets.h"
#include "app/poslink2/console/l10n.h"
#include "app/poslink2/console/log_setting_view.h"
#include "app/poslink2/console/receipt_view.h"
#include "app/poslink2/console/send_command_view.h"
#include "app/poslink2/console/setting_view.h"
#include "app/poslink2/console/toast_util.h"
#include "app/poslink2/console/tt_size_fit.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/router/detached_task.h"
#include "common/codec/value.h"

// The tab icons live in this library's resource, which a static library must load.
static void initConsoleImages() { Q_INIT_RESOURCE(console_images); }

namespace kestrio::poslink {
namespace {

constexpr const char* kBlue = "#2196F3";

// A row without a command marks a tab that has its own kind of page; the others share
// CommonHomeView and send the command named here.
struct TabRow {
  const char* label;
  const char* icon;
  std::optional<Command> command;
};
// By CurrentTabEnum index.
constexpr std::array<TabRow, kTabCount> kTabs = {{
    {"Comm Setting", "Setting", std::nullopt},
    {"Transaction", "Transaction", Command::TRANSACTION},
    {"Batch", "Batch", Command::BATCH},
    {"Manage", "Manage", Command::MANAGE},
    {"Form", "Form", Command::FORM},
    {"Device", "Device", Command::DEVICE},
    {"Payload", "Payload", Command::PAYLOAD},
    {"Ped", "Ped", Command::PED},
    {"Report", "Report", Command::REPORT},
    {"Log Setting", "LogSetting", std::nullopt},
    {"Send Cmd", "SendCmd", std::nullopt},
}};

// The index is not checked, so the tab must be one of the enum's kTabCount values, and kTabs must
// keep the enum's order.
const TabRow& rowOf(CurrentTabEnum tab) { return kTabs[static_cast<std::size_t>(tab)]; }

// The icon, tinted when asked.
QPixmap icon(CurrentTabEnum tab, const QColor& tint) {
  // The static makes the resource load run once, before the first pixmap is read from it.
  static const bool loaded = (initConsoleImages(), true);
  (void)loaded;
  QPixmap source(homeItemIcon(tab));
  if (source.isNull()) return source;
  // The image is fitted into 20 by 20 with its proportions kept: 40 by 20 becomes 20 by 10.
  QPixmap scaled = source.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (!tint.isValid()) return scaled;
  QPainter p(&scaled);
  // SourceIn takes the colour from the fill and the opacity from the icon, so the shape stays and
  // only its colour changes. An invalid tint has already returned the icon in its own colours.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(scaled.rect(), tint);
  return scaled;
}

// A white ring turning while a command or a settings action runs.
class Spinner : public QWidget {
 public:
  explicit Spinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(40, 20);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
      // At 30 degrees every 80 ms a full turn takes 12 steps, a little under a second.
      angle_ = (angle_ + 30) % 360;
      update();
    });
    timer->start(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree and positive runs counter-clockwise, so the negated
    // start angle makes the ring turn clockwise. The 17 by 17 square is centred in the 40 by 20
    // widget: 11.5 + 8.5 is 20 and 1.5 + 8.5 is 10.
    p.drawArc(QRectF(11.5, 1.5, 17, 17), -angle_ * 16, 270 * 16);
  }

 private:
  int angle_ = 0;
};

// A tap target drawn in transparent 8-point text.
QPushButton* hiddenTarget(const QString& label, QWidget* parent, std::function<void()> tapped) {
  auto* b = new QPushButton(label, parent);
  b->setObjectName(label);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{color:transparent;background:transparent;border:none;"
                                  "font-size:8pt;padding:0;}"));
  // The parent is also the connection's context, so the callback can't run once the parent is
  // gone.
  QObject::connect(b, &QPushButton::clicked, parent, std::move(tapped));
  return b;
}

}  // namespace

QString homeItemLabel(CurrentTabEnum tab) { return QString::fromLatin1(rowOf(tab).label); }

// The bar's title is looked up separately from homeItemLabel(): the command tabs take their text
// from S, while the three tabs without a command have fixed text.
QString homeItemTitle(CurrentTabEnum tab, const QObject* context) {
  const S s = S::of(context);
  switch (tab) {
    case CurrentTabEnum::TAB_COMM_SETTING: return QStringLiteral("Setting");
    case CurrentTabEnum::TAB_TRANSACTION: return s.transaction();
    case CurrentTabEnum::TAB_BATCH: return s.batch();
    case CurrentTabEnum::TAB_MANAGE: return s.manage();
    case CurrentTabEnum::TAB_FORM: return s.form();
    case CurrentTabEnum::TAB_DEVICE: return s.device();
    case CurrentTabEnum::TAB_PAYLOAD: return s.payload();
    case CurrentTabEnum::TAB_PED: return s.ped();
    case CurrentTabEnum::TAB_REPORT: return s.report();
    case CurrentTabEnum::TAB_LOG_SETTING: return QStringLiteral("Log Setting");
    case CurrentTabEnum::TAB_SEND_COMMAND: return QStringLiteral("Send Cmd");
  }
  return {};
}

QString homeItemIcon(CurrentTabEnum tab) {
  return QStringLiteral(":/poslink2/images/%1.png").arg(QString::fromLatin1(rowOf(tab).icon));
}

std::optional<Command> commandOfTab(CurrentTabEnum tab) { return rowOf(tab).command; }

// Writes the "no target" answer into a response table. The loop ends at responseMessage, so
// responseCode is only set if it stands before it. Null entries are passed over.
void _getErrorList(Table& table) {
  for (const EntryPtr& entry : table) {
    if (!entry) continue;
    if (entry->name() == "responseCode") entry->set("kValue", std::string("ERROR"));
    if (entry->name() == "responseMessage") {
      entry->set("kValue", std::string(kNoTargetMessage));
      break;
    }
  }
}

// Any of the models may be null. What needs a missing one is left out here and checked again where
// it is used.
MainPage::MainPage(ConsoleObjects objects, ConsoleRuns runs, QWidget* parent)
    : QWidget(parent),
      requests_(objects.requests),
      responses_(objects.responses),
      commSettings_(objects.commSettings),
      logSettings_(objects.logSettings),
      mainPage_(objects.mainPage),
      reportStatus_(objects.reportStatus),
      android_(objects.android),
      runs_(std::move(runs)) {
  setObjectName(QStringLiteral("consoleMainPage"));
  // Filled in enum order. This list feeds the bottom bar alone; the pages and the drawer go
  // through the enum themselves.
  for (int i = 0; i < kTabCount; ++i) {
    const auto tab = static_cast<CurrentTabEnum>(i);
    homeItems_.push_back({tab, homeItemLabel(tab), homeItemIcon(tab)});
  }
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("consoleAppBar"));
  bar_->setStyleSheet(QStringLiteral("#consoleAppBar{background:%1;}").arg(QString::fromLatin1(kBlue)));
  bar_->setFixedHeight(56);
  barLine_ = new QHBoxLayout(bar_);
  barLine_->setContentsMargins(4, 0, 4, 0);
  col->addWidget(bar_);
  body_ = new QStackedWidget(this);
  body_->setObjectName(QStringLiteral("consoleBody"));
  col->addWidget(body_, 1);
  bottomBar_ = new QWidget(this);
  bottomBar_->setObjectName(QStringLiteral("consoleBottomBar"));
  bottomBar_->setStyleSheet(QStringLiteral("#consoleBottomBar{background:white;border-top:1px solid #DDDDDD;}"));
  col->addWidget(bottomBar_);
  // Over the body while busy: taps go nowhere, the bars stay usable.
  blocker_ = new QWidget(body_);
  blocker_->setObjectName(QStringLiteral("busyBlocker"));
  blocker_->hide();

  // This signal is how a new tab reaches the screen: chooseTab() does not lay anything out itself.
  if (commSettings_) connect(commSettings_, &SdkViewModel::changed, this, &MainPage::layoutPage);
  if (mainPage_) connect(mainPage_, &SdkViewModel::changed, this, &MainPage::redrawBar);
  // The stored log settings reach the terminal library each time the console opens.
  if (logSettings_) {
    QPointer<LogSettingViewModel> log = logSettings_;
    // The model is handed over as a parameter because the coroutine's frame keeps parameters but
    // not a lambda's captures. A failure here is only logged, so the console opens all the same.
    runDetached([](QPointer<LogSettingViewModel> model) -> QCoro::Task<> {
      const auto applied = co_await model->save();
      if (!applied) qDebug().noquote() << "log settings not applied:" << errorText(applied.error());
    }(log));
  }
  ToastUtil::init(this);
}

MainPage::~MainPage() = default;

CurrentTabEnum MainPage::currentTab() const {
  return commSettings_ ? commSettings_->currentTab() : CurrentTabEnum::TAB_COMM_SETTING;
}

void MainPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  blocker_->setGeometry(body_->rect());
  // Equal sides count as landscape: at 800 by 800 the height is not greater than the width. A
  // resize that keeps the orientation leaves the pages alone and only refits the blocker.
  const bool portrait = event->size().height() > event->size().width();
  if (!laidOut_ || portrait != portrait_) layoutPage();
}

void MainPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ToastUtil::init(this);
  // Covers a page that is shown before a resize has laid it out.
  if (!laidOut_) layoutPage();
}

void MainPage::layoutPage() {
  const QSize size = this->size();
  // Must come first: the drawer, the body and both bars read portrait_ to choose their form.
  portrait_ = size.height() > size.width();
  laidOut_ = true;
  const double aspect = size.height() > 0 ? static_cast<double>(size.width()) / size.height() : 0;
  qDebug().noquote() << QStringLiteral("%1---%2")
                            .arg(portrait_ ? QStringLiteral("Orientation.portrait")
                                           : QStringLiteral("Orientation.landscape"))
                            .arg(aspect);
  TTSizeFit::setPortrait(portrait_);
  if (responses_) responses_->setPortrait(portrait_);
  if (!portrait_) {
    // The entry is dropped for good from the bottom bar's list. showBody() still makes a page for
    // that tab.
    std::erase_if(homeItems_, [](const HomeItem& item) { return item.tab == CurrentTabEnum::TAB_SEND_COMMAND; });
    closeDrawer();
  } else if (drawer_) {
    openDrawer();  // drawn again with the link model, as the rest of the page
  }
  showBody();
  redrawBar();
  redrawBottomBar();
}

// Makes a fresh page for the tab. A command view is also noted under its command, replacing the
// one noted before, so homeView() finds the newest.
QWidget* MainPage::makeTabPage(CurrentTabEnum tab, QWidget* parent) {
  if (const auto group = commandOfTab(tab)) {
    auto* view = new CommonHomeView(*group, PaneStores{requests_, responses_, mainPage_}, parent);
    tabKeys_[static_cast<std::size_t>(*group)] = view;
    return view;
  }
  switch (tab) {
    case CurrentTabEnum::TAB_COMM_SETTING: return new SettingView(commSettings_, parent);
    case CurrentTabEnum::TAB_LOG_SETTING: return new LogSettingView(logSettings_, commSettings_, parent);
    // With the command tabs taken above and two cases here, Send Cmd is what remains.
    default: return new SendCommandView(android_, parent);
  }
}

void MainPage::showBody() {
  const CurrentTabEnum tab = currentTab();
  if (portrait_) {
    // The landscape pages go: back in landscape they are made again, so the run and the
    // response store reach the pages shown, not ones the portrait page replaced.
    for (const QPointer<QWidget>& page : homePages_) delete page.data();
    homePages_.clear();
    // A new layout on the same tab keeps the page and whatever it holds. Another tab, or coming
    // back from landscape, makes a new one.
    if (!portraitPage_ || portraitTab_ != tab) {
      // Deleting null does nothing, so the first pass needs no check of its own.
      delete portraitPage_.data();
      portraitPage_ = makeTabPage(tab, body_);
      portraitTab_ = tab;
      body_->addWidget(portraitPage_);
    }
    body_->setCurrentWidget(portraitPage_);
  } else {
    if (portraitPage_) delete portraitPage_.data();
    // Forgetting the tab makes the next portrait layout build its page again.
    portraitTab_.reset();
    // All pages are made together and then kept while landscape lasts, so changing tabs only
    // switches between them. They go in by enum order, which lets the tab's number serve as the
    // page's index below.
    if (homePages_.empty()) {
      for (int i = 0; i < kTabCount; ++i) {
        QWidget* page = makeTabPage(static_cast<CurrentTabEnum>(i), body_);
        body_->addWidget(page);
        homePages_.emplace_back(page);
      }
    }
    const auto index = static_cast<std::size_t>(tab);
    if (index < homePages_.size() && homePages_[index]) body_->setCurrentWidget(homePages_[index]);
  }
  blocker_->setGeometry(body_->rect());
  blocker_->setVisible(isBusy_);
  // Pages added or made current end up above the blocker, so it has to be raised last or taps
  // would reach the page.
  blocker_->raise();
}

// Callers must expect null: the command may have no view yet, or its view may not belong to the
// layout in use.
CommonHomeView* MainPage::homeView(Command command) const {
  CommonHomeView* view = tabKeys_[static_cast<std::size_t>(command)];
  if (view == nullptr) return nullptr;
  // Only a view on the page answers: in portrait that is the current tab's alone.
  if (portrait_ ? view != portraitPage_.data() : view->parentWidget() != body_) return nullptr;
  return view;
}

QWidget* MainPage::shownPage() const { return body_->currentWidget(); }

QString MainPage::title() const { return homeItemTitle(currentTab(), this); }

// In landscape a successful transaction is enough. In portrait one side shows at a time, and
// status true means the request side, so the receipt waits until the response side is up.
bool MainPage::_needShowPrint() const {
  if (currentTab() != CurrentTabEnum::TAB_TRANSACTION || !mainPage_ || !mainPage_->successfulTransaction) return false;
  return !portrait_ || !mainPage_->status;
}

// Rebuilds the whole bar from the current state. The old widgets are hidden at once but deleted
// later, because this can run from the click of a button that sits in this bar.
void MainPage::redrawBar() {
  while (QLayoutItem* item = barLine_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the item, which must be deleted here. That does not delete its widget,
    // hence the separate step above.
    delete item;
  }
  if (portrait_) {
    barLine_->addWidget(new StackButton(QStringLiteral("menu"), [this] { openDrawer(); }, QStringLiteral("☰"),
                                        Qt::white, bar_));
  } else {
    barLine_->addSpacing(50);
  }
  barLine_->addStretch(1);

  auto* titleArea = new QWidget(bar_);
  titleArea->setObjectName(QStringLiteral("titleArea"));
  titleArea->setFixedWidth(140);
  auto* titleLabel = new QLabel(title(), titleArea);
  titleLabel->setObjectName(QStringLiteral("consoleTitle"));
  titleLabel->setAlignment(Qt::AlignCenter);
  titleLabel->setStyleSheet(QStringLiteral("color:white;font-size:17px;"));
  titleLabel->setGeometry(0, 0, 140, 56);
  // The label is raised above the tap targets, so it has to let the mouse through or they would
  // never be hit.
  titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* targets = new QWidget(titleArea);
  targets->setGeometry(0, 0, 140, 56);
  auto* columns = new QHBoxLayout(targets);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(5);
  columns->addStretch(1);
  const auto column = [this, targets, columns](const QStringList& labels) {
    auto* c = new QVBoxLayout;
    c->setSpacing(0);
    for (const QString& label : labels) c->addWidget(hiddenTarget(label, targets, [this, label] { tapHidden(label); }));
    columns->addLayout(c);
  };
  // These labels are the keys that tapHidden() compares, so a change here needs the same change
  // there.
  column({QStringLiteral("scroll-l-u"), QStringLiteral("cl-rq-rs"), QStringLiteral("scrtopl")});
  column({QStringLiteral("kbdown")});
  column({QStringLiteral("scroll-r-u"), QStringLiteral("scrtopr")});
  columns->addStretch(1);
  titleLabel->raise();
  barLine_->addWidget(titleArea);
  barLine_->addStretch(1);

  const CurrentTabEnum tab = currentTab();
  // Without the model the page counts as being on its request side.
  const bool requestSide = !mainPage_ || mainPage_->status;
  const auto add = [this](QWidget* w) {
    barLine_->addWidget(w);
    w->show();
  };
  const auto button = [this](const char* label, const char* glyph, std::function<void()> tap) {
    return new StackButton(QString::fromLatin1(label), std::move(tap), QString::fromUtf8(glyph), Qt::white, bar_);
  };
  QPointer<MainPage> self(this);
  // Stop is offered only once a command is under way. In the earlier busy phase, while settings
  // and handshake run, the spinner stands alone.
  const auto stopButton = [&] {
    return button("stop", "■", [self] {
      if (self) runDetached(self->stop());
    });
  };
  // This tab's button does not depend on the busy state, as the bars stay usable during a run
  // started from another tab.
  if (tab == CurrentTabEnum::TAB_LOG_SETTING) {
    add(button("done", "✓", [self] {
      if (self) runDetached(self->logSettingDone());
    }));
  } else if (tab == CurrentTabEnum::TAB_COMM_SETTING) {
    if (isBusy_) {
      add(new Spinner(bar_));
    } else {
      add(button("refresh", "↻", [self] {
        if (self) runDetached(self->commSettingAction(true));
      }));
      add(button("done", "✓", [self] {
        if (self) runDetached(self->commSettingAction(false));
      }));
    }
  } else if (tab == CurrentTabEnum::TAB_SEND_COMMAND) {
    if (isBusy_) {
      if (isExecuting_ && (!portrait_ || requestSide)) add(stopButton());
      add(new Spinner(bar_));
    } else {
      add(button("play", "▶", [self] {
        if (self) runDetached(self->sendCommand());
      }));
    }
  } else if (isBusy_) {
    // In portrait the response side shows neither Stop nor spinner during a run.
    if (!portrait_ || requestSide) {
      if (isExecuting_) add(stopButton());
      add(new Spinner(bar_));
    }
  } else {
    add(button("start", "▶", [self] {
      if (self) runDetached(self->startAction());
    }));
    QWidget* receipt = button("receipt", "🧾", [self] {
      if (self) self->openReceipt();
    });
    add(receipt);
    // Has to follow add(), which shows whatever it is given.
    receipt->setVisible(_needShowPrint());
  }
}

// Lists the buttons to the right of the title by object name. isHidden() tells whether a widget
// itself was hidden, so the answer also holds before the window is on screen, and a hidden receipt
// button is left out.
QStringList MainPage::actionLabels() const {
  QStringList labels;
  bool pastTitle = false;
  for (int i = 0; i < barLine_->count(); ++i) {
    QWidget* w = barLine_->itemAt(i)->widget();
    if (w == nullptr) continue;
    if (w->objectName() == u"titleArea") {
      pastTitle = true;
      continue;
    }
    if (pastTitle && !w->isHidden()) labels << w->objectName();
  }
  return labels;
}

void MainPage::redrawBottomBar() {
  // A widget can hold one layout at a time, so the old one must go before the new row is made on
  // the same bar.
  delete bottomBar_->layout();
  // Only direct children are needed: the icon and text labels go with their button.
  for (QWidget* w : bottomBar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->deleteLater();
  }
  bottomBar_->setVisible(!portrait_);
  if (portrait_) return;
  auto* row = new QHBoxLayout(bottomBar_);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(0);
  const CurrentTabEnum current = currentTab();
  for (const HomeItem& item : homeItems_) {
    const bool selected = item.tab == current;
    auto* b = new QPushButton(bottomBar_);
    b->setObjectName(QStringLiteral("bottomItem"));
    // The button's own text stays empty, as the labels inside draw it. The property keeps the text
    // for bottomBarLabels().
    b->setProperty("label", item.label);
    b->setFlat(true);
    auto* c = new QVBoxLayout(b);
    c->setContentsMargins(0, 2, 0, 2);
    c->setSpacing(2);
    auto* image = new QLabel(b);
    image->setPixmap(icon(item.tab, selected ? QColor(QString::fromLatin1(kBlue)) : QColor()));
    image->setAlignment(Qt::AlignCenter);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* text = new QLabel(item.label, b);
    text->setAlignment(Qt::AlignCenter);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setStyleSheet(selected ? QStringLiteral("color:%1;font-size:12px;").arg(QString::fromLatin1(kBlue))
                                 : QStringLiteral("color:rgba(0,0,0,138);font-size:12px;"));
    c->addWidget(image);
    c->addWidget(text);
    b->setMinimumHeight(50);
    const CurrentTabEnum tab = item.tab;
    connect(b, &QPushButton::clicked, this, [this, tab] { chooseTab(tab); });
    row->addWidget(b, 1);
  }
}

// Buttons replaced by a redraw are still children until their deferred deletion runs, so the
// hidden ones are skipped or labels would appear twice.
QStringList MainPage::bottomBarLabels() const {
  QStringList labels;
  if (bottomBar_->isHidden()) return labels;
  for (QPushButton* b : bottomBar_->findChildren<QPushButton*>(QStringLiteral("bottomItem")))
    if (!b->isHidden()) labels << b->property("label").toString();
  return labels;
}

// Moving to another tab starts it on its request side, while choosing the current tab again keeps
// the side shown. The reload is started but not waited for, so the tab changes even if it fails.
void MainPage::chooseTab(CurrentTabEnum tab, bool callGetLocalData) {
  if (!commSettings_) return;
  if (tab != currentTab() && mainPage_) mainPage_->changeStatus(true);
  if (callGetLocalData) {
    QPointer<CommSettingViewModel> model = commSettings_;
    runDetached([](QPointer<CommSettingViewModel> m) -> QCoro::Task<> {
      const auto loaded = co_await m->getLocalData();
      if (!loaded) qDebug().noquote() << "link settings not reloaded:" << errorText(loaded.error());
    }(model));
  }
  commSettings_->setCurrentTab(tab);
  // Closing comes last because the tab change can draw an open drawer again through layoutPage().
  closeDrawer();
}

void MainPage::openDrawer() {
  if (!portrait_) return;
  // A drawer already open is replaced, so there is at most one and its selected entry is up to
  // date.
  closeDrawer();
  auto* shade = new QWidget(this);
  shade->setObjectName(QStringLiteral("drawerShade"));
  shade->setStyleSheet(QStringLiteral("#drawerShade{background:rgba(0,0,0,138);}"));
  shade->setGeometry(rect());
  // Fills the shade below the menu. The menu is created after it and so lies on top, which leaves
  // only taps beside the menu to close the drawer.
  auto* closer = new QPushButton(shade);
  closer->setObjectName(QStringLiteral("drawerOutside"));
  closer->setFlat(true);
  closer->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
  closer->setGeometry(rect());
  connect(closer, &QPushButton::clicked, this, &MainPage::closeDrawer);
  auto* menu = new QWidget(shade);
  menu->setObjectName(QStringLiteral("MainMenu"));
  menu->setAutoFillBackground(true);
  menu->setStyleSheet(QStringLiteral("#MainMenu{background:white;}"));
  // At least 56 pixels stay free to tap beside the menu: a page 360 wide gives the full 304, one
  // 320 wide gives 264.
  menu->setGeometry(0, 0, std::min(304, width() - 56), height());
  auto* col = new QVBoxLayout(menu);
  col->setContentsMargins(0, 24, 0, 0);
  col->setSpacing(0);
  const CurrentTabEnum current = currentTab();
  // The loop ends at Log Setting, so Send Cmd, which follows it in the enum, is not offered here.
  for (int i = 0; i <= static_cast<int>(CurrentTabEnum::TAB_LOG_SETTING); ++i) {
    const auto tab = static_cast<CurrentTabEnum>(i);
    const bool selected = tab == current;
    const QString label = tab == CurrentTabEnum::TAB_PED ? QStringLiteral("PED") : homeItemLabel(tab);
    auto* entry = new QPushButton(menu);
    entry->setObjectName(QStringLiteral("drawerEntry"));
    entry->setProperty("label", label);
    entry->setProperty("selected", selected);
    entry->setFlat(true);
    entry->setMinimumHeight(48);
    entry->setStyleSheet(selected ? QStringLiteral("QPushButton{background:rgba(33,150,243,31);border:none;}")
                                  : QStringLiteral("QPushButton{background:transparent;border:none;}"));
    auto* line = new QHBoxLayout(entry);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(24);
    auto* image = new QLabel(entry);
    image->setFixedWidth(20);
    image->setPixmap(icon(tab, selected ? QColor(QString::fromLatin1(kBlue)) : QColor()));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* text = new QLabel(label, entry);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setStyleSheet(selected ? QStringLiteral("color:%1;font-weight:bold;font-size:14px;").arg(kBlue)
                                 : QStringLiteral("color:black;font-size:14px;"));
    line->addWidget(image);
    line->addWidget(text, 1);
    if (selected) {
      auto* chevron = new QLabel(QStringLiteral("›"), entry);
      chevron->setStyleSheet(QStringLiteral("color:%1;font-size:20px;").arg(kBlue));
      chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
      line->addWidget(chevron);
    }
    // Only the link settings entry asks for the stored values to be read again.
    const bool reload = tab == CurrentTabEnum::TAB_COMM_SETTING;
    connect(entry, &QPushButton::clicked, this, [this, tab, reload] { chooseTab(tab, reload); });
    col->addWidget(entry);
  }
  col->addStretch(1);
  shade->show();
  shade->raise();
  drawer_ = shade;
}

void MainPage::closeDrawer() {
  if (drawer_) {
    drawer_->hide();
    // The call can come from a click on a child of this shade, so deletion has to wait until that
    // click is done. Clearing the pointer makes the drawer count as closed at once.
    drawer_->deleteLater();
    drawer_ = nullptr;
  }
}

QStringList MainPage::drawerLabels() const {
  QStringList labels;
  if (!drawer_) return labels;
  for (QPushButton* b : drawer_->findChildren<QPushButton*>(QStringLiteral("drawerEntry")))
    labels << b->property("label").toString();
  return labels;
}

// The two scroll-up targets act on every second tap: the first raises the counter to 1, the second
// scrolls and sets it back to 0. No time limit applies between the two. The scroll-to-top targets
// act on each tap.
void MainPage::tapHidden(const QString& label) {
  if (label == u"scroll-l-u") {
    if (leftScrollTaps_ < 1) {
      ++leftScrollTaps_;
    } else {
      _notifyScroll(1);
      leftScrollTaps_ = 0;
    }
  } else if (label == u"scroll-r-u") {
    if (rightScrollTaps_ < 1) {
      ++rightScrollTaps_;
    } else {
      _notifyScroll(3);
      rightScrollTaps_ = 0;
    }
  } else if (label == u"scrtopl") {
    _notifyScroll(5);
  } else if (label == u"scrtopr") {
    _notifyScroll(6);
  } else if (label == u"cl-rq-rs") {
    // Counting from 1, six taps bring the counter to 7 and the seventh refreshes the transaction
    // view, then counting starts at 1 again. startAction() also sets it back to 1.
    if (resetTaps_ < 7) {
      ++resetTaps_;
    } else {
      resetTaps_ = 1;
      if (CommonHomeView* view = homeView(Command::TRANSACTION)) view->refresh();
    }
  } else if (label == u"kbdown") {
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && focused != this && isAncestorOf(focused)) focused->clearFocus();
  }
}

// The codes are the ones tapHidden() passes: 1 and 5 move the request side, 3 and 6 the response
// side. A tab without a command, or one whose view is not in the layout, ignores them.
void MainPage::_notifyScroll(int code) {
  const auto group = commandOfTab(currentTab());
  if (!group) return;
  CommonHomeView* view = homeView(*group);
  if (view == nullptr) return;
  switch (code) {
    case 1: view->scrollUpRequest(); break;
    case 3: view->scrollUpResponse(); break;
    case 5: view->scrollToTopRequest(); break;
    case 6: view->scrollToTopResponse(); break;
    default: break;
  }
}

void MainPage::showMsg(const QString& text) { showConsoleMessage(this, text, QStringLiteral("consoleMessage")); }

void MainPage::releaseFocus() {
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused))
    focused->clearFocus();
}

// Sets all three flags together and redraws the bar, whose buttons depend on them. An action
// usually calls it with executing false while it prepares, with true once the command goes out,
// and with busy false at the end.
void MainPage::setBusy(bool busy, bool executing, bool allowBack) {
  isBusy_ = busy;
  isExecuting_ = executing;
  allowBack_ = allowBack;
  blocker_->setGeometry(body_->rect());
  blocker_->setVisible(busy);
  blocker_->raise();
  redrawBar();
}

QWidget* MainPage::openReceipt() {
  auto* view = new ReceiptView(receipt_, this);
  view->open();
  return view;
}

void MainPage::_clearReceipt() {
  if (mainPage_) mainPage_->changeSuccessfulTransaction(false);
  receipt_.clear();
}

// Turns a transaction's reply into the receipt and sets the flag that shows the receipt button. A
// reply that is no receipt leaves the flag alone, which startAction() has cleared before the run.
void MainPage::_configureReceiptData(const codec::Record& reply) {
  const ReceiptFill fill = fillReceipt(reply, receipt_);
  switch (fill.outcome) {
    case ReceiptFillOutcome::NotAReceipt: return;
    case ReceiptFillOutcome::Declined:
      if (mainPage_) mainPage_->changeSuccessfulTransaction(false);
      return;
    case ReceiptFillOutcome::MissingBlock:
      if (mainPage_) mainPage_->changeSuccessfulTransaction(false);
      showMsg(QStringLiteral("The approved reply has no %1: no receipt.").arg(fill.missingBlock));
      return;
    case ReceiptFillOutcome::Filled:
      if (mainPage_) mainPage_->changeSuccessfulTransaction(true);
      return;
  }
}

// Runs the current tab's command: link settings first, then the handshake, then the command, each
// only if the one before succeeded. The weak copies are locals because members can't be read once
// the page is gone.
QCoro::Task<> MainPage::startAction() {
  QPointer<MainPage> self(this);
  // The run keeps the tab it was started on: a tab chosen while it runs must not
  // send that tab's command, which nobody asked for.
  const CurrentTabEnum tab = currentTab();
  const std::optional<Command> group = commandOfTab(tab);
  QPointer<CommSettingViewModel> link = commSettings_;
  QPointer<ReportStatusViewModel> poll = reportStatus_;
  QPointer<RequestDataBase> requests = requests_;
  QPointer<ResponseDataBase> responses = responses_;
  resetTaps_ = 1;
  _clearReceipt();
  releaseFocus();
  setBusy(true, false, false);
  if (poll) {
    // Cleared before polling starts, and set again at the end of the run.
    poll->stopped = false;
    if (runs_.startPolling) runs_.startPolling(*poll);
  }
  // A failure is an error with a text, shown as a message. refused means the terminal answered no
  // to the handshake, which fills the response table and shows a toast.
  std::optional<QString> failure;
  bool refused = false;
  try {
    if (!link) throw std::runtime_error("no link settings");
    const auto set = co_await link->setSetting();
    if (!set) {
      failure = errorText(set.error());
    } else {
      const auto shook = link ? co_await link->handshake() : ChannelResult<bool>();
      if (!shook) {
        failure = errorText(shook.error());
      } else if (!shook.value()) {
        refused = true;
        if (group && responses) {
          // The changes are made on a local table and handed back with setData(). The store is
          // updated even if the page has gone; only the view's update needs the page.
          Table table = responses->data(*group);
          _getErrorList(table);
          responses->setData(*group, table);
          responses->refresh(table, *group);
          if (self) {
            if (CommonHomeView* view = self->homeView(*group)) view->updateTab();
          }
        }
      } else if (self) {
        // From here the bar can offer Stop. If the page went away during the handshake, the
        // command is not sent at all.
        setBusy(true, true, false);
        if (group && requests && responses && runs_.run) {
          const auto ran = co_await runs_.run(*group, *responses, requests->data(*group));
          if (!ran) {
            failure = errorText(ran.error());
          } else {
            // Only a transaction that brought back a reply can fill the receipt.
            if (self && *group == Command::TRANSACTION && ran.value()) self->_configureReceiptData(*ran.value());
            if (self) {
              // The view is looked up by the command that was started. If another tab is shown in
              // portrait by now, the result is null and nothing is drawn.
              if (CommonHomeView* view = self->homeView(*group)) view->updateTab();
            }
          }
        }
      }
    }
  } catch (const std::exception& error) {
    qDebug().noquote() << "console run failed:" << error.what();
    failure = QString::fromUtf8(error.what());
  }
  // Must come before the page check, or a page closed during the run would leave the polling
  // marked as active.
  if (poll) poll->stopped = true;
  if (!self) co_return;
  if (refused) {
    ToastUtil::showToast(QString::fromUtf8(kNoTargetMessage), ToastLength::LONG);
  } else if (failure) {
    showMsg(*failure);
  }
  setBusy(false, false, true);
}

// Stores the link settings and then tries the terminal, with refresh() or a plain handshake. The
// timeout is checked before the page turns busy, so the early return has nothing to undo.
QCoro::Task<> MainPage::commSettingAction(bool refresh) {
  QPointer<MainPage> self(this);
  QPointer<CommSettingViewModel> link = commSettings_;
  releaseFocus();
  if (!link) co_return;
  // The field takes "-", so a negative timeout can reach here; the link cannot use it either.
  if (link->timeout <= 0) {
    ToastUtil::showToast(QStringLiteral("Timeout invalid"));
    co_return;
  }
  // No command runs here, so no Stop is offered, and allowBack_ is handed through unchanged.
  setBusy(true, false, allowBack_);
  std::optional<QString> failure;
  bool answered = false;
  const auto saved = co_await link->save();
  if (!saved) {
    failure = errorText(saved.error());
  } else if (link) {
    const auto shook = refresh ? co_await link->refresh() : co_await link->handshake();
    if (!shook) failure = errorText(shook.error());
    else answered = shook.value();
  }
  if (!self) co_return;
  setBusy(false, false, allowBack_);
  if (failure) {
    showMsg(*failure);
    co_return;
  }
  const QString success = refresh ? QStringLiteral("Detect the target device succeeded.") : QStringLiteral("Saved");
  // A terminal that does not answer is no failure: the settings have been saved by then, and only
  // the toast's text differs.
  ToastUtil::showToast(answered ? success : QStringLiteral("Can not detect the target device."));
}

QCoro::Task<> MainPage::logSettingDone() {
  QPointer<MainPage> self(this);
  QPointer<CommSettingViewModel> link = commSettings_;
  QPointer<LogSettingViewModel> log = logSettings_;
  releaseFocus();
  if (!log) co_return;
  const auto saved = co_await log->save();
  // The link model is told whether or not the save succeeded, and also when the page is gone, so
  // this stands before the page check.
  if (link) link->clickSaved();
  if (!self) co_return;
  ToastUtil::showToast(saved ? QStringLiteral("Saved") : errorText(saved.error()));
}

// Sends the raw command after the same preparation as startAction(). Each failed step throws, so
// all of them meet in one handler that logs the text and keeps it for the message. A refused
// handshake therefore ends as a message here and not as a toast.
QCoro::Task<> MainPage::sendCommand() {
  QPointer<MainPage> self(this);
  QPointer<CommSettingViewModel> link = commSettings_;
  QPointer<AndroidViewModel> android = android_;
  releaseFocus();
  setBusy(true, false, false);
  std::optional<QString> failure;
  try {
    if (!link || !android) throw std::runtime_error("the console is closed");
    const auto set = co_await link->setSetting();
    if (!set) throw std::runtime_error(errorText(set.error()).toStdString());
    const auto shook = link ? co_await link->handshake() : ChannelResult<bool>();
    if (!shook) throw std::runtime_error(errorText(shook.error()).toStdString());
    if (!shook.value()) throw std::runtime_error("HandshakeException");
    // With the page gone during the handshake nothing is sent and no failure is noted.
    if (self && android) {
      setBusy(true, true, false);
      const auto sent = co_await android->sendRawCommand();
      if (!sent) throw std::runtime_error(errorText(sent.error()).toStdString());
    }
  } catch (const std::exception& error) {
    qDebug().noquote() << "raw command failed:" << error.what();
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  if (failure) showMsg(*failure);
  setBusy(false, false, true);
}

// Only asks the link to cancel. The busy state is left to the running action, which clears it when
// its own wait ends. A cancel that can't be sent is logged, and the action goes on.
QCoro::Task<> MainPage::stop() {
  QPointer<CommSettingViewModel> link = commSettings_;
  ToastUtil::showToast(QStringLiteral("Attempting to abort"));
  if (!link) co_return;
  const auto cancelled = co_await link->cancel();
  if (!cancelled) qDebug().noquote() << "abort not sent:" << errorText(cancelled.error());
}

}  // namespace kestrio::poslink
