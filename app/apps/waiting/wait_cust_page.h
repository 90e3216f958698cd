#pragma once
// The guest's form for joining the waitlist: name, phone and party size. After a
// sign-in it closes by itself, back to the cover for the next guest.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QWidget>
#include <functional>

#include "app/apps/waiting/waitlist_page_deps.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class AppBar;

struct WaitCustNav {
  // The store's access check for an app key: true when granted.
  std::function<QCoro::Task<bool>(QString key)> requestAccess;
  std::function<void(const QString& route)> go;
  // Takes this page off the page stack.
  std::function<void()> close;
};

class WaitCustPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinParty = 1;
  static constexpr int kMaxParty = 20;

  WaitCustPage(WaitlistPageDeps deps, WaitCustNav nav, QWidget* parent = nullptr);

  int partySize() const { return _partySize; }
  bool landscape() const { return landscape_; }
  bool compact() const { return compact_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* phoneField() const { return phone_; }
  AppBar* appBar() const { return bar_; }

  void changePartySize(int delta);
  QCoro::Task<> _submitSignIn();
  // The back arrow: home when "wait_cust_exit" is granted and the page is still shown.
  QCoro::Task<> exit();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void message(const QString& text, std::optional<QColor> colour, int ms);

  WaitlistPageDeps deps_;
  WaitCustNav nav_;
  int _partySize = 2;
  bool landscape_ = false;
  bool compact_ = false;
  bool submitting_ = false;
  AppBar* bar_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* minus_ = nullptr;
  QToolButton* plus_ = nullptr;
  // The theme the page was last drawn in: a new one draws it again.
  QColor builtPrimary_;
  QColor builtSurface_;
  bool redrawQueued_ = false;
};

}  // namespace kestrio
