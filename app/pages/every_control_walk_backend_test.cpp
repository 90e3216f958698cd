// Every control once, on the demo store over the real gateway with its loopback printers
// and the simulated terminal: every screen the store home's tiles and Admin's sections
// open (and every further route a press opens inside the store), each enabled button,
// toggle, tile and tab on it pressed once. After each press the program must still
// answer; a dialog, sheet or menu a press opens is closed again, and a PIN pad is given
// the owner's PIN once. A crash ends the run; the screens it could not reach are listed.
//
// KESTRIO_WALK_SHARD="k/n" walks the k-th of n parts: every part walks the home and
// Admin's home, and takes the routes those open by a hash of their shape, with all
// that lies below them; CTest runs the parts side by side. Each part writes what it
// walked to KESTRIO_WALK_PARTS_DIR, and a last test reads the parts together.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <deque>
#include <iostream>

#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/theme/wheel_guard.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/pinpad_dialog.h"

namespace kestrio {
namespace {

using testing::DemoProgram;
using testing::settled;
using testing::shown;
using testing::waitUntil;

// Presses that leave the signed-in store for good are not made; each is listed.
bool leavesTheProgram(const QString& text) {
  static const QStringList kLeaving = {QStringLiteral("Full Logout"), QStringLiteral("Log Out"),
                                       QStringLiteral("Logout"),      QStringLiteral("Sign Out"),
                                       QStringLiteral("Exit Store"),  QStringLiteral("Back to Stores")};
  for (const QString& word : kLeaving)
    if (text.contains(word, Qt::CaseInsensitive)) return true;
  return false;
}

// A route's shape: ids of orders and the like are one screen.
QString shapeOf(const QString& location) {
  static const QRegularExpression kId(QStringLiteral("/[0-9a-fA-F-]{16,}"));
  QString shape = location.section(u'?', 0, 0);
  shape.replace(kId, QStringLiteral("/<id>"));
  return shape;
}

// The part of the walk this run takes: {k, n} from KESTRIO_WALK_SHARD="k/n", else {0, 1}.
std::pair<int, int> walkShard() {
  const QStringList parts = qEnvironmentVariable("KESTRIO_WALK_SHARD").split(u'/');
  bool okK = false, okN = false;
  const int k = parts.value(0).toInt(&okK);
  const int n = parts.size() == 2 ? parts.value(1).toInt(&okN) : 0;
  if (okK && okN && n > 0 && k >= 0 && k < n) return {k, n};
  return {0, 1};
}

// Where part k of n writes what it walked.
QString partReport(int k, int n) {
  return QDir(qEnvironmentVariable("KESTRIO_WALK_PARTS_DIR"))
      .filePath(QStringLiteral("part-%1-of-%2.txt").arg(k).arg(n));
}

// A hash of a route's shape that every run and part computes alike (FNV-1a).
quint32 stableHash(const QString& shape) {
  quint32 h = 2166136261u;
  for (const char c : shape.toUtf8()) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

// What a press opened over the screen is closed again: menus, dialogs and sheets; a PIN
// pad first gets the owner's PIN, once, and is closed when it refuses it.
class Closer : public QObject {
 public:
  explicit Closer(QWidget* frame) : frame_(frame) {
    timer_.setInterval(120);
    connect(&timer_, &QTimer::timeout, this, &Closer::sweep);
    timer_.start();
  }

  void sweep() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      if (auto* dialog = qobject_cast<QDialog*>(top))
        dialog->reject();
      else if (auto* menu = qobject_cast<QMenu*>(top))
        menu->close();
    }
    if (!frame_) return;
    for (QDialog* dialog : frame_->findChildren<QDialog*>())
      if (dialog->isVisible()) dialog->reject();
    for (BottomSheet* sheet : frame_->findChildren<BottomSheet*>())
      if (sheet->isVisible()) sheet->finish();
    for (PinPadSheet* pad : frame_->findChildren<PinPadSheet*>()) {
      if (!pad->isVisible()) continue;
      // Marked on the pad itself: a later pad may be made where a closed one lay.
      if (!pad->property(kGiven).toBool()) {
        pad->setProperty(kGiven, true);
        for (QChar digit : kOwnerPin) pad->pressKey(QString(digit));
        continue;
      }
      // The PIN goes a moment after its fourth digit, on the pad's own timer, and a sweep
      // that ran late comes round again before it: a pad is closed once it refused the PIN.
      if (!pad->wrongPin() && pad->pin() == kOwnerPin) continue;
      if (auto* close = pad->findChild<QToolButton*>(QStringLiteral("pinPadClose"))) close->click();
    }
  }

