#pragma once
// The store's recorder of money outcomes: made with the open store and flushed as it
// opens, so payments kept in the station's box reach their orders at the latest then;
// with it the kitchen send of the paid self-service orders those payments complete.
namespace kestrio {

class StoreProviders;
class StoreSession;

void provideStoreMoney(StoreProviders& providers, StoreSession& session);

}  // namespace kestrio
