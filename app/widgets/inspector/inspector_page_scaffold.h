#pragma once
// The full page of an editor: an app bar with the title, the page's own buttons and the
// theme and language buttons; a centred scrolling column; the footer with Save and no
// Delete.
#include <QFrame>
#include <QList>
#include <functional>

#include "app/widgets/inspector/inspector_footer.h"

class QLabel;
class QScrollArea;

namespace kestrio {

class LangToggleBtn;
class ThemeToggleBtn;

class InspectorPageScaffold : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinColumnWidth = 480;
  static constexpr double kMaxColumnShare = 0.70;

  // bodyBuilder makes the column's content under the given parent; actions are taken over.
  InspectorPageScaffold(const QString& title, const std::function<QWidget*(QWidget* parent)>& bodyBuilder,
                        const QList<QWidget*>& actions = {}, FooterTexts texts = {}, QWidget* parent = nullptr);

  void setState(bool dirty, bool saving) { footer_->setState(dirty, saving); }
  // The column's width in a page `pageWidth` wide. Where 70 % of it is under 480 the
  // 480 win, so rows keep their labels; never wider than the page.
  static int columnWidthFor(int pageWidth);

  QFrame* appBar() const { return bar_; }
  QLabel* titleLabel() const { return title_; }
  ThemeToggleBtn* themeButton() const { return theme_; }
  LangToggleBtn* languageButton() const { return lang_; }
  InspectorFooter* footer() const { return footer_; }
  QWidget* column() const { return column_; }

 signals:
  void saveRequested();  // onSave
  void themeToggled();
  void languageToggled();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFrame* bar_;
  QLabel* title_;
  ThemeToggleBtn* theme_;
  LangToggleBtn* lang_;
  QScrollArea* scroll_;
  QWidget* column_;
  InspectorFooter* footer_;
};

}  // namespace kestrio
