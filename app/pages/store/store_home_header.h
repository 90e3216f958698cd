#pragma once
// The store home's top bar: "<station>@<store>" with the station change, and the
// language, theme, pin and admin actions (one menu when narrow). Dragging the bar
// moves the frameless window. It emits intents; the home runs them.
#include <QWidget>

class QLabel;
class QToolButton;
class QPushButton;

namespace kestrio {

struct HomeHeaderContent {
  QString title;         // "<station>@<store name>"
  QString pinnedServer;  // empty: none pinned
  bool narrow = false;
  // Catalogue texts.
  QString switchLanguage, toggleTheme, pinServer, admin;
  QString pin = QStringLiteral("Pin");  // the wide bar's pin button while nobody is pinned
};

class StoreHomeHeader : public QWidget {
  Q_OBJECT
 public:
  explicit StoreHomeHeader(QWidget* parent = nullptr);
  void setContent(const HomeHeaderContent& content);
  const HomeHeaderContent& content() const { return content_; }
  QToolButton* titleButton() const { return title_; }
  QPushButton* pinButton() const { return pin_; }
  QToolButton* menuButton() const { return menu_; }

 signals:
  void titleTapped();
  void languageRequested();
  void themeRequested();
  void pinRequested();
  void adminRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elideTitle();

  HomeHeaderContent content_;
  QLabel* logo_;
  QToolButton* title_;
  QWidget* wideActions_;
  QToolButton* lang_;
  QToolButton* theme_;
  QPushButton* pin_;
  QPushButton* admin_;
  QToolButton* menu_;
};

}  // namespace kestrio