 private:
  static constexpr const char* kGiven = "walkPinGiven";
  inline static const QString kOwnerPin = QStringLiteral("1111");
  QPointer<QWidget> frame_;
  QTimer timer_;
};

struct Control {
  QString key;
  QPointer<QWidget> widget;
  int tab = -1;  // a tab of a tab bar
};

struct Walk {
  DemoProgram& p;
  QString storeRoot;
  QString storeId;
  QStringList walked;
  QStringList unreachable;
  QStringList notPressed;
  QSet<QString> queued;
  std::deque<QString> routes;
  int presses = 0;
  // Combo boxes, spin boxes and sliders the wheel has passed over, by screen and key.
  QSet<QString> wheeled;
  // This run's part of the walk, and whether the screen walked now is one every part
  // walks (the home, Admin's home): the routes it opens are shared out by shape.
  std::pair<int, int> shard = walkShard();
  bool atHub = false;
  QString adminShape;  // a hub itself: every part walks it
  QStringList othersParts;

  // The controls the screen shows now, each under a key that finds it again after the
  // screen is opened anew.
  std::vector<Control> controls() const {
    std::vector<Control> out;
    QHash<QString, int> seen;
    auto add = [&](QWidget* w, const QString& base, int tab) {
      const QString key = base + QStringLiteral("#") + QString::number(seen[base]++);
      out.push_back(Control{key, w, tab});
    };
    const QWidget* window = p.frame->window();
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->isEnabled() || !shown(w)) continue;
      if (qobject_cast<PinPadSheet*>(w->window()) || w->window() != window) continue;
      bool inOverlay = false;
      for (QWidget* up = w; up; up = up->parentWidget())
        if (qobject_cast<PinPadSheet*>(up) || qobject_cast<BottomSheet*>(up)) inOverlay = true;
      if (inOverlay) continue;
      const QString cls = QString::fromLatin1(w->metaObject()->className());
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        add(w, cls + u'|' + b->objectName() + u'|' + b->text() + u'|' + b->toolTip(), -1);
      } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i)
          if (bar->isTabEnabled(i)) add(w, cls + u'|' + bar->objectName() + u'|' + bar->tabText(i), i);
      } else if (w->property("tileKey").isValid()) {
        add(w, QStringLiteral("tile|") + w->property("tileKey").toString(), -1);
      }
    }
    return out;
  }

  // The program answers: a call posted now runs soon.
  bool answers() const {
    bool ran = false;
    QTimer::singleShot(0, p.frame.get(), [&ran] { ran = true; });
    return waitUntil([&ran] { return ran; }, 10000);
  }

  void note(const QString& location) {
    // The store's own screens, its guest pages on the station included.
    if (!location.contains(storeId)) return;
    const QString shape = shapeOf(location);
    if (queued.contains(shape)) return;
    queued.insert(shape);
    if (atHub && shard.second > 1 && shape != adminShape &&
        static_cast<int>(stableHash(shape) % shard.second) != shard.first) {
      othersParts << shape;
      return;
    }
    routes.push_back(location);
  }

  // Waits until the route has stayed put a moment with its page settled: a press may
  // open a route late (an order made first, then its page).
  void settle() {
    QString last = p.router->location();
    QElapsedTimer clock;
    clock.start();
    int still = 0;
    while (clock.elapsed() < 8000) {
      QTest::qWait(100);
      const QString now = p.router->location();
      still = now == last ? still + 100 : 0;
      last = now;
      if (still >= 600 && settled(p.frame.get())) return;
    }
  }

  // The route open and its page settled; false when it did not open.
  bool open(const QString& route) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (p.router->location() != route) p.router->go(route);
      waitUntil([&] { return p.router->location() == route && settled(p.frame.get()); }, 10000);
      settle();
      if (p.router->location() == route) return true;
    }
    return false;
  }

  void press(Control& c) {
    QWidget* w = c.widget;
    if (!w) return;
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
        scroll->ensureWidgetVisible(w, 0, 0);
        break;
      }
    if (c.tab >= 0) {
      qobject_cast<QTabBar*>(w)->setCurrentIndex(c.tab);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->click();
    } else {
      QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
  }

  // What a value control shows: the wheel must leave it as it is.
  static QString valueOf(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w))
      return QString::number(combo->currentIndex()) + u'|' + combo->currentText();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text();
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) return QString::number(slider->value());
    return {};
  }

  // Six wheel turns each way over every combo box, spin box and slider the screen shows
  // (an inspector a press opened included) that has no focus: none changes its value.
  void wheelOverValueControls(const QString& route) {
    const QWidget* window = p.frame->window();
    QHash<QString, int> seen;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!WheelGuard::guards(w) || !w->isVisible() || !w->isEnabled() || !shown(w) || w->window() != window) continue;
      const QString base = shapeOf(route) + u'|' + QString::fromLatin1(w->metaObject()->className()) + u'|' +
                           w->objectName() + u'|' + w->parentWidget()->metaObject()->className();
      const QString key = base + u'#' + QString::number(seen[base]++);
      if (w->hasFocus() || wheeled.contains(key)) continue;
      wheeled.insert(key);
      const QString before = valueOf(w);
      QPointer<QWidget> control(w);
      for (int turn = 0; turn < 12 && control; ++turn) {
        const QPointF at = QRectF(control->rect()).center();
        QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, turn < 6 ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(control, &wheel);
      }
      if (control) {
        EXPECT_EQ(valueOf(control).toStdString(), before.toStdString()) << "the wheel edited " << key.toStdString();
      }
    }
  }

  void walkScreen(const QString& route) {
    if (!open(route)) {
      unreachable << route + QStringLiteral(" (opened ") + p.router->location() + u')';
      return;
    }
    walked << shapeOf(route);
    wheelOverValueControls(route);
    QSet<QString> pressed;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 400 && clock.elapsed() < 180000; ++round) {
      if (p.router->location() != route && !open(route)) {
        unreachable << route + QStringLiteral(" (again)");
        return;
      }
      std::vector<Control> now = controls();
      Control* next = nullptr;
      for (Control& c : now) {
        if (pressed.contains(c.key)) continue;
        if (leavesTheProgram(c.key)) {
          pressed.insert(c.key);
          notPressed << shapeOf(route) + QStringLiteral(": ") + c.key;
          continue;
        }
        next = &c;
        break;
      }
      if (!next) return;
      pressed.insert(next->key);
      ++presses;
      SCOPED_TRACE((shapeOf(route) + QStringLiteral(" → ") + next->key).toStdString());
      std::cout << "press " << shapeOf(route).toStdString() << " " << next->key.toStdString() << std::endl;
      press(*next);
      ASSERT_TRUE(answers()) << "no answer after pressing " << next->key.toStdString() << " on " << route.toStdString();
      settle();
      ASSERT_TRUE(answers()) << "no answer after pressing " << next->key.toStdString() << " on " << route.toStdString();
      if (p.router->location() == route) wheelOverValueControls(route);
      note(p.router->location());
    }
  }
};

