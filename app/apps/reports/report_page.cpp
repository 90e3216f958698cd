/*
 * Shows one report at a time under an app bar, with a list or drop-down to switch between them and
 * a PIN check where the workflow data asks for one. A switch goes through _selectTab, which
 * settles access, moves the selection and calls rebuild; that replaces the bar and the body, while
 * showDetail keeps the report view if the selection is the same. The report talks back through two
 * callbacks: a picked date becomes the shared override and leads to another rebuild, and
 * registered actions fill a slot and renew the bar. Store changes and crossing the width limit end
 * in rebuild as well.
 */
#include "app/apps/reports/report_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/reports/views/batch_report.h"
#include "app/apps/reports/views/daily_dashboard_by_station_report.h"
#include "app/apps/reports/views/daily_dashboard_report.h"
#include "app/apps/reports/views/hour_performance_report.h"
#include "app/apps/reports/views/qr_tips_report.h"
#include "app/apps/reports/views/report_panel_base.h"
#include "app/apps/reports/views/room_tip_range_report.h"
#include "app/apps/reports/views/server_performance_report.h"
#include "app/apps/reports/views/server_tip_range_report.h"
#include "app/apps/reports/views/statement_report.h"
#include "app/apps/reports/views/timecard_range_report.h"
#include "app/apps/reports/views/tip_transactions_report.h"
#include "app/apps/reports/views/voided_orders_report.h"
#include "app/domain/access/auth_utils.h"
#include "app/router/detached_task.h"
#include "app/services/access/store_access.h"
#include "app/services/reports/timecard_range_store.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"
#include "app/utils/biz_date.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/pinpad_auth.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

QWidget* reportPagePlaceholder(const ReportViewArgs& args) { return new ReportPlaceholder(args.label); }

QWidget* reportPageDashboard(const ReportViewArgs& args) {
  return new DailyDashboardReport(args.context, args.date, args.onDateChange, args.registerActions);
}

QWidget* reportPageByStation(const ReportViewArgs& args) {
  return new DailyDashboardByStationReport(
      args.context, args.date, args.onDateChange,
      reportLabel(args.context, "daily_dashboard_by_station", QStringLiteral("Daily Dashboard by Station")));
}

QWidget* reportPageHourly(const ReportViewArgs& args) {
  return new HourPerformanceReport(args.context, args.date, args.onDateChange);
}

QWidget* reportPageServers(const ReportViewArgs& args) {
  return new ServerPerformanceReport(args.context, args.date, args.onDateChange);
}

QWidget* reportPageBatch(const ReportViewArgs& args) {
  // Only what the page's context offers is filled in here. The rest is left to complete, which
  // needs a report that already exists, since it searches the report's ancestors for the store
  // boundary.
  BatchReportDeps deps;
  deps.store = args.context.store;
  deps.snack = args.context.snack;
  deps.printerTransport = args.context.printerTransport;
  deps.clock = args.context.now;
  // The terminal link, the backend and the store's task owner lie above the page.
  deps.complete = [](QWidget* report, BatchReportDeps& d) {
    StoreBoundary* boundary = StoreBoundary::above(report);
    // Without a boundary or its providers the remaining fields keep the values they had.
    if (!boundary || !boundary->providers()) return;
    BatchReportDeps found = BatchReportDeps::fromStore(*boundary->providers(),
                                                       boundary->session() ? &boundary->session()->tasks() : nullptr);
    // Only these four fields are taken over, so the store, snack, printer and clock set from the
    // page's context stay in force.
    d.messenger = found.messenger;
    d.insertRow = std::move(found.insertRow);
    d.loadResults = std::move(found.loadResults);
    d.tasks = found.tasks;
  };
  return new BatchReport(args.context.storeId, std::move(deps), args.registerActions);
}

QWidget* reportPageTimecard(const ReportViewArgs& args) {
  TimecardRangeDeps deps;
  deps.context = args.context;
  deps.complete = [](QWidget* report, TimecardRangeDeps& d) {
    // The same late lookup as for the batch report; when nothing is found, d.rows is left as it
    // was.
    StoreBoundary* boundary = StoreBoundary::above(report);
    if (boundary && boundary->providers()) d.rows = boundary->providers()->read<TimecardRangeStore>();
  };
  return new TimecardRangeReport(std::move(deps));
}

