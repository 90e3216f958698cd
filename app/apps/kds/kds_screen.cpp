#include "app/apps/kds/kds_screen.h"
#include "app/utils/json_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/kds/kds_board.h"
#include "app/services/kds/kds_session.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/shell/app_bar.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {
namespace {

const QColor kOrange(0xF5, 0x7C, 0x00);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kAmber(0xFF, 0x8F, 0x00);
const QColor kRed(0xD3, 0x2F, 0x2F);

QColor statusColor(const QString& status) {
  if (status == "preparing") return kOrange;
  if (status == "ready") return kGreen;
  return kGrey;
}

QString rgba(const QColor& c, double alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel* label(const QString& text, const QString& style = {}, QWidget* parent = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  if (!style.isEmpty()) l->setStyleSheet(style);
  return l;
}


QString money(double v) { return "$" + QString::number(v, 'f', 2); }

// An item row: a frame that sizes to its lines and reports a tap.
class TapRow : public QFrame {
 public:
  std::function<void()> onTap;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (onTap && rect().contains(event->position().toPoint())) onTap();
  }
};

// Drag scrolling with touch and mouse alike.
void dragScroll(QScrollArea* area) {
  // The page's background shows through, in every theme.
  area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
  QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
}

}  // namespace

KdsScreen::KdsScreen(QString storeId, Deps deps, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("kdsScreen"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  if (deps_.manager) connect(deps_.manager, &KdsSessionManager::changed, this, &KdsScreen::rebuild);
  rebuild();
}

QDateTime KdsScreen::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

KdsSession* KdsScreen::session() const { return deps_.manager ? deps_.manager->session() : nullptr; }

std::vector<kds::OrderGroup> KdsScreen::visibleTiles() const {
  KdsSession* s = session();
  if (!s) return {};
  return kds::filtered(kds::groupJobsByOrder(s->activeJobs(), now()), filter_);
}

void KdsScreen::setStatusFilter(const QString& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  rebuild();
}

void KdsScreen::rebuild() {
  if (content_) {
    if (auto* area = content_->findChild<QScrollArea*>(QStringLiteral("kdsTiles")))
      scrollX_ = area->horizontalScrollBar()->value();
    root_->removeWidget(content_);
    // Out of the tree at once: a tapped button may still be on the stack.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QString station = deps_.stationId ? deps_.stationId() : QString();
  KdsSession* s = session();
  auto* bar = new AppBar(s ? deps_.label + " - " + station : deps_.label, false, content_);
  bar->setObjectName(QStringLiteral("kdsAppBar"));
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, [this] {
    if (deps_.exit) deps_.exit();
  });
  if (s) {
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("kdsRefresh"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Refresh jobs"));
    connect(refresh, &QToolButton::clicked, this, [this] {
      if (KdsSession* current = session()) current->refresh();
    });
    bar->addAction(refresh);
  }
  bar->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar));
  bar->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar));
  layout->addWidget(bar);
  layout->addWidget(buildBody(), 1);
  root_->addWidget(content_);
  if (auto* area = content_->findChild<QScrollArea*>(QStringLiteral("kdsTiles")))
    area->horizontalScrollBar()->setValue(scrollX_);
}

