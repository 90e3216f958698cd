/*
 * Assembles an editor page from top to bottom: a bar of fixed height, a scrolling sheet with a
 * centred column, and the footer. Clicks on the theme, language and Save buttons leave as the
 * page's own signals, and the owner answers Save by calling setState. Resizing the page recomputes
 * the column's width.
 */
#include "app/widgets/inspector/inspector_page_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
constexpr int kBottomSpace = 24;  // the last row clears the footer
}  // namespace

InspectorPageScaffold::InspectorPageScaffold(const QString& title,
                                             const std::function<QWidget*(QWidget* parent)>& bodyBuilder,
                                             const QList<QWidget*>& actions, FooterTexts texts, QWidget* parent)
    : QWidget(parent) {
  ui::setRole(this, "page");
  // A QWidget subclass does not paint its style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  bar_ = new QFrame(this);
  ui::setRole(bar_, "pageappbar");
  bar_->setFixedHeight(ui::metrics::appBarHeight);
  bar_->installEventFilter(this);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(20, 0, 8, 0);
  row->setSpacing(2);
  title_ = new QLabel(title, bar_);
  ui::setRole(title_, "heading");
  row->addWidget(title_, 1);
  for (QWidget* action : actions) {
    action->setParent(bar_);
    row->addWidget(action);
  }
  theme_ = new ThemeToggleBtn(texts.theme, std::nullopt, bar_);
  lang_ = new LangToggleBtn(texts.language, std::nullopt, bar_);
  connect(theme_, &QToolButton::clicked, this, &InspectorPageScaffold::themeToggled);
  connect(lang_, &QToolButton::clicked, this, &InspectorPageScaffold::languageToggled);
  row->addWidget(theme_);
  row->addWidget(lang_);
  col->addWidget(bar_);

  auto* sheet = new QWidget(this);
  ui::setRole(sheet, "surface");
  sheet->setAttribute(Qt::WA_StyledBackground);
  auto* sheetLayout = new QVBoxLayout(sheet);
  sheetLayout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(sheet);
  // Lets the holder grow to the viewport's width, which gives the stretches on both sides of the
  // column room to centre it.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  auto* centred = new QHBoxLayout(holder);
  centred->setContentsMargins(0, 16, 0, 0);
  column_ = new QWidget(holder);
  auto* content = new QVBoxLayout(column_);
  content->setContentsMargins(0, 0, 0, kBottomSpace);
  content->setSpacing(ui::metrics::gap * 2);
  // A missing builder or a null body leaves the column empty.
  if (bodyBuilder) {
    if (QWidget* body = bodyBuilder(column_)) content->addWidget(body);
  }
  // Takes up spare height, so a short body stays at the top.
  content->addStretch();
  centred->addStretch();
  centred->addWidget(column_);
  centred->addStretch();
  scroll_->setWidget(holder);
  sheetLayout->addWidget(scroll_);
  col->addWidget(sheet, 1);

  // The texts are moved only here, after the theme and language buttons have read theirs.
  footer_ = new InspectorFooter(std::move(texts), false, {}, this);
  connect(footer_, &InspectorFooter::saveRequested, this, &InspectorPageScaffold::saveRequested);
  col->addWidget(footer_);
  column_->setFixedWidth(columnWidthFor(width()));
}

// A page 1000 wide gives 700. At 600 the share is 420, so 480 wins; at 400 the page itself is the
// limit and gives 400. A negative width gives 0.
int InspectorPageScaffold::columnWidthFor(int pageWidth) {
  const int share = static_cast<int>(pageWidth * kMaxColumnShare);
  return std::min(std::max(kMinColumnWidth, share), std::max(0, pageWidth));
}

void InspectorPageScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  column_->setFixedWidth(columnWidthFor(width()));
}

// The window handle is null until the window has a native counterpart, so it is checked before the
// move starts.
bool InspectorPageScaffold::eventFilter(QObject* watched, QEvent* event) {
  // The bar's background is the frameless window's drag area.
  if (watched == bar_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && window()->windowHandle())
    window()->windowHandle()->startSystemMove();
  // The press is not swallowed: the base filter returns false and the bar still receives it.
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrio
