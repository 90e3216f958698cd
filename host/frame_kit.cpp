#include "host/frame_kit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>
#include <cstdio>

#include "host/window_geometry.h"

namespace kestrio::host {
namespace {

struct State {
  int flags = 0;
  QPointer<QMainWindow> window;
  bool ready = false;
  bool frameRendered = false;
};
State& state() {
  static State s;
  return s;
}

QMainWindow* win() { return state().window.data(); }

// Centres the window on the work area of the given screen, else of its own.
void doCenter(QScreen* on = nullptr) {
  QMainWindow* w = win();
  if (!w) return;
  QScreen* screen = on ? on : (w->screen() ? w->screen() : QGuiApplication::primaryScreen());
  if (!screen) return;
  QRect frame = w->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  w->move(frame.topLeft());
}

const WindowFrameTable kTable = {
    /*show*/ [] {
      state().ready = true;
      FrameKit::requestShow();  // shows now, or once the first frame is there
    },
    /*setTitle*/
    [](const char* utf8) {
      if (win()) win()->setWindowTitle(QString::fromUtf8(utf8 ? utf8 : ""));
    },
    /*setSize*/
    [](int w, int h) {
      if (win()) win()->resize(w, h);
    },
    /*setMinimumSize*/
    [](int w, int h) {
      if (win()) win()->setMinimumSize(w, h);
    },
    /*center*/ [] { doCenter(); },
    /*minimize*/
    [] {
      if (win()) win()->showMinimized();
    },
    /*maximize*/
    [] {
      if (win()) win()->showMaximized();
    },
    /*restore*/
    [] {
      if (win()) win()->showNormal();
    },
    /*setFullScreen*/
    [](bool on) {
      if (!win()) return;
      if (on)
        win()->showFullScreen();
      else
        win()->showNormal();
    },
    /*isFullScreen*/ [] { return win() && win()->isFullScreen(); },
    /*isMaximized*/ [] { return win() && win()->isMaximized(); },
    /*startMove*/
    [] {
      if (win() && win()->windowHandle()) win()->windowHandle()->startSystemMove();
    },
    /*close*/
    [] {
      if (win()) win()->close();
    },
    /*position*/
    [](int* x, int* y) {
      QMainWindow* w = win();
      if (!w) return false;
      const QPoint at = w->frameGeometry().topLeft();
      if (x) *x = at.x();
      if (y) *y = at.y();
      return true;
    },
    /*setPosition*/
    [](int x, int y) {
      QMainWindow* w = win();
      if (!w) return false;
      // A place kept from another set of monitors may lie off every one attached now.
      QList<QRect> workAreas;
      for (const QScreen* screen : QGuiApplication::screens()) workAreas << screen->availableGeometry();
      if (!isReachableWindowPlace(QRect(QPoint(x, y), w->frameGeometry().size()), workAreas)) return false;
      w->move(x, y);
      return true;
    },
};

}  // namespace

void FrameKit::configure(int flags) { state().flags = flags; }

void FrameKit::attach(QMainWindow* window) {
  State& s = state();
  s.window = window;
  s.ready = false;
  s.frameRendered = false;
  if (s.flags & kCustomFrame) window->setWindowFlag(Qt::FramelessWindowHint, true);
  // At creation the window opens where the user is looking: the monitor with the pointer.
  doCenter(QGuiApplication::screenAt(QCursor::pos()));
}

void FrameKit::detach() { state().window = nullptr; }

const WindowFrameTable* FrameKit::table() { return &kTable; }

bool FrameKit::isReady() { return state().ready; }
bool FrameKit::isFrameRendered() { return state().frameRendered; }

void FrameKit::frameRendered() {
  state().frameRendered = true;
  requestShow();
}

void FrameKit::requestShow() {
  State& s = state();
  QMainWindow* w = win();
  if (!w || w->isVisible()) return;
  const bool gated = (s.flags & kHiddenAtStartup) != 0;
  if (gated && !(s.ready && s.frameRendered)) return;
  w->show();
  std::fprintf(stderr, "[HostWindow] window shown\n");
}

}  // namespace kestrio::host
