/*
 * Shows a store's past campaigns as cards, grouped from the log rows that the remote returns. The
 * constructor builds three pages in one stack, for progress, for an empty or failed result and for
 * the list, and then starts the first load; Retry and Refresh run that same load again. A load
 * only sets the loading and failed flags and the campaigns, and showBody turns these into the
 * visible page, so it has to run after each change to them. A failed load leaves the earlier
 * campaigns as they were.
 */
#include "app/apps/marketing/campaign_history.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/apps/marketing/campaign_widgets.h"
#include "app/apps/marketing/marketing_remote.h"
#include "app/router/detached_task.h"
#include "app/widgets/icon_glyphs.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio::marketing {

namespace {

// Plain text keeps Qt from reading tags in a campaign's text as markup. A null role leaves the
// label unstyled for callers that set their own style sheet.
QLabel* campaignHistoryLabel(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  return label;
}

// Fixed tones that read on light and dark cards alike.
const QColor kCampaignHistoryBlue(0x1e, 0x88, 0xe5);
const QColor kCampaignHistoryGreen(0x2e, 0x9d, 0x4a);
const QColor kCampaignHistoryRed(0xe5, 0x39, 0x35);

}  // namespace

CampaignHistory::CampaignHistory(QString storeId, CampaignHistoryDeps deps, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("campaignHistory"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  body_ = new QStackedWidget(this);
  root->addWidget(body_);

  progress_ = new QWidget(body_);
  auto* progressColumn = new QVBoxLayout(progress_);
  auto* spinner = new QProgressBar(progress_);
  // A range of 0 to 0 makes the bar a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedWidth(160);
  progressColumn->addStretch(1);
  progressColumn->addWidget(spinner, 0, Qt::AlignCenter);
  progressColumn->addStretch(1);
  body_->addWidget(progress_);

  empty_ = new QWidget(body_);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->addStretch(1);
  auto* icon = campaignHistoryLabel(iconGlyph(QStringLiteral("campaign")), nullptr, empty_);
  icon->setStyleSheet(QStringLiteral("font-size: 56px;"));
  emptyColumn->addWidget(icon, 0, Qt::AlignCenter);
  auto* none = campaignHistoryLabel(deps_.texts.text(QStringLiteral("marketing_no_campaigns")), "caption", empty_);
  none->setObjectName(QStringLiteral("campaignHistoryEmpty"));
  emptyColumn->addWidget(none, 0, Qt::AlignCenter);
  // Kept because showBody swaps this text between "no campaigns" and the failure message.
  emptyText_ = none;
  retry_ = new QPushButton(QStringLiteral("Retry"), empty_);
  retry_->setObjectName(QStringLiteral("campaignHistoryRetry"));
  ui::setRole(retry_, "text");
  // Shown by showBody only after a failed load.
  retry_->hide();
  connect(retry_, &QPushButton::clicked, this, [this] { runDetached(_load()); });
  emptyColumn->addWidget(retry_, 0, Qt::AlignCenter);
  emptyColumn->addStretch(1);
  body_->addWidget(empty_);

  list_ = new QWidget(body_);
  auto* listColumn = new QVBoxLayout(list_);
  listColumn->setContentsMargins(16, 10, 16, 0);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  refresh_ = new QPushButton(QStringLiteral("⟳  Refresh"), list_);
  refresh_->setObjectName(QStringLiteral("campaignHistoryRefresh"));
  ui::setRole(refresh_, "text");
  setThemeRole(refresh_, "text");
  connect(refresh_, &QPushButton::clicked, this, [this] { runDetached(_load()); });
  top->addWidget(refresh_);
  listColumn->addLayout(top);
  auto* scroll = new QScrollArea(list_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  cardsHost_ = new QWidget(scroll);
  cardsColumn_ = new QVBoxLayout(cardsHost_);
  cardsColumn_->setContentsMargins(0, 0, 0, 16);
  cardsColumn_->setSpacing(8);
  scroll->setWidget(cardsHost_);
  listColumn->addWidget(scroll, 1);
  body_->addWidget(list_);

  // These come last because both use the widgets made above: _load runs at once up to its first
  // wait and calls showBody on the way.
  showBody();
  runDetached(_load());
}

QCoro::Task<> CampaignHistory::_load() {
  // The widget can be destroyed while the log is awaited. The pointer then turns null, and the
  // coroutine must end before it touches a member.
  QPointer<CampaignHistory> self(this);
  loading_ = true;
  showBody();
  std::optional<std::vector<Json>> rows;
  // Without a remote `rows` stays empty, which counts as a failed load.
  if (deps_.remote) rows = co_await deps_.remote->campaignLog(storeId_);
  if (!self) co_return;
  failed_ = !rows;
  // An empty log still replaces the campaigns; only a failure skips this and keeps the old ones.
  if (rows) {
    Json list = Json::array();
    for (Json& row : *rows) list.push_back(std::move(row));
    // The clock can be supplied through the deps, which gives the grouping a fixed "now";
    // otherwise it is the current time.
    campaigns_ = _groupIntoCampaigns(list, deps_.now ? deps_.now() : QDateTime::currentDateTime());
  }
  loading_ = false;
  showBody();
}

QString CampaignHistory::shownPage() const {
  if (body_->currentWidget() == progress_) return QStringLiteral("progress");
  return body_->currentWidget() == empty_ ? QStringLiteral("empty") : QStringLiteral("list");
}

std::vector<QWidget*> CampaignHistory::cards() const {
  std::vector<QWidget*> out;
  // The stretch at the end of the column has no widget and is skipped. Cards from an earlier build
  // have already left the layout, so they are not returned even if their deletion is still
  // pending.
  for (int i = 0; i < cardsColumn_->count(); ++i)
    if (QWidget* w = cardsColumn_->itemAt(i)->widget()) out.push_back(w);
  return out;
}

void CampaignHistory::showBody() {
  // The progress page appears only while there is nothing to show. During a reload over existing
  // campaigns the cards stay, with Refresh disabled until the load ends.
  if (loading_ && campaigns_.empty()) {
    body_->setCurrentWidget(progress_);
    return;
  }
  refresh_->setEnabled(!loading_);
  if (loading_) return;
  // Reached after a load that left no campaigns. A failed reload with earlier campaigns goes past
  // this to the cards.
  if (campaigns_.empty()) {
    emptyText_->setText(failed_ ? QStringLiteral("Failed to load campaigns")
                                : deps_.texts.text(QStringLiteral("marketing_no_campaigns")));
    retry_->setVisible(failed_);
    body_->setCurrentWidget(empty_);
    return;
  }
  // takeAt hands over the layout item but not its widget, so each is deleted separately. The
  // closing stretch is removed here as well, or one more would pile up with every rebuild.
  while (QLayoutItem* item = cardsColumn_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const _Campaign& c : campaigns_) {
    auto* card = new QFrame(cardsHost_);
    card->setObjectName(QStringLiteral("campaignCard"));
    ui::setRole(card, "card");
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(14);
    // Any channel other than "email" gets the speech bubble and the green tone.
    const bool email = c.channel == QLatin1String("email");
    auto* icon = campaignHistoryLabel(email ? QStringLiteral("✉") : QStringLiteral("🗨"), nullptr, card);
    icon->setStyleSheet(QStringLiteral("font-size: 22px; color: %1;")
                            .arg(ui::css(email ? kCampaignHistoryBlue : kCampaignHistoryGreen)));
    icon->setFixedWidth(30);
    icon->setAlignment(Qt::AlignCenter);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new CampaignElidedLabel(campaignTitle(c), card);
    ui::setRole(title, "strong");
    title->setObjectName(QStringLiteral("campaignCardTitle"));
    // Ignoring the width hint lets a long title shrink to the room left instead of widening the
    // card.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    auto* subtitle = campaignHistoryLabel(campaignSubtitle(c), "caption", card);
    subtitle->setObjectName(QStringLiteral("campaignCardSubtitle"));
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    auto* counts = new QVBoxLayout;
    counts->setSpacing(2);
    auto* sent = campaignHistoryLabel(QStringLiteral("%1 sent").arg(c.sent), nullptr, card);
    sent->setObjectName(QStringLiteral("campaignCardSent"));
    sent->setAlignment(Qt::AlignRight);
    sent->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(ui::css(kCampaignHistoryGreen)));
    counts->addWidget(sent);
    // With 4 sent and 0 failed the card shows only "4 sent".
    if (c.failed > 0) {
      auto* failed = campaignHistoryLabel(QStringLiteral("%1 failed").arg(c.failed), nullptr, card);
      failed->setObjectName(QStringLiteral("campaignCardFailed"));
      failed->setAlignment(Qt::AlignRight);
      failed->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(kCampaignHistoryRed)));
      counts->addWidget(failed);
    }
    line->addLayout(counts);
    cardsColumn_->addWidget(card);
  }
  // Takes up the spare height so that a few cards stay at the top.
  cardsColumn_->addStretch(1);
  body_->setCurrentWidget(list_);
}

}  // namespace kestrio::marketing
