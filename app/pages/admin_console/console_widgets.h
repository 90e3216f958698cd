#pragma once
// What the console pages and the store settings page share: the title bar, the list
// area with its loading, error and empty states, setting cards, and dialogs that a
// tap outside either cancels or leaves open.
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

// Back arrow, a title with an optional smaller line under it, actions on the right;
// the window's drag area.
class ConsoleTitleBar : public QWidget {
  Q_OBJECT
 public:
  ConsoleTitleBar(const QString& title, QWidget* parent);
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  QString title() const;
  QString subtitle() const;
  void setBackVisible(bool visible);
  QToolButton* addAction(const QString& objectName, const QString& glyph, const QString& tooltip);

 signals:
  void backRequested();

 private:
  QLabel* title_;
  QLabel* subtitle_;
  QToolButton* back_;
  QWidget* actions_;
};

// The body of a list page: a spinner, the error with "Retry", the empty state, or the cards.
class ConsoleListArea : public QWidget {
  Q_OBJECT
 public:
  explicit ConsoleListArea(QWidget* parent);
  void showLoading();
  void showError(const QString& text);
  void showEmpty(const QString& glyph, const QString& title, const QString& detail);
  void showCards(const std::vector<QWidget*>& cards);
  // Which state shows: "loading", "error", "empty" or "cards" (for tests).
  QString state() const;
  QString errorText() const;
  QString emptyTitle() const;
  QWidget* cardsHost() const { return cardsHost_; }

 signals:
  void retryRequested();

 private:
  QStackedWidget* stack_;
  QLabel* error_;
  QLabel* emptyGlyph_;
  QLabel* emptyTitle_;
  QLabel* emptyDetail_;
  QWidget* cardsHost_;
  QVBoxLayout* cards_;
};

// One card: a round icon, a title, lines under it and an optional corner menu; the
// whole card taps.
QWidget* consoleCard(QWidget* parent, const QString& glyph, const QString& title, const QStringList& lines,
                     QMenu* menu, std::function<void()> onTap, const QString& objectName = QStringLiteral("card"));

// The floating button at the page's lower right corner; it follows the page's size.
QPushButton* consoleFloatingButton(QWidget* page, const QString& objectName, const QString& text);

// The value line of a setting card: monospace, muted when nothing is set.
QLabel* consoleValueLine(QWidget* parent, const QString& text, bool muted);

// A dialog whose outside tap (Escape on the desktop) cancels when `dismissible`, and
// does nothing otherwise.
class ConsoleDialog : public QDialog {
  Q_OBJECT
 public:
  ConsoleDialog(QWidget* parent, const QString& title, bool dismissible);
  QVBoxLayout* body() const { return body_; }
  // "Cancel" and the confirming button at the bottom; the confirming button is returned.
  QPushButton* addButtons(const QString& confirmLabel, const QString& confirmColor = {});

 public slots:
  void reject() override;
  void cancel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool dismissible_;
  QVBoxLayout* body_;
};

// Inputs drawn from the text colour over a faint fill, readable in every theme.
void styleConsoleInputs(QWidget* root);

// Opens the dialog (window-modal, no nested loop) and waits; deletes it afterwards.
QCoro::Task<bool> awaitConsoleDialog(QDialog* dialog);

// A yes/no question with "Cancel" and the confirming button in `color`.
QCoro::Task<bool> askConsoleConfirmation(QWidget* parent, QString title, QString text, QString confirmLabel,
                                         QString color, bool dismissible);

}  // namespace kestrio