QWidget* KdsScreen::buildBody() {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  if (!deps_.manager) {
    auto* text = label(QStringLiteral("KDS not available"));
    text->setObjectName(QStringLiteral("kdsState"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return body;
  }
  KdsSession* s = session();
  if (!s) {
    const QString station = deps_.stationId ? deps_.stationId() : QString();
    layout->addStretch();
    auto* icon = label(QStringLiteral("🍳"), QStringLiteral("font-size: 48px;"));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* text = label("KDS not enabled for station: " + station, QStringLiteral("font-size: 18px;"));
    text->setObjectName(QStringLiteral("kdsState"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* hint = label(QStringLiteral("Enable KDS in Hardware Settings"), QStringLiteral("color: grey;"));
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    layout->addStretch();
    return body;
  }
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(buildStatusFilter(kds::groupJobsByOrder(s->activeJobs(), now())));
  layout->addWidget(buildOrderTiles(), 1);
  return body;
}

QWidget* KdsScreen::buildStatusFilter(const std::vector<kds::OrderGroup>& all) {
  const kds::FilterCounts counts = kds::countByStatus(all);
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("kdsFilter"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 8);
  const std::pair<QString, QString> chips[] = {{"All", "all"}, {"Preparing", "preparing"}, {"Ready", "ready"}};
  const int numbers[] = {counts.all, counts.preparing, counts.ready};
  for (int i = 0; i < 3; ++i) {
    auto* chip = new QPushButton(chips[i].first + " (" + QString::number(numbers[i]) + ")", bar);
    chip->setObjectName("kdsChip_" + chips[i].second);
    chip->setCheckable(true);
    chip->setChecked(filter_ == chips[i].second);
    chip->setStyleSheet(chip->isChecked()
                            ? QStringLiteral("QPushButton{border-radius:14px;padding:6px 14px;background:%1;color:white;}")
                                  .arg(kBlue.name())
                            : QStringLiteral("QPushButton{border-radius:14px;padding:6px 14px;border:1px solid grey;}"));
    const QString value = chips[i].second;
    connect(chip, &QPushButton::clicked, this, [this, value] { setStatusFilter(value); });
    row->addWidget(chip);
  }
  row->addStretch();
  auto* total = label(QString::number(counts.all) + " orders");
  total->setObjectName(QStringLiteral("kdsOrderCount"));
  row->addWidget(total);
  return bar;
}

QWidget* KdsScreen::buildOrderTiles() {
  KdsSession* s = session();
  auto centred = [](QWidget* w) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->addStretch();
    l->addWidget(w, 0, Qt::AlignCenter);
    l->addStretch();
    return box;
  };
  if (s->isLoading()) {
    auto* progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setObjectName(QStringLiteral("kdsLoading"));
    return centred(progress);
  }
  if (s->error()) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->addStretch();
    auto* text = label("Error: " + *s->error(), QStringLiteral("color:%1;").arg(kRed.name()));
    text->setObjectName(QStringLiteral("kdsState"));
    l->addWidget(text, 0, Qt::AlignCenter);
    auto* retry = new QPushButton(QStringLiteral("⟳ Retry"));
    connect(retry, &QPushButton::clicked, this, [this] {
      if (KdsSession* current = session()) current->refresh();
    });
    l->addWidget(retry, 0, Qt::AlignCenter);
    l->addStretch();
    return box;
  }
  const std::vector<kds::OrderGroup> tiles = visibleTiles();
  if (tiles.empty()) {
    auto* text = label((filter_ == "all" ? QStringLiteral("✓ ") : QString()) + kds::emptyText(filter_),
                       QStringLiteral("font-size:18px;color:grey;"));
    text->setObjectName(QStringLiteral("kdsState"));
    return centred(text);
  }
  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("kdsTiles"));
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  for (size_t i = 0; i < tiles.size(); ++i) row->addWidget(buildOrderTile(tiles[i], static_cast<int>(i)));
  row->addStretch();
  area->setWidget(strip);
  dragScroll(area);
  return area;
}

QWidget* KdsScreen::buildOrderTile(const kds::OrderGroup& group, int tile) {
  const QString status = group.status();
  const QColor color = statusColor(status);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("kdsTile"));
  card->setProperty("orderSeq", group.dailySeq);
  card->setFixedWidth(300);
  card->setStyleSheet(QStringLiteral("QFrame#kdsTile{border:2px solid %1;border-radius:10px;}").arg(color.name()));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(0);

  auto* header = new QWidget(card);
  header->setObjectName(QStringLiteral("kdsTileHeader"));
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(QStringLiteral("#kdsTileHeader{background:%1;border-top-left-radius:8px;border-top-right-radius:8px;}")
                            .arg(rgba(color, 0.15)));
  auto* h = new QVBoxLayout(header);
  h->setContentsMargins(10, 8, 10, 8);
  auto* first = new QHBoxLayout;
  first->addWidget(label("#" + group.dailySeq, QStringLiteral("font-size:20px;font-weight:bold;")));
  first->addWidget(label(status.toUpper(), QStringLiteral("color:%1;font-weight:bold;").arg(color.name())));
  first->addStretch();
  const QString elapsed = kds::elapsedTime(group.createdAt, now());
  auto* badge = label(elapsed, QStringLiteral("background:%1;color:white;border-radius:8px;padding:2px 8px;font-weight:bold;")
                                   .arg(kds::elapsedColor(kds::elapsedLevel(elapsed)).name()));
  badge->setObjectName(QStringLiteral("kdsElapsed"));
  first->addWidget(badge);
  h->addLayout(first);
  auto* second = new QHBoxLayout;
  const kds::OrderTypeLook look = kds::orderTypeLook(group.orderType);
  auto* chip = label(group.orderType.toUpper(), QStringLiteral("background:%1;color:%2;border-radius:8px;padding:2px 8px;")
                                                    .arg(rgba(look.color, 0.18), look.color.name()));
  chip->setObjectName(QStringLiteral("kdsOrderType"));
  second->addWidget(chip);
  if (group.tableNo && !group.tableNo->isEmpty()) second->addWidget(label("🍽 " + *group.tableNo));
  second->addStretch();
  h->addLayout(second);
  if (group.guestName && !group.guestName->isEmpty()) h->addWidget(label(*group.guestName));
  layout->addWidget(header);

  auto* jobsArea = new QScrollArea(card);
  jobsArea->setWidgetResizable(true);
  jobsArea->setFrameShape(QFrame::NoFrame);
  jobsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* jl = new QVBoxLayout(list);
  jl->setContentsMargins(6, 6, 6, 6);
  for (size_t i = 0; i < group.jobs.size(); ++i) jl->addWidget(buildJobSection(group.jobs[i], static_cast<int>(i)));
  jl->addStretch();
  jobsArea->setWidget(list);
  dragScroll(jobsArea);
  layout->addWidget(jobsArea, 1);

  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(8, 4, 8, 0);
  if (status == "preparing" || status == "ready") {
    const bool preparing = status == "preparing";
    auto* main = new QPushButton(preparing ? QStringLiteral("✔✔ READY") : QStringLiteral("✔ SERVED"), card);
    main->setObjectName(preparing ? QStringLiteral("kdsReady") : QStringLiteral("kdsServed"));
    main->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;padding:8px;border-radius:6px;}")
                            .arg((preparing ? kGreen : kBlue).name()));
    auto* side = new QToolButton(card);
    side->setObjectName(preparing ? QStringLiteral("kdsCancel") : QStringLiteral("kdsBack"));
    side->setText(preparing ? QStringLiteral("✕") : QStringLiteral("↶"));
    side->setToolTip(preparing ? QStringLiteral("Cancel") : QStringLiteral("Back to Preparing"));
    side->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:6px;padding:4px 8px;font-size:16px;color:%1;background:transparent;}")
                            .arg((preparing ? kRed : kBlue).name()));
    connect(main, &QPushButton::clicked, this, [this, tile, preparing] {
      preparing ? (void)markAllReady(tile) : (void)markAllServed(tile);
    });
    connect(side, &QToolButton::clicked, this, [this, tile, preparing] {
      preparing ? (void)confirmCancelOrder(tile) : (void)markAllPreparing(tile);
    });
    actions->addWidget(main, 1);
    actions->addWidget(side);
  }
  layout->addLayout(actions);
  return card;
}