TEST(EveryControlWalkBackend, EveryScreenOfTheStoreAndAdminTakesEveryPressOnce) {
  const auto [part, parts] = walkShard();
  // A part that stops before its end leaves no report for the parts' test to read.
  if (parts > 1) QFile::remove(partReport(part, parts));
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  ASSERT_NE(p.openStore(QStringLiteral("Counter 1")), nullptr) << p.router->location().toStdString();
  const QString home = p.router->location();
  Closer closer(p.frame.get());

  Walk walk{p, QStringLiteral("/s/") + p.storeId, p.storeId};
  // The home first: its tiles open the screens; then Admin's home, whose tiles open its
  // sections; then every route those presses opened, each once.
  walk.queued.insert(shapeOf(home));
  const QString admin = walk.storeRoot + QStringLiteral("/admin");
  walk.adminShape = shapeOf(admin);
  walk.atHub = true;
  walk.walkScreen(home);
  walk.atHub = false;
  if (HasFatalFailure()) return;
  walk.note(admin);
  auto drain = [&] {
    while (!walk.routes.empty()) {
      const QString route = walk.routes.front();
      walk.routes.pop_front();
      walk.atHub = shapeOf(route) == shapeOf(admin);
      walk.walkScreen(route);
      walk.atHub = false;
      if (HasFatalFailure()) return;
    }
  };
  drain();
  if (HasFatalFailure()) return;
  // The home's apps once more, whatever an earlier press left the home showing, and the
  // apps other stations of the store open (no tile on this station's home), last: the
  // self-service covers take the window over.
  walk.atHub = true;
  for (const char* app : {"recall", "report", "time_card", "kds", "ecr", "wait_cust", "waitinglist", "all_time_card",
                          "analytics", "vip_info", "cust_disp", "handheld_pay", "kiosk", "table_side"})
    walk.note(walk.storeRoot + QStringLiteral("/app/") + QString::fromLatin1(app));
  walk.note(QStringLiteral("/scanorder/") + p.storeId);
  walk.atHub = false;
  drain();
  if (HasFatalFailure()) return;

  std::cout << "part " << walk.shard.first + 1 << " of " << walk.shard.second << ": walked " << walk.walked.size()
            << " screens, " << walk.presses << " presses, the wheel over " << walk.wheeled.size()
            << " value controls\n";
  for (const QString& s : walk.othersParts) std::cout << "  another part's " << s.toStdString() << "\n";
  for (const QString& s : walk.walked) std::cout << "  screen " << s.toStdString() << "\n";
  for (const QString& s : walk.notPressed) std::cout << "  not pressed (leaves the store) " << s.toStdString() << "\n";
  for (const QString& s : walk.unreachable) std::cout << "  unreachable " << s.toStdString() << "\n";
  if (parts == 1) {
    EXPECT_GT(walk.walked.size(), 10) << "the home's tiles opened too few screens";
    EXPECT_GT(walk.wheeled.size(), 10) << "the wheel passed over too few combo boxes, spin boxes and sliders";
    return;
  }
  // The parts are judged together (below).
  QDir().mkpath(QFileInfo(partReport(part, parts)).path());
  QFile report(partReport(part, parts));
  ASSERT_TRUE(report.open(QIODevice::WriteOnly | QIODevice::Truncate)) << report.fileName().toStdString();
  QStringList lines;
  for (const QString& s : walk.walked) lines << QStringLiteral("screen ") + s;
  for (const QString& s : walk.othersParts) lines << QStringLiteral("other ") + s;
  for (const QString& s : walk.wheeled) lines << QStringLiteral("wheeled ") + s;
  report.write((lines.join(u'\n') + u'\n').toUtf8());
}

