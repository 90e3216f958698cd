#include "app/widgets/pull_to_refresh.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace kestrio {
namespace {

// A drag downwards from the list's top past the threshold, or the wheel upwards there,
// asks once; a short drag, a drag from further down the list, and any pull while busy
// do not.
TEST(PullToRefresh, APullPastTheTopAsksForARefresh) {
  QScrollArea list;
  auto* tall = new QLabel(QStringLiteral("rows"));
  tall->setFixedSize(200, 2000);
  list.setWidget(tall);
  list.resize(240, 300);
  list.show();
  PullToRefresh pull(&list);
  QSignalSpy asked(&pull, &PullToRefresh::refreshRequested);
  QWidget* view = list.viewport();
  const auto drag = [&](int from, int to) {
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, from));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, to));
  };
  drag(10, 10 + PullToRefresh::kPullDistance - 1);
  EXPECT_EQ(asked.size(), 0) << "short of the threshold";
  drag(10, 10 + PullToRefresh::kPullDistance);
  EXPECT_EQ(asked.size(), 1);
  pull.setBusy(true);
  drag(10, 200);
  EXPECT_EQ(asked.size(), 1) << "ignored while loading";
  pull.setBusy(false);
  list.verticalScrollBar()->setValue(500);
  drag(10, 200);
  EXPECT_EQ(asked.size(), 1) << "the list is not at its top";
}

// A shown list that goes with its pull attached: its viewport's last events reach the
// pull while the list is no longer a scroll area (the sanitizer build catches a use of it).
TEST(PullToRefresh, AListDestroyedWithItsPullIsNotUsedAsItGoes) {
  auto* list = new QScrollArea;
  list->setWidget(new QLabel(QStringLiteral("rows")));
  list->show();
  auto* pull = new PullToRefresh(list);
  QPointer<PullToRefresh> kept(pull);
  delete list;
  EXPECT_TRUE(kept.isNull()) << "the pull goes with its list";
}

}  // namespace
}  // namespace kestrio
