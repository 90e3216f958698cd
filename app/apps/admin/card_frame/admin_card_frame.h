#pragma once
// The frame of an admin page made of cards: an app bar with a back arrow, optional
// actions and the language and theme toggles, then a centred scrolling column of limited
// width, and the page's snack bar floating over it.
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace kestrio {

class AppBar;
class SnackBarHost;
struct AdminPageContext;
struct AppBarActions;

struct AdminCardFrame {
  AppBar* bar = nullptr;
  QVBoxLayout* column = nullptr;  // inside the scroll area, centred, at most maxWidth wide
  SnackBarHost* snacks = nullptr;
  std::shared_ptr<AppBarActions> actions;  // kept alive for the toggles
};

// Lays the frame into page (which must have no layout yet). back runs on the arrow.
AdminCardFrame buildAdminCardFrame(QWidget* page, const AdminPageContext& context, const QString& title,
                                   int maxWidth, std::function<void()> back, bool toggles);

// A card: a rounded frame with a column; with a title the column starts with a header
// line (the title on the left, header's later widgets on the right).
struct AdminCard {
  QFrame* frame = nullptr;
  QHBoxLayout* header = nullptr;  // none without a title
  QVBoxLayout* column = nullptr;
};
AdminCard adminCard(const QString& title, QWidget* parent);

// A thin horizontal line.
QFrame* adminDivider(QWidget* parent);
// A plain-text label with a role of the shared style ("caption", "heading", ...).
QLabel* adminLabel(const QString& text, const char* role, QWidget* parent);

// Plain messages of these pages: 4 seconds, in the colour given (the theme's otherwise).
void showAdminSnack(SnackBarHost& snacks, const QString& message, std::optional<QColor> background = std::nullopt,
                    int durationMs = 4000);

}  // namespace kestrio
