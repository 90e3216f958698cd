#pragma once
// The page frame of the admin sections: an app bar over a navigation rail and the
// selected entry's page.
#include <QFrame>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QHBoxLayout;
class QListWidget;

namespace kestrio {

class LangToggleBtn;
class MasterDetailHost;
class ThemeToggleBtn;
struct AppBarActions;

struct MasterDetailItem {
  QString icon;  // glyph
  QString label;
  std::function<QWidget*()> page;            // built when selected; the previous page goes
  std::optional<QString> title;              // app-bar title while selected
  std::function<QList<QWidget*>()> actions;  // extra app-bar buttons while selected
};

// The 56 px bar: back arrow, centred title, extra buttons, language and theme buttons.
// Dragging its background moves the window. Given the store's actions (shared with
// the bar), the back arrow goes to the store's administration home and the two
// toggles act on the store.
class MasterDetailAppBar : public QFrame {
  Q_OBJECT
 public:
  explicit MasterDetailAppBar(const QString& title, QWidget* parent = nullptr, std::shared_ptr<const AppBarActions> actions = nullptr);
  void setTitle(const QString& title);
  QString title() const;
  void setActions(const QList<QWidget*>& actions);
  LangToggleBtn* languageButton() const { return lang_; }
  ThemeToggleBtn* themeButton() const { return theme_; }

 signals:
  void backRequested();  // the page goes to "/s/<storeId>/admin"

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* title_;
  QHBoxLayout* actions_;
  QList<QWidget*> current_;
  LangToggleBtn* lang_;
  ThemeToggleBtn* theme_;
};

class MasterDetailShell : public QWidget {
  Q_OBJECT
 public:
  // Keeps its own copy of the actions for its bar; none: the bar's buttons only signal.
  MasterDetailShell(const QString& title, std::vector<MasterDetailItem> items, int initialIndex = 0,
                    QWidget* parent = nullptr, std::shared_ptr<const AppBarActions> actions = nullptr);
  ~MasterDetailShell() override;
  int index() const { return index_; }
  void select(int index);
  MasterDetailAppBar* appBar() const { return bar_; }
  QWidget* page() const { return page_; }

 private:
  QString title_;
  std::vector<MasterDetailItem> items_;
  std::shared_ptr<const AppBarActions> actions_;
  int index_ = -1;
  MasterDetailAppBar* bar_;
  QListWidget* rail_;
  MasterDetailHost* host_;  // a page wider or taller than its room scrolls rather than stretching the window
  QWidget* page_ = nullptr;
};

}  // namespace kestrio