QWidget* reportPageStatement(const ReportViewArgs& args) {
  return new StatementReport(args.context, args.date, args.onDateChange, args.registerActions);
}

QWidget* reportPageVoided(const ReportViewArgs& args) {
  return new VoidedOrdersReport(args.context, args.date, args.onDateChange);
}

// Built from the context alone. This entry and the room one are not dated in kReportKeys, so
// args.date would be a null QDateTime here.
QWidget* reportPageServerTips(const ReportViewArgs& args) { return new ServerTipRangeReport(args.context); }

QWidget* reportPageRoomTips(const ReportViewArgs& args) { return new RoomTipRangeReport(args.context); }

QWidget* reportPageTips(const ReportViewArgs& args) {
  return new TipTransactionsReport(args.context, args.date, args.onDateChange, args.registerActions, std::nullopt,
                                   true);
}

QWidget* reportPageQrTips(const ReportViewArgs& args) {
  return new QrTipsReport(args.context, args.date, args.onDateChange, args.registerActions);
}

// Returns a reference, either into document or to the shared empty object when there is no object
// under data. The caller must therefore keep document alive for as long as it uses the result.
const Json& reportPageData(const Json& document) {
  static const Json kEmpty = Json::object();
  return document.is_object() && document.contains("data") && document["data"].is_object() ? document["data"] : kEmpty;
}

}  // namespace

// Keys whose report is not built yet show the stand-in with their label.
const std::array<ReportKeyEntry, 12> kReportKeys = {{
    {"daily_dashboard", reportPageDashboard, true, ReportActionPair::dashboard},
    {"statement", reportPageStatement, true, ReportActionPair::statement},
    {"daily_detail_void", reportPageVoided, true, ReportActionPair::none},
    {"timecard_report", reportPageTimecard, false, ReportActionPair::none},
    {"batch", reportPageBatch, false, ReportActionPair::batch},
    {"tip_transactions", reportPageTips, true, ReportActionPair::tipTransactions},
    {"qr_tips", reportPageQrTips, true, ReportActionPair::qrTips},
    {"server_tip", reportPageServerTips, false, ReportActionPair::none},
    {"room_tip", reportPageRoomTips, false, ReportActionPair::none},
    {"server_performance", reportPageServers, true, ReportActionPair::none},
    {"hour_performance", reportPageHourly, true, ReportActionPair::none},
    {"daily_dashboard_by_station", reportPageByStation, true, ReportActionPair::none},
}};

// The comparison with Json(true) respects the JSON type, so the text "true" and the number 1 do
// not count. A document of another shape, or one without a data object, means that no PIN is asked
// for.
bool reportAuthRequired(const Json& workflowDocument) {
  if (!workflowDocument.is_object()) return false;
  const auto data = workflowDocument.find("data");
  if (data == workflowDocument.end() || !data->is_object()) return false;
  const auto flag = data->find("auth_report");
  return flag != data->end() && *flag == Json(true);
}

