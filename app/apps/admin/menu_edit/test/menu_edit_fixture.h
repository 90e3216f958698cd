/*
 * Supplies a menu document in memory and the wiring a page or an inspector needs to work on it.
 * Building the fixture opens the store part first and then registers its context and sync service
 * with the providers. A test next calls open with its data, and takes a page context or inspector
 * deps. Both hold pointers and callbacks into the fixture, so it has to outlive whatever uses
 * them. What the code under test does through those callbacks is collected in plain members, which
 * the test reads afterwards.
 */
#pragma once
// An open store whose menu document holds a small menu, for the menu editor's tests:
// two groups, three categories, four items under the first category and one modifier
// group, saved to the box as a page finds it when it opens.
#include <QApplication>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"

namespace kestrio::testing {

// Each tree is a flat map from id to node, and only the "subs" lists give nesting and order: POS
// leads to g1, then c1, then i1 to i4. Only i1 has "prices", so the other items exercise a node
// without that key. The text is parsed anew on each call, so a caller may alter its copy freely.
inline Json menuEditFixtureData() {
  return Json::parse(R"({
    "menu": {
      "POS": {"id": "POS", "subs": ["g1", "g2"]},
      "g1": {"id": "g1", "kind": "GROUP", "name": "Drinks", "bg_color": "#ff5500", "text_color": "#000000",
             "subs": ["c1", "c2"]},
      "g2": {"id": "g2", "kind": "GROUP", "name": "Food", "bg_color": "#ff5500", "text_color": "#000000",
             "subs": ["c3"]},
      "c1": {"id": "c1", "kind": "CATEGORY", "name": "Coffee", "bg_color": "#eeeeee", "text_color": "#000000",
             "subs": ["i1", "i2", "i3", "i4"]},
      "c2": {"id": "c2", "kind": "CATEGORY", "name": "Tea", "bg_color": "#eeeeee", "text_color": "#000000", "subs": []},
      "c3": {"id": "c3", "kind": "CATEGORY", "name": "Noodles", "bg_color": "#eeeeee", "text_color": "#000000",
             "subs": []},
      "i1": {"id": "i1", "kind": "ITEM", "name": "Latte", "bg_color": "#ffffff", "text_color": "#000000",
             "disc_percent": 0.0, "tax_percent": 0.0, "combo_min": 0.0,
             "prices": {"unit_price": {"price": "4.50", "sub_prices": []}}},
      "i2": {"id": "i2", "kind": "ITEM", "name": "Mocha", "bg_color": "#ffffff", "text_color": "#000000",
             "disc_percent": 0.0, "tax_percent": 0.0, "combo_min": 0.0},
      "i3": {"id": "i3", "kind": "ITEM", "name": "Espresso", "bg_color": "#ffffff", "text_color": "#000000",
             "disc_percent": 0.0, "tax_percent": 0.0, "combo_min": 0.0},
      "i4": {"id": "i4", "kind": "ITEM", "name": "Cortado", "bg_color": "#ffffff", "text_color": "#000000",
             "disc_percent": 0.0, "tax_percent": 0.0, "combo_min": 0.0}
    },
    "modifier": {
      "POS": {"id": "POS", "subs": ["m1", "m2"]},
      "m1": {"id": "m1", "kind": "GROUP", "name": "Milk", "subs": []},
      "m2": {"id": "m2", "kind": "GROUP", "name": "Syrup", "subs": []}
    },
    "settings": {"data": {}}
  })");
}

// f is declared before providers, so it is built first and destroyed last; the constructor body
// relies on its context and sync being there.
struct MenuEditFixture {
  explicit MenuEditFixture(const QString& theme = QStringLiteral("modern")) : f(theme) {
    providers.provide(*f.context);
    providers.provide(*f.sync);
  }
  MenuSession& menu() { return f.context->documents().menu(); }
  // The menu's data with one node replaced (or added).
  void open(Json data = menuEditFixtureData()) { f.setData(menu(), std::move(data)); }
  AdminPageContext pageContext() {
    AdminPageContext c = f.pageContext();
    c.providers = &providers;
    c.push = [this](const QString& location) { pushed << location; };
    return c;
  }
  menu_edit::InspectorDeps deps() {
    menu_edit::InspectorDeps d;
    d.menu = &menu();
    d.store = f.context.get();
    d.printers = &f.context->documents().printers();
    d.kds = &f.context->documents().kds();
    d.texts = l10n::localizationsForCode(QStringLiteral("en"));
    d.onChanged = [this] { ++changes; };
    // The title is recorded before the answer is given, so a refused question also shows up in
    // asked. confirmAnswer is read when the question is put, so a test may change it after taking
    // the deps. It starts as false, which refuses until a test sets it.
    d.confirm = [this](QWidget*, QString title, QString) -> QCoro::Task<bool> {
      asked << title;
      co_return confirmAnswer;
    };
    return d;
  }
  Json draftNode(const std::string& id) { return menu().getDraft("menu", id); }
  Json savedNode(const std::string& id) { return menu().node("menu", id); }

  AdminPageFixture f;
  StoreProviders providers;
  QStringList pushed;
  QStringList asked;
  bool confirmAnswer = false;
  int changes = 0;
};

}  // namespace kestrio::testing
