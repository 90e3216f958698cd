#pragma once
// What the ticket views read besides their own inputs: the order session, the menu
// and workflow documents and the store's look (language). Each pointer may be null
// except the session; the views follow the change signals of all of them.
#include <QString>
#include <functional>

#include "kestrio/json.h"

class QObject;

namespace kestrio {

class OrderSession;
class SettingSession;
class StoreLook;

namespace l10n {
class AppLocalizations;
}

// Order events leave the views through this; nothing waits for it.
using OrderEventHandler = std::function<void(Json event)>;

struct TicketViewEnv {
  OrderSession* orders = nullptr;
  SettingSession* menu = nullptr;      // the "menu" document
  SettingSession* workflow = nullptr;  // the "workflow" document
  StoreLook* look = nullptr;           // the store's language

  // "en" without a look.
  QString languageCode() const;
  bool useLan2() const { return languageCode() != QLatin1String("en"); }
  l10n::AppLocalizations l10n() const;
  // The catalogue's label of an operation key; the key itself when it has none.
  QString label(const std::string& key) const;
  // The documents' current copies; null without the document.
  const Json* menuDocument() const;
  const Json* workflowDocument() const;
  // Calls `fn` on `receiver` whenever the session, a document or the look changes.
  void onChange(QObject* receiver, const std::function<void()>& fn, bool orders = true, bool menu = false,
                bool workflow = false, bool look = false) const;
};

}  // namespace kestrio