ReportsPage::ReportsPage(QString storeId, ReportsPageDeps deps, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)), onExit_(std::move(onExit)) {
  setObjectName(QStringLiteral("reportsPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  detailHost_ = new QWidget(this);
  detailHost_->setObjectName(QStringLiteral("reportDetail"));
  detailLayout_ = new QVBoxLayout(detailHost_);
  detailLayout_->setContentsMargins(0, 0, 0, 0);
  wideLayout_ = width() >= kWide;
  // The snack host and the detail host must exist before the first rebuild: showDetail hands the
  // one to the report, and rebuildBody puts the other into its layout.
  snacks_ = new SnackBarHost(this);
  rebuild();
  // A changed setting or user document thus reaches the open page. The report view itself survives
  // such a rebuild as long as the page stays authorised.
  if (deps_.store) connect(deps_.store, &StoreContext::changed, this, &ReportsPage::rebuild);
}

ReportsPage::~ReportsPage() = default;

QDateTime ReportsPage::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

QString ReportsPage::labelOf(const QString& key) const { return deps_.label ? deps_.label(key) : key; }

// Every failure counts as a refusal: no store, no current server, or user data that makes the
// lookup throw. _selectTab then turns to the PIN pad instead of opening the report.
bool ReportsPage::_isCurrentServerAuthedFor(const QString& key) const {
  if (!deps_.store) return false;
  const QString server = deps_.store->server().value_or(QString());
  if (server.isEmpty()) return false;
  try {
    const Json& users = deps_.store->documents().users().curr();
    const Json data = users.is_object() && users.contains("data") ? users["data"] : Json();
    return auth_utils::isAuthorizedEmployee(data, server, key);
  } catch (const std::exception&) {
    return false;
  }
}

// A picked date wins. Without one the date is worked out afresh on each call from the workflow
// data and the clock, so a page left open can move on to a new business day at its next rebuild.
QDateTime ReportsPage::_getBizDate() const {
  if (_dateOverride) return *_dateOverride;
  // Kept in a local variable because reportPageData returns a reference into it.
  const Json workflow = deps_.store ? deps_.store->documents().workflow().curr() : Json::object();
  return startOfBizDay(reportPageData(workflow), now());
}

void ReportsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only crossing kWide is worth a rebuild: going from 700 to 900 pixels keeps the body, going
  // from 599 to 600 replaces the drop-down with the side list.
  if ((width() >= kWide) != wideLayout_) rebuild();
}

void ReportsPage::rebuild() {
  const Json workflow = deps_.store ? deps_.store->documents().workflow().curr() : Json::object();
  const bool required = reportAuthRequired(workflow);
  // The flag is only ever set, not cleared, in this class. A setting switched on later therefore
  // leaves the report on view in place and takes effect at the next switch.
  if (!required) _authorized = true;
  // _promptPending keeps rebuilds that arrive while the pad is open from opening a second one.
  // _selectTab clears it once the pad has answered, so after a refusal the next rebuild asks
  // again.
  if (required && !_authorized && !_promptPending) {
    _promptPending = true;
    // After the frame, so the pad lies over a drawn page.
    QPointer<ReportsPage> self(this);
    QTimer::singleShot(0, this, [self] {
      // Selecting the current index again is what starts the first check: _selectTab returns early
      // for it only once _authorized is set. If the current server may open the report, this ends
      // without a pad.
      if (self) runDetached(self->_selectTab(self->_selectedIndex));
    });
  }
  const bool authorisedView = !required || _authorized;
  rebuildBar(authorisedView);
  rebuildBody(authorisedView);
}

// first names the slot, not the position in the bar: true takes the pair's first action, false its
// second. The pair must not be none, whose value of -1 cannot index the slots; rebuildBar calls
// this only for the other values.
QToolButton* ReportsPage::actionButton(const QString& glyph, const QString& tooltip, ReportActionPair pair,
                                       bool first) {
  auto* button = new QToolButton;
  ui::setRole(button, "icon");
  button->setText(iconGlyph(glyph));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  const ActionSlots& held = _actionSlots[static_cast<std::size_t>(pair)];
  // A slot without an action, or whose report is gone, leaves its button disabled.
  button->setEnabled(held.owner && (first ? bool(held.first) : bool(held.second)));
  // The slot is looked up at the click instead of the action being captured here, so a slot
  // emptied or filled anew in the meantime is respected. The owner is a QPointer and turns null
  // when the report view is destroyed.
  connect(button, &QToolButton::clicked, this, [this, pair, first] {
    const ActionSlots& s = _actionSlots[static_cast<std::size_t>(pair)];
    if (!s.owner) return;
    const auto& action = first ? s.first : s.second;
    if (action) action();
  });
  actionButtons_.push_back(button);
  return button;
}

// Builds a whole new bar and puts it in the place of the old one. Besides rebuild, registerActions
// calls it, because a button's enabled state is settled only when the button is made. Without
// authorisation the bar offers just the title and the way back.
void ReportsPage::rebuildBar(bool authorisedView) {
  const ReportKeyEntry& entry = kReportKeys[static_cast<std::size_t>(_selectedIndex)];
  auto* bar = new AppBar(labelOf(QString::fromLatin1(entry.key)), false, this);
  bar->setObjectName(QStringLiteral("reportsAppBar"));
  bar->showBackButton();
  makeWindowDragArea(bar);
  connect(bar, &AppBar::backRequested, this, [this] {
    if (onExit_) onExit_();
  });
  // The vector holds plain pointers to buttons that are deleted with the old bar, so it is emptied
  // before the new ones are made.
  actionButtons_.clear();
  if (authorisedView) {
    auto tip = [this](const char* key, const char* fallback) {
      const QString label = labelOf(QString::fromLatin1(key));
      // labelOf gives the key itself back when no label function is set, so a result equal to the
      // key is read as no label: "refresh" then becomes "Refresh".
      return label == QLatin1String(key) ? QString::fromLatin1(fallback) : label;
    };
    const QString refresh = tip("refresh", "Refresh");
    const QString print = tip("print", "Print");
    switch (entry.pair) {
      case ReportActionPair::dashboard:
        bar->addAction(actionButton(QStringLiteral("restore"), refresh, entry.pair, true));
        break;
      case ReportActionPair::tipTransactions:
      case ReportActionPair::qrTips:
      case ReportActionPair::statement:
        // Print stands first in the bar but is the pair's second action, hence false here and true
        // for the button after it.
        bar->addAction(actionButton(QStringLiteral("print"), print, entry.pair, false));
        bar->addAction(actionButton(QStringLiteral("restore"), refresh, entry.pair, true));
        break;
      case ReportActionPair::batch:
        bar->addAction(actionButton(QStringLiteral("print"), print, entry.pair, false));
        bar->addAction(actionButton(QStringLiteral("history"), QStringLiteral("Batch History"), entry.pair, true));
        break;
      case ReportActionPair::none:
        break;
    }
    bar->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar, deps_.actions));
    bar->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar, deps_.actions));
  }
  if (bar_) {
    root_->replaceWidget(bar_, bar);
    // replaceWidget only takes the old bar out of the layout. It would stay visible as a child of
    // the page until its deletion runs from the event loop.
    bar_->hide();
    bar_->deleteLater();
  } else {
    root_->insertWidget(0, bar);
  }
  bar_ = bar;
}