QWidget* KdsScreen::buildJobSection(const Json& job, int position) {
  static const double tints[] = {0.0, 0.04, 0.08};
  auto* section = new QFrame;
  section->setObjectName(QStringLiteral("kdsJob"));
  section->setStyleSheet(QStringLiteral("QFrame#kdsJob{background:%1;border-radius:6px;}").arg(rgba(kGrey, tints[position % 3])));
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(6, 4, 6, 4);
  auto* header = new QHBoxLayout;
  header->addWidget(label("🕒 " + kds::formatTime(jsonText(job.value("created_at", Json()))), QStringLiteral("color:grey;")));
  header->addStretch();
  const QString id = kds::jobId(job);
  if (jsonText(job.value("status", Json())) == "preparing") {
    auto* allReady = new QPushButton(QStringLiteral("ALL READY"), section);
    allReady->setObjectName(QStringLiteral("kdsJobReady"));
    allReady->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-size:11px;padding:2px 8px;border-radius:4px;}")
                                .arg(kGreen.name()));
    connect(allReady, &QPushButton::clicked, this, [this, id] {
      if (KdsSession* s = session()) s->markAsReady(id);
    });
    header->addWidget(allReady);
  } else {
    header->addWidget(label(QStringLiteral("READY"), QStringLiteral("background:%1;color:white;border-radius:4px;padding:1px 6px;font-size:11px;")
                                                         .arg(kGreen.name())));
  }
  layout->addLayout(header);
  const Json& items = job.contains("items") ? job["items"] : Json();
  if (items.is_array())
    for (size_t i = 0; i < items.size(); ++i) layout->addWidget(buildItemRow(job, items[i], static_cast<int>(i)));
  return section;
}

