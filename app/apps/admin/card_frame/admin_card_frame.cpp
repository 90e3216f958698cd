/*
 * Lays out an admin page made of cards and makes the small pieces that go on it.
 * buildAdminCardFrame puts an app bar above a scroll area and hands back a column, which the
 * caller fills with cards, dividers and labels. The bar, the scroll area and the snack host are
 * children of the page, so Qt deletes them with it, while the toggles' actions are shared through
 * the returned frame. Messages reach the snack host from the toggles or through showAdminSnack.
 */
#include "app/apps/admin/card_frame/admin_card_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/l10n/app_localizations.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// A context without a shell still gives a page: the title is not centred, the button texts come
// from a default catalogue and the toggles get no foreground colour.
AdminCardFrame buildAdminCardFrame(QWidget* page, const AdminPageContext& context, const QString& title,
                                   int maxWidth, std::function<void()> back, bool toggles) {
  AdminCardFrame frame;
  ui::setRole(page, "page");
  // A plain QWidget subclass does not paint its style sheet background without this attribute.
  page->setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  const ThemeData* theme = context.shell ? &context.shell->themeData() : nullptr;
  frame.bar = new AppBar(title, theme && theme->components && theme->components->appBarCenteredTitle, page);
  frame.bar->showBackButton();
  // The page is the connection's context, so the handler goes away with it; an empty back leaves
  // the arrow doing nothing.
  QObject::connect(frame.bar, &AppBar::backRequested, page, [back = std::move(back)] {
    if (back) back();
  });
  makeWindowDragArea(frame.bar);
  outer->addWidget(frame.bar);

  frame.snacks = new SnackBarHost(page);
  // Without toggles frame.actions stays null, so a caller must check it before use.
  if (toggles) {
    frame.actions = adminAppBarActions(context);
    const std::optional<QColor> foreground =
        theme ? std::optional<QColor>(theme->appBarForeground()) : std::optional<QColor>();
    const l10n::AppLocalizations texts = context.shell ? context.shell->localizations() : l10n::AppLocalizations();
    frame.bar->addAction(new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, frame.bar,
                                           frame.actions));
    frame.bar->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, frame.bar,
                                            frame.actions));
    // The toggles' messages last the store's snack duration, as on the other admin pages.
    QPointer<SnackBarHost> guard(frame.snacks);
    const StoreSettingsSession* store = context.context ? &context.context->documents().store() : nullptr;
    // The buttons already hold this same shared object, so a snack handler set after they are made
    // still reaches them. The guard turns a message that arrives after the page is gone into
    // nothing, and the duration passed in is ignored.
    frame.actions->snack = [guard, store](const QString& text, int) {
      if (guard) showSnack(*guard, store, text);
    };
  }

  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, which is what lets the column shrink and be centred
  // without a horizontal bar.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* holder = new QWidget(content);
  holder->setMaximumWidth(maxWidth);
  frame.column = new QVBoxLayout(holder);
  frame.column->setContentsMargins(0, 0, 0, 0);
  frame.column->setSpacing(16);
  // The column grows up to its width; the two stretches take what is left, centring it.
  centre->addStretch(0);
  // With maxWidth 600 and content 1000 wide, 968 remain between the margins: the holder takes 600
  // and the stretches share the other 368.
  centre->addWidget(holder, 1);
  centre->addStretch(0);
  // The scroll area takes ownership of content here, after its layout is in place.
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);
  // The scroll area was created after the snack host and would lie over it, so the host is lifted
  // back to the top.
  frame.snacks->raise();
  return frame;
}

// The card is not added to a layout here; the caller places card.frame. With an empty title header
// stays null, so test it before adding widgets to it.
AdminCard adminCard(const QString& title, QWidget* parent) {
  AdminCard card;
  card.frame = new QFrame(parent);
  ui::setRole(card.frame, "card");
  card.column = new QVBoxLayout(card.frame);
  card.column->setContentsMargins(16, 16, 16, 16);
  card.column->setSpacing(8);
  if (!title.isEmpty()) {
    card.header = new QHBoxLayout;
    card.header->setSpacing(8);
    QLabel* heading = adminLabel(title, "title", card.frame);
    heading->setObjectName(QStringLiteral("cardTitle"));
    // The heading takes the spare width, which pushes widgets added to the header later to the
    // right edge.
    card.header->addWidget(heading, 1);
    card.column->addLayout(card.header);
  }
  return card;
}

QFrame* adminDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  ui::setRole(line, "divider");
  return line;
}

QLabel* adminLabel(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // QLabel otherwise guesses the format, and a text such as "<b>A</b>" would show as a bold A
  // instead of as typed.
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  return label;
}

// The duration comes from the caller or the default, not from the store's settings as with the
// toggles' messages. An empty background is passed on as empty.
void showAdminSnack(SnackBarHost& snacks, const QString& message, std::optional<QColor> background, int durationMs) {
  SnackBar bar;
  bar.message = message;
  bar.background = std::move(background);
  bar.durationMs = durationMs;
  snacks.showSnackBar(std::move(bar));
}

}  // namespace kestrio
