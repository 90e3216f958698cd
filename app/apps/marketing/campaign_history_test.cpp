// The history tab and the app's tabs offscreen over fixtures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/apps/marketing/campaign_history.h"
#include "app/apps/marketing/campaign_widgets.h"
#include "app/apps/marketing/marketing_app.h"
#include "app/apps/marketing/test/fake_marketing_remote.h"

namespace kestrio::marketing {
namespace {

using testing::FakeMarketingRemote;

// Leaves `now` and `texts` at their defaults. The clock matters only for rows whose created_at
// does not parse, and the fixtures in this file all carry times that do.
CampaignHistoryDeps historyDeps(std::shared_ptr<FakeMarketingRemote> remote) {
  CampaignHistoryDeps deps;
  deps.remote = std::move(remote);
  return deps;
}

QString historyCardText(QWidget* card, const char* name) {
  if (auto* elided = card->findChild<CampaignElidedLabel*>(QString::fromLatin1(name))) return elided->fullText();
  auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<none>");
}

// Shows the tab and waits for its first read: the empty page's text, or what shows instead.
QString firstReadEmptyText(CampaignHistory& history) {
  history.show();
  // qWaitFor runs the event loop, which lets the asynchronous read go on. Timeouts and wrong pages
  // come back as text, so the caller's EXPECT_EQ prints what happened instead.
  if (!QTest::qWaitFor([&] { return !history.loading(); }, 2000)) return QStringLiteral("(still loading)");
  if (history.shownPage() != QStringLiteral("empty")) return QStringLiteral("(page ") + history.shownPage() + u')';
  auto* text = history.findChild<QLabel*>(QStringLiteral("campaignHistoryEmpty"));
  return text ? text->text() : QStringLiteral("(no text)");
}

TEST(CampaignHistoryTab, CardsShowEachCampaignAndRefreshReadsAgain) {
  auto remote = std::make_shared<FakeMarketingRemote>();
  // 61 characters, one more than campaignTitle leaves uncut.
  const std::string longSubject = std::string(60, 's') + "!";
  // The first three rows share the key "tx" and become one card: 3 recipients, 2 sent, 1 failed
  // and 3 x 5 = 15 points, with the subject of the first row. The last row has no wallet_tx_id, so
  // its id makes it a second card.
  remote->logRows = std::vector<Json>{
      {{"id", 3},
       {"wallet_tx_id", "tx"},
       {"status", "sent"},
       {"points_used", 5},
       {"subject", longSubject},
       {"created_at", "2026-03-07T18:04:00+00:00"}},
      {{"id", 2},
       {"wallet_tx_id", "tx"},
       {"status", "failed"},
       {"points_used", 5},
       {"created_at", "2026-03-07T18:04:00+00:00"}},
      {{"id", 1},
       {"wallet_tx_id", "tx"},
       {"status", "sent"},
       {"points_used", 5},
       {"created_at", "2026-03-07T18:04:00+00:00"}},
      {{"id", 0}, {"status", "sent"}, {"channel", "sms"}, {"created_at", "2026-03-01T09:30:00+00:00"}}};
  CampaignHistory history(QStringLiteral("store-1"), historyDeps(remote));
  history.resize(700, 500);
  history.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !history.loading(); }, 2000));
  EXPECT_EQ(history.shownPage(), QStringLiteral("list"));
  // These widget pointers are used only until the refresh below; after it the test asks cards()
  // again and so does not depend on the old widgets surviving.
  const std::vector<QWidget*> cards = history.cards();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(historyCardText(cards[0], "campaignCardTitle"), QString(60, QLatin1Char('s')) + QStringLiteral("..."));
  EXPECT_EQ(historyCardText(cards[0], "campaignCardSubtitle"),
            QStringLiteral("2026-03-07 18:04  ·  3 recipients  ·  15 pts"));
  EXPECT_EQ(historyCardText(cards[0], "campaignCardSent"), QStringLiteral("2 sent"));
  EXPECT_EQ(historyCardText(cards[0], "campaignCardFailed"), QStringLiteral("1 failed"));
  EXPECT_EQ(historyCardText(cards[1], "campaignCardSent"), QStringLiteral("1 sent"));
  EXPECT_EQ(historyCardText(cards[1], "campaignCardFailed"), QStringLiteral("<none>"));

  // A narrow card ends the title in an ellipsis.
  history.resize(320, 500);
  // The title already ends in three plain dots from the cut at sixty characters. The label's own
  // shortening ends in the single character U+2026, so the check below tells the two apart.
  auto* title = cards[0]->findChild<CampaignElidedLabel*>(QStringLiteral("campaignCardTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([title] { return title->text().endsWith(QChar(0x2026)); }, 1000))
      << title->text().toStdString();

  // A failed read keeps the list.
  remote->logRows = std::nullopt;
  ASSERT_TRUE(history.refreshButton()->isVisible());
  history.refreshButton()->click();
  // This wait passes at once if loading() is still false after the click, so it is the read count
  // below that proves a second read took place.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !history.loading(); }, 2000));
  EXPECT_EQ(remote->logReads, 2);
  EXPECT_EQ(history.cards().size(), 2u);
}

TEST(CampaignHistoryTab, AnEmptyStoreSaysSoWithoutRefresh) {
  auto remote = std::make_shared<FakeMarketingRemote>();
  CampaignHistory history(QStringLiteral("store-1"), historyDeps(remote));
  EXPECT_EQ(firstReadEmptyText(history), QStringLiteral("No campaigns yet"));
  EXPECT_FALSE(history.refreshButton()->isVisible());
}

TEST(CampaignHistoryTab, AFirstReadThatFailsIsSaidAndRetried) {
  auto remote = std::make_shared<FakeMarketingRemote>();
  // Set before the widget exists, so the very first read meets the failure.
  remote->logRows = std::nullopt;
  CampaignHistory history(QStringLiteral("store-1"), historyDeps(remote));
  EXPECT_EQ(firstReadEmptyText(history), QStringLiteral("Failed to load campaigns")) << "not \"No campaigns yet\"";
  ASSERT_NE(history.retryButton(), nullptr);
  ASSERT_TRUE(history.retryButton()->isVisible());

  remote->logRows =
      std::vector<Json>{{{"id", 1}, {"channel", "sms"}, {"status", "sent"}, {"created_at", "2026-03-08T08:00:00Z"}}};
  history.retryButton()->click();
  // Waits for the list page as well as the end of loading, since loading() alone could be false
  // before the retry has begun.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !history.loading() && history.shownPage() == "list"; }, 2000));
  EXPECT_EQ(remote->logReads, 2);
  EXPECT_EQ(history.cards().size(), 1u);
}

TEST(MarketingAppTabs, BothTabsKeepTheirStateAndBackRunsTheAction) {
  auto remote = std::make_shared<FakeMarketingRemote>();
  remote->customerRows = std::vector<Json>{{{"name", "Ann"}, {"email", "ann@x.test"}}};
  MarketingAppDeps deps;
  deps.compose.remote = remote;
  // Declared before the app because the callback holds it by reference, so it outlives the widget
  // that calls it.
  int backs = 0;
  MarketingApp app(QStringLiteral("store-1"), std::move(deps), [&] { ++backs; });
  app.resize(800, 700);
  app.show();
  ASSERT_EQ(app.tabs()->count(), 2);
  EXPECT_EQ(app.tabs()->tabText(0), QStringLiteral("New Campaign"));
  EXPECT_EQ(app.tabs()->tabText(1), QStringLiteral("History"));
  app.compose()->subjectField()->setText(QStringLiteral("Kept"));
  app.tabs()->setCurrentIndex(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app.history()->loading(); }, 2000));
  app.tabs()->setCurrentIndex(0);
  EXPECT_EQ(app.compose()->subjectField()->text(), QStringLiteral("Kept"));
  // Showing the app, visiting History and coming back cost a single read of the log.
  EXPECT_EQ(remote->logReads, 1);
  auto* back = app.findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
  ASSERT_NE(back, nullptr);
  back->click();
  EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace kestrio::marketing