// Builds a new body around the one detailHost_, which moves from body to body so that the report
// view inside it keeps its state. Without authorisation the view is dropped and a notice takes its
// place.
void ReportsPage::rebuildBody(bool authorisedView) {
  const bool wide = width() >= kWide;
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("reportsBody"));
  if (!authorisedView) {
    dropDetail();
    auto* column = new QVBoxLayout(body);
    auto* text = new QLabel(QStringLiteral("Authorization required"), body);
    text->setObjectName(QStringLiteral("reportsAuthRequired"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
  } else if (wide) {
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* list = new QListWidget(body);
    list->setObjectName(QStringLiteral("reportsSideList"));
    auto* side = new QWidget(body);
    side->setObjectName(QStringLiteral("reportsSidePane"));
    side->setFixedWidth(kSideListWidth);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(8, 8, 8, 8);
    sideLayout->addWidget(list);
    list->setFrameShape(QFrame::NoFrame);
    const ui::Palette& p = ui::paletteOf(this);
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; padding: 4px 0; }"
                                       " QListWidget::item { padding: 12px 8px; color: %3; border-radius: 8px; }"
                                       " QListWidget::item:selected { background: %1; color: %2; }")
                            .arg(ui::css(ui::withAlpha(p.primary, 0.08)), ui::css(p.primary), ui::css(p.onSurface)));
    for (std::size_t i = 0; i < kReportKeys.size(); ++i) {
      auto* item = new QListWidgetItem(labelOf(QString::fromLatin1(kReportKeys[i].key)), list);
      if (static_cast<int>(i) == _selectedIndex) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
      }
    }
    list->setCurrentRow(_selectedIndex);
    // itemClicked comes from the user's click and not from setCurrentRow, so marking the current
    // row above, or putting it back after a refusal, does not start another switch.
    connect(list, &QListWidget::itemClicked, this,
            [this, list](QListWidgetItem* item) { runDetached(_selectTab(list->row(item))); });
    auto* divider = new QWidget(body);
    ui::setRole(divider, "vdivider");
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setFixedWidth(1);
    row->addWidget(side);
    row->addWidget(divider);
    row->addWidget(detailHost_, 1);
  } else {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 0);
    auto* combo = new QComboBox(body);
    combo->setObjectName(QStringLiteral("reportsDropDown"));
    for (const auto& entry : kReportKeys) combo->addItem(labelOf(QString::fromLatin1(entry.key)));
    combo->setCurrentIndex(_selectedIndex);
    // activated is sent for a choice by the user and not for setCurrentIndex, so restoring the
    // entry after a refusal does not call _selectTab again.
    connect(combo, &QComboBox::activated, this, [this](int index) { runDetached(_selectTab(index)); });
    column->addWidget(combo);
    column->addWidget(detailHost_, 1);
  }
  detailHost_->setVisible(authorisedView);
  // No layout of the new body has taken the detail host in this case. It must leave the old body
  // before that is deleted, or it would be destroyed along with it and detailHost_ would dangle.
  if (!authorisedView) detailHost_->setParent(this);
  if (body_) {
    root_->replaceWidget(body_, body);
    body_->hide();
    // The switch may have started in a signal of the list or drop-down inside this very body,
    // which can still be on the call stack, so the deletion waits for the event loop.
    body_->deleteLater();
  } else {
    root_->addWidget(body, 1);
  }
  body_ = body;
  // Records the layout actually built, which resizeEvent compares with the new width.
  wideLayout_ = wide;
  if (authorisedView) showDetail();
}

