#pragma once
// A page's top bar: optional back arrow, title (centred where the theme asks) and
// room for actions on the right. Colours come from the frame's theme.
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace kestrio {

class AppBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;

  explicit AppBar(const QString& title, bool centeredTitle = false, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  // Shows the back arrow; it emits backRequested.
  void showBackButton();
  void addAction(QWidget* action);

 signals:
  void backRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QHBoxLayout* layout_;
  QLabel* title_;
  QToolButton* back_ = nullptr;
};

}  // namespace kestrio
