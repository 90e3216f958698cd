#pragma once
// A URL router for widget screens: a table of routes (path patterns with parameters),
// shell routes that frame their child routes with a navigator of their own, redirects,
// go(), which replaces the whole stack of matched routes by the new location, and
// push(), which opens a location over the current one so back() can return to it.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "app/router/route_match.h"
#include "app/router/router_outlet.h"

namespace kestrio {

class Router;

// Handed to page and shell builders: the router, and the scope object the enclosing
// shell provides to its pages (the open store's shell, for instance), or none.
struct RouteContext {
  Router& router;
  QObject* scope = nullptr;
};

using PageBuilder = std::function<QWidget*(const RouteMatch&, RouteContext&)>;
// Another location to go to instead, or none to stay.
using RouteRedirect = std::function<std::optional<QString>(const RouteMatch&)>;

// Hands the page shown for this route the next location of the same route; true when
// the page took it and is kept.
using RouteReuse = std::function<bool(QWidget* page, const RouteMatch&)>;

struct RouteDef {
  QString pattern;
  PageBuilder page;
  RouteRedirect redirect;  // optional
  RouteReuse reuse;        // optional: without it every location builds the page anew
  PageTransition transition = PageTransition::fadeScale;
  QString shell;  // the shell route this one stacks in; empty for a top-level route
};

inline RouteDef route(QString pattern, PageBuilder page, RouteRedirect redirect = {},
                      PageTransition transition = PageTransition::fadeScale, QString shell = {}) {
  RouteDef def;
  def.pattern = std::move(pattern);
  def.page = std::move(page);
  def.redirect = std::move(redirect);
  def.transition = transition;
  def.shell = std::move(shell);
  return def;
}

// A shell tells the router which navigator its pages go into, and which scope object
// they get, each time its content is (re)built. Pages are (re)built into it then.
using AttachNavigator = std::function<void(RouterOutlet* navigator, QObject* scope)>;

struct ShellDef {
  QString id;
  // Locations with the same identity share one shell instance (the store id, say);
  // a new identity builds the shell afresh. Optional: one instance for all.
  std::function<QString(const RouteMatch&)> identity;
  std::function<QWidget*(const RouteMatch&, RouteContext&, AttachNavigator attach)> build;
};

struct Resolution {
  std::optional<RouteMatch> match;
  const RouteDef* route = nullptr;
  QStringList redirectedFrom;  // the locations passed on the way
  QString error;               // set when nothing could be shown
};

class Router : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultRedirectLimit = 5;

  Router(std::vector<ShellDef> shells, std::vector<RouteDef> routes, int redirectLimit = kDefaultRedirectLimit,
         QObject* parent = nullptr);
  ~Router() override;

  // The root outlet the router fills; the router does not own it.
  void attach(RouterOutlet* root);

  // Matches a location, following redirects (at most the limit in a row).
  Resolution resolve(const QString& location, const QVariant& extra = {}) const;

  // Shows the location; the new location replaces whatever was shown. Calls made
  // while a page is being built run right after it.
  void go(const QString& location, const QVariant& extra = {});
  // Shows the location over the current one, which back() shows again.
  void push(const QString& location, const QVariant& extra = {});
  // A pushed location is shown, with one to go back to.
  bool canGoBack() const { return !history_.empty(); }
  // Shows the location the last push covered, with its extra; false when there is none.
  bool back();

  QString location() const { return location_; }
  const std::optional<RouteMatch>& currentMatch() const { return current_; }
  // The page widget shown for the current location (inside its shell, if any).
  QWidget* currentPage() const { return page_; }

 signals:
  void locationChanged(const QString& location);

 private:
  struct ShellInstance;
  enum class Step { replace, push, back };
  struct Visit {
    QString location;
    QVariant extra;
  };
  void navigate(Step step, const QString& location, const QVariant& extra);
  void apply(Step step, const QString& location, const QVariant& extra);
  void show(const QString& location, const QVariant& extra);
  void flushPending();
  void showError(const QString& location, const QString& error);
  void buildPageInto(RouterOutlet* outlet, QObject* scope, PageTransition transition);
  const ShellDef* shellDef(const QString& id) const;

  std::vector<ShellDef> shells_;
  std::vector<RouteDef> routes_;
  int redirectLimit_;
  QPointer<RouterOutlet> root_;
  QString location_;
  std::optional<RouteMatch> current_;
  const RouteDef* currentRoute_ = nullptr;
  std::unique_ptr<ShellInstance> shell_;
  QPointer<QWidget> page_;
  bool building_ = false;
  struct Pending {
    Step step;
    Visit visit;
  };
  std::optional<Pending> pending_;
  std::vector<Visit> history_;  // the locations pushes covered, the last on top
};

}  // namespace kestrio
