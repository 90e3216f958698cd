#include "app/widgets/master_detail_scaffold.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// Holds the selected page at the room's size, or at the page's least size where that is
// larger, and scrolls it then, so a page that cannot shrink to a narrow window still
// leaves the window its size. Not a QScrollArea: a panel inside one lays itself out as
// an entry of a scrolling list, and the style makes a scroll area's content see-through.
class MasterDetailHost final : public QAbstractScrollArea {
 public:
  explicit MasterDetailHost(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("masterDetailHost"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // Its bars serve only a page that cannot shrink to the room; a drag belongs to the page.
    TouchMouseScrollBehavior::exclude(this);
  }
  void setPage(QWidget* page) {
    if (page_) page_->removeEventFilter(this);
    page_ = page;
    page_->setParent(viewport());
    page_->installEventFilter(this);
    page_->show();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_ && event->type() == QEvent::LayoutRequest) place();
    return QAbstractScrollArea::eventFilter(watched, event);
  }
  void resizeEvent(QResizeEvent*) override { place(); }
  void scrollContentsBy(int, int) override { place(); }

 private:
  void place() {
    if (!page_) return;
    const QSize least = page_->minimumSizeHint().expandedTo(page_->minimumSize());
    const QSize room = viewport()->size();
    const QSize size = least.expandedTo(room);
    horizontalScrollBar()->setRange(0, size.width() - room.width());
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, size.height() - room.height());
    verticalScrollBar()->setPageStep(room.height());
    page_->setGeometry(-horizontalScrollBar()->value(), -verticalScrollBar()->value(), size.width(), size.height());
  }

  QPointer<QWidget> page_;
};

MasterDetailAppBar::MasterDetailAppBar(const QString& title, QWidget* parent, std::shared_ptr<const AppBarActions> actions)
    : QFrame(parent) {
  ui::setRole(this, "appbar");
  setFixedHeight(ui::metrics::appBarHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  auto* back = new QToolButton(this);
  back->setText(QStringLiteral("←"));
  back->setToolTip(QStringLiteral("Back"));
  ui::setRole(back, "icon");
  connect(back, &QToolButton::clicked, this, &MasterDetailAppBar::backRequested);
  if (actions) {
    connect(back, &QToolButton::clicked, this, [actions] {
      if (actions->navigate) actions->navigate(QStringLiteral("/s/%1/admin").arg(actions->storeId));
    });
  }
  row->addWidget(back);
  title_ = new QLabel(title, this);
  ui::setRole(title_, "heading");
  title_->setAlignment(Qt::AlignCenter);
  row->addWidget(title_, 1);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(2);
  row->addLayout(actions_);
  lang_ = new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, this, actions);
  theme_ = new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, this, actions);
  row->addWidget(lang_);
  row->addWidget(theme_);
}

void MasterDetailAppBar::setTitle(const QString& title) { title_->setText(title); }
QString MasterDetailAppBar::title() const { return title_->text(); }

void MasterDetailAppBar::setActions(const QList<QWidget*>& actions) {
  for (QWidget* w : current_) w->deleteLater();
  current_ = actions;
  for (QWidget* w : actions) {
    w->setParent(this);
    actions_->addWidget(w);
    w->show();
  }
}

void MasterDetailAppBar::mousePressEvent(QMouseEvent* event) {
  // The bar is the frameless window's drag area.
  if (event->button() == Qt::LeftButton && window()->windowHandle()) window()->windowHandle()->startSystemMove();
  QFrame::mousePressEvent(event);
}

MasterDetailShell::MasterDetailShell(const QString& title, std::vector<MasterDetailItem> items, int initialIndex,
                                     QWidget* parent, std::shared_ptr<const AppBarActions> actions)
    : QWidget(parent),
      title_(title),
      items_(std::move(items)),
      actions_(actions ? std::make_shared<const AppBarActions>(*actions) : nullptr) {
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  bar_ = new MasterDetailAppBar(title, this, actions_);
  col->addWidget(bar_);
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  rail_ = new QListWidget(this);
  ui::setRole(rail_, "rail");
  rail_->setFixedWidth(112);
  rail_->setWordWrap(true);
  rail_->setTextElideMode(Qt::ElideNone);
  rail_->setViewMode(QListView::ListMode);
  rail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A label wider than the rail goes on as many lines as its words need, each line as
  // wide as fits, so "Receipt Printer" reads whole rather than "Receipt ...".
  // Measured in the rail's font before the screen's look enlarges it, hence the margin.
  const QFontMetrics metrics(rail_->font());
  constexpr int kLabelWidth = 68;
  for (const MasterDetailItem& item : items_) {
    QStringList lines;
    for (const QString& word : item.label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + QLatin1Char(' ') + word) <= kLabelWidth)
        lines.back() += QLatin1Char(' ') + word;
      else
        lines << word;
    }
    auto* it = new QListWidgetItem(item.icon + QStringLiteral("\n") + lines.join(QLatin1Char('\n')), rail_);
    it->setTextAlignment(Qt::AlignCenter);
    // A colour emoji icon stands taller than a text line: a wrapped label gets that room too.
    const int extra = int(lines.size()) - 1;
    it->setSizeHint(QSize(96, 68 + (extra > 0 ? metrics.lineSpacing() * extra + 10 : 0)));
  }
  body->addWidget(rail_);
  auto* divider = new QFrame(this);
  ui::setRole(divider, "vdivider");
  body->addWidget(divider);
  host_ = new MasterDetailHost(this);
  body->addWidget(host_, 1);
  col->addLayout(body, 1);
  connect(rail_, &QListWidget::currentRowChanged, this, &MasterDetailShell::select);
  select(std::clamp(initialIndex, 0, static_cast<int>(items_.size()) - 1));
}

// The bar and its buttons go first: they point into actions_.
MasterDetailShell::~MasterDetailShell() { delete bar_; }

void MasterDetailShell::select(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size()) || index == index_) return;
  index_ = index;
  if (rail_->currentRow() != index) rail_->setCurrentRow(index);
  const MasterDetailItem& item = items_[index];
  bar_->setTitle(item.title.value_or(title_));
  bar_->setActions(item.actions ? item.actions() : QList<QWidget*>{});
  if (page_) {
    page_->hide();
    page_->deleteLater();
  }
  page_ = item.page ? item.page() : new QWidget;
  host_->setPage(page_);
}

}  // namespace kestrio
