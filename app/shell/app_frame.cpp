#include "app/shell/app_frame.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "app/shell/title_bar.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/theme/wheel_guard.h"

namespace kestrio {

AppFrame::AppFrame(AppWindowHandle& window, QWidget* body, QWidget* parent) : QWidget(parent), body_(body) {
  setObjectName(QStringLiteral("appFrame"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  titleBar_ = new TitleBar(window, QStringLiteral("Kestrio"), this);
  layout->addWidget(titleBar_);
  auto* content = new QWidget(this);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(body);
  layout->addWidget(content, 1);
  // Outside a store the frame always shows the modern theme, in English.
  applyTheme(content, getThemeData(QStringLiteral("modern")));
  setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  TouchMouseScrollBehavior::install(this);
  WheelGuard::install();
}

QWidget* createStartupErrorView(const QString& error, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("startupError"));
  auto* layout = new QVBoxLayout(view);
  layout->addStretch();
  auto* title = new QLabel(QStringLiteral("Kestrio could not start"), view);
  setThemeRole(title, theme_role::kHeadlineSmall);
  title->setAlignment(Qt::AlignCenter);
  auto* message = new QLabel(error, view);
  message->setObjectName(QStringLiteral("startupErrorMessage"));
  setThemeRole(message, theme_role::kError);
  message->setAlignment(Qt::AlignCenter);
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(title);
  layout->addSpacing(12);
  layout->addWidget(message);
  layout->addStretch();
  return view;
}

}  // namespace kestrio