QWidget* KdsScreen::buildItemRow(const Json& job, const Json& item, int index) {
  const QString kind = jsonText(item.is_object() ? item.value("kind", Json()) : Json());
  const QString name = jsonText(item.is_object() ? item.value("name", Json()) : Json());
  if (kind == "SEPARATOR") {
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    return rule;
  }
  if (kind == "NOTE") {
    return label("📝 " + name, QStringLiteral("font-style:italic;color:%1;").arg(kAmber.name()));
  }
  const QString key = kds::itemKey(job, index);
  const bool done = kds::isDone(item);
  const bool armed = !done && armed_ == key;
  auto* row = new TapRow;
  row->setObjectName(QStringLiteral("kdsItem"));
  row->setCursor(Qt::PointingHandCursor);
  row->setProperty("itemKey", key);
  row->setProperty("itemState", done ? "done" : armed ? "armed" : "open");
  row->setStyleSheet(done    ? QStringLiteral("QFrame#kdsItem{background:rgba(46,125,50,0.12);border:1px solid %1;border-radius:6px;}").arg(kGreen.name())
                     : armed ? QStringLiteral("QFrame#kdsItem{background:rgba(25,118,210,0.12);border:1px solid %1;border-radius:6px;}").arg(kBlue.name())
                             : QStringLiteral("QFrame#kdsItem{border:1px solid transparent;border-radius:6px;}"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(6, 4, 6, 4);
  auto* badge = label(done ? QStringLiteral("✓") : kds::countText(item));
  badge->setFixedSize(26, 26);
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet(done    ? QStringLiteral("background:%1;color:white;border-radius:4px;font-weight:bold;").arg(kGreen.name())
                       : armed ? QStringLiteral("background:%1;color:white;border-radius:4px;font-weight:bold;").arg(kBlue.name())
                               : QStringLiteral("background:rgba(255,143,0,0.2);color:%1;border-radius:4px;font-weight:bold;").arg(kAmber.darker(130).name()));
  layout->addWidget(badge, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  const QString strike = done ? QStringLiteral("color:grey;text-decoration:line-through;") : QString();
  auto* top = new QHBoxLayout;
  top->addWidget(label(name, QStringLiteral("font-weight:bold;") + strike), 1);
  const double price = kds::priceOf(item.value("unit_price", Json()));
  if (price > 0) top->addWidget(label(money(price), strike));
  text->addLayout(top);
  const Json& subs = item.contains("subs") ? item["subs"] : Json();
  if (subs.is_array()) {
    for (const Json& sub : subs) {
      const QString subName = jsonText(sub.is_object() ? sub.value("name", Json()) : Json());
      auto* subRow = new QHBoxLayout;
      if (jsonText(sub.is_object() ? sub.value("kind", Json()) : Json()) == "NOTE") {
        subRow->addWidget(label("→ " + subName, QStringLiteral("font-style:italic;color:%1;").arg(kAmber.name()) + strike), 1);
      } else {
        subRow->addWidget(label("+ " + subName, strike), 1);
        const double subPrice = kds::priceOf(sub.is_object() ? sub.value("unit_price", Json()) : Json());
        if (subPrice > 0) subRow->addWidget(label(money(subPrice), strike));
      }
      text->addLayout(subRow);
    }
  }
  layout->addLayout(text, 1);
  const QString id = kds::jobId(job);
  QPointer<KdsScreen> self(this);
  row->onTap = [self, id, index] {
    if (self) self->onItemTap(id, index);
  };
  return row;
}

QCoro::Task<> KdsScreen::onItemTap(QString jobId, int index) {
  KdsSession* s = session();
  if (!s) co_return;
  const QString key = jobId + ":" + QString::number(index);
  bool done = false;
  for (const Json& job : s->activeJobs()) {
    if (kds::jobId(job) != jobId) continue;
    const Json& items = job.contains("items") ? job["items"] : Json();
    if (items.is_array() && index < static_cast<int>(items.size())) done = kds::isDone(items[static_cast<size_t>(index)]);
  }
  if (done) {
    s->markItemDone(jobId, index, false);
    armed_ = key;
    rebuild();
    co_return;
  }
  if (armed_ == key) {
    const bool complete = s->markItemDone(jobId, index, true);
    armed_.reset();
    rebuild();
    if (complete) co_await s->markAsReady(jobId);
    co_return;
  }
  armed_ = key;
  rebuild();
}

std::vector<Json> KdsScreen::tileJobs(int tile) const {
  const std::vector<kds::OrderGroup> tiles = visibleTiles();
  if (tile < 0 || tile >= static_cast<int>(tiles.size())) return {};
  return tiles[static_cast<size_t>(tile)].jobs;
}

QCoro::Task<> KdsScreen::runOnJobs(std::vector<Json> jobs, JobAction action) {
  QPointer<KdsScreen> self(this);
  for (const Json& job : jobs) {
    KdsSession* s = self ? session() : nullptr;
    if (!s) co_return;
    const QString id = kds::jobId(job);
    const QString status = jsonText(jsonField(job, "status"));
    if (id.isEmpty()) continue;
    switch (action) {
      case JobAction::ready:
        if (status == "preparing") co_await s->markAsReady(id);
        break;
      case JobAction::served:
        co_await s->updateJobStatus(id, QStringLiteral("served"));
        break;
      case JobAction::preparing:
        if (status == "ready") co_await s->updateJobStatus(id, QStringLiteral("preparing"));
        break;
      case JobAction::cancel:
        co_await s->cancelJob(id);
        break;
    }
  }
}

QCoro::Task<> KdsScreen::markAllReady(int tile) {
  const std::vector<Json> jobs = tileJobs(tile);
  QPointer<KdsScreen> self(this);
  co_await runOnJobs(jobs, JobAction::ready);
  if (self) clearStateForOrder(jobs);
}

QCoro::Task<> KdsScreen::markAllServed(int tile) {
  const std::vector<Json> jobs = tileJobs(tile);
  QPointer<KdsScreen> self(this);
  co_await runOnJobs(jobs, JobAction::served);
  if (self) clearStateForOrder(jobs);
}

QCoro::Task<> KdsScreen::markAllPreparing(int tile) { co_await runOnJobs(tileJobs(tile), JobAction::preparing); }

QCoro::Task<> KdsScreen::confirmCancelOrder(int tile) {
  const std::vector<kds::OrderGroup> tiles = visibleTiles();
  if (tile >= static_cast<int>(tiles.size())) co_return;
  const kds::OrderGroup group = tiles[static_cast<size_t>(tile)];
  const int n = static_cast<int>(group.jobs.size());
  bool yes = false;
  if (deps_.confirmCancel) {
    yes = deps_.confirmCancel(group.dailySeq, n);
  } else {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Cancel Order"),
                    "Are you sure you want to cancel order #" + group.dailySeq + "?\nThis will remove " +
                        QString::number(n) + " job(s).",
                    QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Yes, Cancel"), QMessageBox::AcceptRole);
    cancel->setStyleSheet(QStringLiteral("color:%1;").arg(kRed.name()));
    box.exec();
    yes = box.clickedButton() == cancel;
  }
  if (!yes) co_return;
  QPointer<KdsScreen> self(this);
  co_await runOnJobs(group.jobs, JobAction::cancel);
  if (self) clearStateForOrder(group.jobs);
}

void KdsScreen::clearStateForOrder(const std::vector<Json>& jobs) {
  KdsSession* s = session();
  for (const Json& job : jobs) {
    if (s) s->clearItemsDone(kds::jobId(job));
    if (armed_ && armed_->startsWith(kds::jobId(job) + ":")) armed_.reset();
  }
  rebuild();
}

}  // namespace kestrio