// The parts of one walk together, once each has run (KESTRIO_WALK_PARTS=n): every part
// finished, a route one part left to another was walked by one, and together they walked
// more than ten screens and passed the wheel over more than ten value controls.
TEST(EveryControlWalkBackend, ThePartsTogetherLeaveNoScreenOut) {
  const int parts = qEnvironmentVariableIntValue("KESTRIO_WALK_PARTS");
  if (parts < 2) GTEST_SKIP() << "not a walk in parts";
  QSet<QString> walked, others, wheeled;
  for (int k = 0; k < parts; ++k) {
    QFile report(partReport(k, parts));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly))
        << "part " << k + 1 << " of " << parts << " did not finish (" << report.fileName().toStdString() << ")";
    for (const QString& line : QString::fromUtf8(report.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
      const QString kind = line.section(u' ', 0, 0), what = line.section(u' ', 1);
      (kind == u"screen" ? walked : kind == u"other" ? others : wheeled).insert(what);
    }
  }
  for (const QString& s : others) EXPECT_TRUE(walked.contains(s)) << "no part walked " << s.toStdString();
  EXPECT_GT(walked.size(), 10) << "the home's tiles opened too few screens";
  EXPECT_GT(wheeled.size(), 10) << "the wheel passed over too few combo boxes, spin boxes and sliders";
}

}  // namespace
}  // namespace kestrio
