// A dialog opened with its barrier: a tap beside it closes it as a cancel, a tap on it
// does not, Escape still does, and the barrier follows its window and goes with it.
#include "app/widgets/dialog_barrier.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace kestrio {
namespace {

// An 800 by 600 window with a 300 by 200 dialog opened over it through openDismissible. The window
// is declared first because the dialog's initializer takes its address as parent.
struct DialogBarrierRig {
  QWidget window;
  QPointer<QDialog> dialog = new QDialog(&window);
  DialogBarrierRig() {
    window.resize(800, 600);
    window.show();
    // The dialog deletes itself on closing, which is why the rig holds it by QPointer: the pointer
    // turns null instead of dangling.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(300, 200);
    ui::openDismissible(dialog);
    QApplication::processEvents();
  }
  // Looked up by object name on each call, so it gives null once the barrier is deleted.
  ui::DialogBarrier* barrier() const { return window.findChild<ui::DialogBarrier*>("dialogBarrier"); }
};

TEST(DialogBarrier, ATapBesideTheDialogRejectsItAndTheBarrierGoes) {
  DialogBarrierRig rig;
  ASSERT_NE(rig.barrier(), nullptr);
  EXPECT_FALSE(rig.dialog->isModal()) << "a modal window would never let the tap through";
  EXPECT_EQ(rig.barrier()->geometry(), rig.window.rect());
  QSignalSpy finished(rig.dialog.data(), &QDialog::finished);
  // The point is in the barrier's own coordinates, near the window's top left corner.
  QTest::mouseClick(rig.barrier(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
  // No event loop runs here, so the deletions queued by deleteLater are carried out by hand before
  // the null checks.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(rig.barrier(), nullptr);
  EXPECT_TRUE(rig.dialog.isNull()) << "closed like any other close";
}

TEST(DialogBarrier, TapsOnTheDialogAndEscape) {
  DialogBarrierRig rig;
  QTest::mouseClick(rig.dialog.data(), Qt::LeftButton, {}, QPoint(150, 100));
  EXPECT_TRUE(rig.dialog->isVisible());
  // The barrier gets no resize of its own; its event filter on the window has to pass on the new
  // size.
  rig.window.resize(1000, 700);
  QApplication::processEvents();
  EXPECT_EQ(rig.barrier()->geometry(), QRect(0, 0, 1000, 700));
  QSignalSpy finished(rig.dialog.data(), &QDialog::finished);
  QTest::keyClick(rig.dialog.data(), Qt::Key_Escape);
  EXPECT_EQ(finished.size(), 1);
}

TEST(DialogBarrier, ADimmingBarrierKeepsTheDialogOpenAndGoesWithIt) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  QPointer<QDialog> dialog = new QDialog(&window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  ui::dimBehind(dialog);
  // dimBehind does not show the dialog, so the test opens it itself.
  dialog->open();
  QApplication::processEvents();
  auto* barrier = window.findChild<ui::DialogBarrier*>("dialogBarrier");
  ASSERT_NE(barrier, nullptr);
  EXPECT_TRUE(barrier->isVisible());
  EXPECT_EQ(barrier->geometry(), window.rect());
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(dialog->isVisible()) << "a tap beside it does not close it";
  dialog->accept();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChild<ui::DialogBarrier*>("dialogBarrier"), nullptr);
}

// The dialog has no parent and so no window to cover; openDismissible falls back to QDialog::open,
// which makes it modal.
TEST(DialogBarrier, WithoutAnOwnerTheDialogIsModal) {
  QDialog dialog;
  ui::openDismissible(&dialog);
  EXPECT_TRUE(dialog.isModal());
  EXPECT_TRUE(dialog.isVisible());
  dialog.reject();
}

}  // namespace
}  // namespace kestrio