void ReportsPage::showDetail() {
  const ReportKeyEntry& entry = kReportKeys[static_cast<std::size_t>(_selectedIndex)];
  const QDateTime date = _getBizDate();
  // The selection is unchanged, so the view stays and at most receives the date. The cast gives
  // null for a view that is not a DatedReportView, and such a view is left alone.
  if (detail_ && detailIndex_ == _selectedIndex) {
    if (auto* dated = qobject_cast<DatedReportView*>(detail_); dated && entry.dated) dated->setReport(storeId_, date);
    return;
  }
  dropDetail();
  ReportViewArgs args;
  args.context.storeId = storeId_;
  args.context.reader = deps_.reader;
  args.context.store = deps_.store;
  args.context.printerTransport = deps_.printerTransport;
  // A report may still call this when the page is being torn down, so the callback holds a guarded
  // pointer and drops the message once the host is gone.
  QPointer<SnackBarHost> snacks(snacks_);
  args.context.snack = [snacks](const QString& text, int ms) {
    if (!snacks) return;
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  // Without a clock of its own the page leaves the context's default untouched.
  if (deps_.now) args.context.now = deps_.now;
  args.context.label = deps_.label;
  args.label = labelOf(QString::fromLatin1(entry.key));
  if (entry.dated) {
    args.date = date;
    QPointer<ReportsPage> self(this);
    args.onDateChange = [self](const QDateTime& picked) {
      if (!self) return;
      // Every date-bound report shares the picked date until the page is left.
      self->_dateOverride = picked;
      // The selection has not moved, so this rebuild ends in showDetail passing the picked date to
      // the same view rather than building a new one.
      self->rebuild();
    };
  }
  if (entry.pair != ReportActionPair::none) {
    QPointer<ReportsPage> self(this);
    // Fixed while the view is built, so a late registration still goes to the slot of its own
    // report, whatever is selected by then.
    const ReportActionPair pair = entry.pair;
    args.registerActions = [self, pair](QObject* owner, std::function<void()> first, std::function<void()> second) {
      if (self) self->registerActions(pair, owner, std::move(first), std::move(second));
    };
  }
  detail_ = entry.build(args);
  detailIndex_ = _selectedIndex;
  detailLayout_->addWidget(detail_);
}

void ReportsPage::dropDetail() {
  if (!detail_) return;
  // The pair of the report that goes is emptied: its buttons must not call into a gone view.
  const ReportActionPair pair = kReportKeys[static_cast<std::size_t>(detailIndex_)].pair;
  // detailIndex_ names the report that goes. _selectedIndex cannot be used here, because
  // _selectTab has already moved it on to the next report.
  if (pair != ReportActionPair::none) _actionSlots[static_cast<std::size_t>(pair)] = ActionSlots{};
  for (QToolButton* b : actionButtons_) b->setEnabled(false);
  // Deletion comes only with the event loop, so the view is hidden now to keep it from showing
  // beside its successor in the same layout.
  detail_->hide();
  detail_->deleteLater();
  detail_ = nullptr;
  // The index is valid only while detail_ is set; -1 marks that there is no view.
  detailIndex_ = -1;
}

// Takes over the two actions of a report view and renews the bar so that their buttons become
// usable. Either action may be empty, which leaves its button disabled. A call without an owner is
// ignored, since the owner's lifetime is what keeps the slot valid.
void ReportsPage::registerActions(ReportActionPair pair, QObject* owner, std::function<void()> first,
                                  std::function<void()> second) {
  if (pair == ReportActionPair::none || !owner) return;
  ActionSlots& held = _actionSlots[static_cast<std::size_t>(pair)];
  // The same report registering again changes nothing.
  if (held.owner == owner) return;
  QPointer<QObject> guard(owner);
  // A report may register while it is still being built inside rebuild, so the slot and the bar
  // are changed only from the event loop. If the owner has been destroyed by then, nothing is
  // stored.
  QTimer::singleShot(0, this, [this, pair, guard, first = std::move(first), second = std::move(second)] {
    if (!guard) return;
    _actionSlots[static_cast<std::size_t>(pair)] = ActionSlots{guard, first, second};
    rebuildBar(true);
  });
}

std::vector<QToolButton*> ReportsPage::actionButtons() const { return actionButtons_; }

// Opens the report at index when no authorisation is required, when the current server may open
// that key, or when the pad returns somebody. The check is made for the key of the target at every
// switch, even if an earlier report was granted. An index outside the table is ignored.
QCoro::Task<> ReportsPage::_selectTab(int index) {
  if (index < 0 || index >= static_cast<int>(kReportKeys.size())) co_return;
  if (index == _selectedIndex && _authorized) co_return;
  const QString key = QString::fromLatin1(kReportKeys[static_cast<std::size_t>(index)].key);
  const Json workflow = deps_.store ? deps_.store->documents().workflow().curr() : Json::object();
  if (!reportAuthRequired(workflow) || _isCurrentServerAuthedFor(key)) {
    // Selection and flag are set before rebuild, which reads both to choose the title, the actions
    // and the view.
    _authorized = true;
    _selectedIndex = index;
    rebuild();
    co_return;
  }
  // The page can be destroyed while the pad is open, so after co_await no member may be touched
  // until self has been checked.
  QPointer<ReportsPage> self(this);
  // Stays empty when there is neither an injected pad nor a store, which then counts as a refusal.
  std::optional<QString> who;
  if (deps_.pinPad) {
    who = co_await deps_.pinPad(this, key);
  } else if (deps_.store) {
    const Json& users = deps_.store->documents().users().curr();
    PinPadAccess access;
    access.usersData = users.is_object() && users.contains("data") ? users["data"] : Json();
    access.codeMatch = cachedStoreMatcher(users, false);
    access.cardMatch = cachedStoreMatcher(users, true);
    access.otpClient = deps_.otp;
    access.texts = l10n::localizationsForCode(deps_.store->locale());
    who = co_await showPinPadDialog(this, key, std::move(access));
  }
  if (!self) co_return;
  _promptPending = false;
  if (!who) {
    // Refused: the previous report (or the notice) stays, and so does its entry.
    if (auto* list = body_ ? body_->findChild<QListWidget*>() : nullptr) list->setCurrentRow(_selectedIndex);
    // A body holds the list or the drop-down, and neither of them while the notice is shown, hence
    // the null checks.
    if (auto* combo = body_ ? body_->findChild<QComboBox*>() : nullptr) combo->setCurrentIndex(_selectedIndex);
    co_return;
  }
  // Only the fact that somebody was accepted matters here; the returned id is not kept, and the
  // next switch is again checked against the store's current server.
  _authorized = true;
  _selectedIndex = index;
  rebuild();
}

}  // namespace kestrio::reports
