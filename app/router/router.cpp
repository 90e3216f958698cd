/*
 * Turns navigation requests into widgets in the root outlet or in a shell's navigator. A request
 * passes through navigate, which queues it if a page is being built, then apply, which adjusts the
 * history, then show, which resolves the location and builds what is needed. Shells call back
 * through attachNavigator to receive their page, during their own build or later. The building_
 * flag links these paths: whoever sets it must clear it, and the queued request runs afterwards
 * through flushPending.
 */
#include "app/router/router.h"

#include "app/router/router_error_page.h"
#include "app/utils/log.h"

namespace kestrio {

// The shell now on screen. The QPointers turn null when their objects are destroyed, which show
// uses to notice that a frame is gone.
struct Router::ShellInstance {
  const ShellDef* def = nullptr;
  QString identity;
  QPointer<QWidget> frame;
  QPointer<RouterOutlet> navigator;
  QPointer<QObject> scope;
};

Router::Router(std::vector<ShellDef> shells, std::vector<RouteDef> routes, int redirectLimit, QObject* parent)
    : QObject(parent), shells_(std::move(shells)), routes_(std::move(routes)), redirectLimit_(redirectLimit) {}

// Defined here because unique_ptr needs the complete ShellInstance to delete it.
Router::~Router() = default;

void Router::attach(RouterOutlet* root) { root_ = root; }

const ShellDef* Router::shellDef(const QString& id) const {
  for (const auto& shell : shells_) {
    if (shell.id == id) return &shell;
  }
  return nullptr;
}

// Each hop matches afresh and passes the same extra on. With a limit of 5, five redirects are
// followed and a sixth gives the error.
Resolution Router::resolve(const QString& location, const QVariant& extra) const {
  Resolution resolution;
  QString next = location;
  for (int hops = 0;; ++hops) {
    const ParsedLocation parsed = parseLocation(next);
    const RouteDef* found = nullptr;
    RouteMatch match;
    // The first match in table order wins, so a fixed path must stand before a parameter pattern
    // that also fits it.
    for (const auto& route : routes_) {
      if (auto params = matchPattern(route.pattern, parsed.path)) {
        found = &route;
        match = RouteMatch{next, parsed.path, route.pattern, std::move(*params), parsed.query, extra};
        break;
      }
    }
    if (!found) {
      resolution.error = QStringLiteral("No route for %1").arg(next);
      return resolution;
    }
    const std::optional<QString> redirect = found->redirect ? found->redirect(match) : std::nullopt;
    // A redirect to the very same location counts as staying, which lets a route redirect to
    // itself without looping.
    if (!redirect || *redirect == next) {
      resolution.match = std::move(match);
      resolution.route = found;
      return resolution;
    }
    if (hops >= redirectLimit_) {
      resolution.error = QStringLiteral("Too many redirects from %1").arg(location);
      return resolution;
    }
    resolution.redirectedFrom.push_back(next);
    next = *redirect;
  }
}

void Router::go(const QString& location, const QVariant& extra) { navigate(Step::replace, location, extra); }

void Router::push(const QString& location, const QVariant& extra) { navigate(Step::push, location, extra); }

bool Router::back() {
  if (history_.empty()) return false;
  // A copy, because apply pops this entry before show uses its location and extra.
  Visit previous = history_.back();
  navigate(Step::back, previous.location, previous.extra);
  return true;
}

void Router::navigate(Step step, const QString& location, const QVariant& extra) {
  if (building_) {
    // There is one slot: if a builder calls go("/a") and then go("/b"), only "/b" is shown.
    pending_ = Pending{step, Visit{location, extra}};
    return;
  }
  apply(step, location, extra);
  flushPending();
}

void Router::apply(Step step, const QString& location, const QVariant& extra) {
  switch (step) {
    case Step::replace:
      history_.clear();
      break;
    case Step::push:
      // Stores the location after redirects. From an error page current_ is empty, so nothing is
      // pushed.
      if (current_) history_.push_back(Visit{location_, current_->extra});
      break;
    case Step::back:
      if (!history_.empty()) history_.pop_back();
      break;
  }
  show(location, extra);
}

void Router::flushPending() {
  // Loops because the page built for a queued request may queue another. The slot is emptied
  // before apply so that the new request is not lost.
  while (pending_ && !building_) {
    Pending next = std::move(*pending_);
    pending_.reset();
    apply(next.step, next.visit.location, next.visit.extra);
  }
}

void Router::show(const QString& location, const QVariant& extra) {
  if (!root_) return;
  Resolution resolution = resolve(location, extra);
  if (!resolution.route) {
    showError(location, resolution.error);
    return;
  }
  // Kept before the fields are overwritten, since page reuse depends on the route staying the
  // same.
  const RouteDef* previousRoute = currentRoute_;
  current_ = std::move(resolution.match);
  currentRoute_ = resolution.route;
  location_ = current_->location;
  logd(QStringLiteral("Router"), QStringLiteral("go"), location_);

  building_ = true;
  const QString shellId = currentRoute_->shell;
  if (shellId.isEmpty()) {
    shell_.reset();
    buildPageInto(root_, nullptr, currentRoute_->transition);
  } else {
    const ShellDef* def = shellDef(shellId);
    const QString identity = def && def->identity ? def->identity(*current_) : QString();
    // All of these must hold to keep the frame; a destroyed frame forces a new shell even for the
    // same identity.
    const bool reuse = shell_ && shell_->def == def && shell_->identity == identity && shell_->frame;
    if (reuse) {
      // The page may take the new location itself; otherwise only the page inside the shell is
      // rebuilt and the frame stays.
      const bool kept = previousRoute == currentRoute_ && currentRoute_->reuse && page_ &&
                        currentRoute_->reuse(page_, *current_);
      if (!kept && shell_->navigator) buildPageInto(shell_->navigator, shell_->scope, currentRoute_->transition);
    } else if (def) {
      shell_ = std::make_unique<ShellInstance>();
      shell_->def = def;
      shell_->identity = identity;
      page_ = nullptr;
      ShellInstance* instance = shell_.get();
      // The shell may (re)attach a navigator later, when its own content rebuilds.
      AttachNavigator attachNavigator = [this, instance](RouterOutlet* navigator, QObject* scope) {
        // A callback kept by a replaced shell must not put pages into its old navigator.
        if (shell_.get() != instance) return;
        instance->navigator = navigator;
        instance->scope = scope;
        if (!navigator) return;
        // During the shell's own build, show already holds the flag and navigate flushes
        // afterwards. A later call has to do both itself.
        if (building_) {
          buildPageInto(navigator, scope, PageTransition::standard);
          return;
        }
        building_ = true;
        buildPageInto(navigator, scope, PageTransition::standard);
        building_ = false;
        flushPending();
      };
      RouteContext context{*this, nullptr};
      QWidget* frame = def->build(*current_, context, attachNavigator);
      instance->frame = frame;
      root_->setPage(frame, currentRoute_->transition);
    } else {
      building_ = false;
      showError(location, QStringLiteral("No shell %1").arg(shellId));
      return;
    }
  }
  // Cleared before the signal, so a slot that calls go() navigates at once instead of being
  // queued.
  building_ = false;
  emit locationChanged(location_);
}

void Router::buildPageInto(RouterOutlet* outlet, QObject* scope, PageTransition transition) {
  if (!current_ || !currentRoute_) return;
  RouteContext context{*this, scope};
  QWidget* page = currentRoute_->page(*current_, context);
  page_ = page;
  outlet->setPage(page, transition);
}

// Leaves no current match or shell but keeps the history, so after a failed push back() still
// returns to the covered location.
void Router::showError(const QString& location, const QString& error) {
  logw(QStringLiteral("Router"), error);
  shell_.reset();
  current_.reset();
  currentRoute_ = nullptr;
  location_ = location;
  auto* page = new RouterErrorPage(location, error);
  connect(page, &RouterErrorPage::homeRequested, this, [this] { go(QStringLiteral("/")); });
  page_ = page;
  root_->setPage(page, PageTransition::standard);
  emit locationChanged(location_);
}

}  // namespace kestrio
