#pragma once
// The objects a store offers the screens below it, looked up by type. Entries are
// either borrowed (owned by the store session or its context) or made on first read
// and destroyed with the registry, so each opened store gets its own.
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace kestrio {

class StoreProviders {
 public:
  StoreProviders() = default;
  StoreProviders(const StoreProviders&) = delete;
  StoreProviders& operator=(const StoreProviders&) = delete;

  template <typename T>
  void provide(T& object) {
    entries_[typeid(T)] = Entry{&object, nullptr, {}};
  }

  template <typename T>
  void provideLazy(std::function<std::unique_ptr<T>()> make) {
    entries_[typeid(T)] = Entry{
        nullptr, nullptr, [make = std::move(make)]() -> std::shared_ptr<void> { return std::shared_ptr<T>(make()); }};
  }

  // Null when nothing of that type is provided.
  template <typename T>
  T* read() {
    auto it = entries_.find(typeid(T));
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    if (e.object == nullptr && e.make) {
      e.owned = e.make();
      e.object = e.owned.get();
    }
    return static_cast<T*>(e.object);
  }

  template <typename T>
  bool provides() const {
    return entries_.count(typeid(T)) != 0;
  }

 private:
  struct Entry {
    void* object = nullptr;
    std::shared_ptr<void> owned;
    std::function<std::shared_ptr<void>()> make;
  };
  std::unordered_map<std::type_index, Entry> entries_;
};

}  // namespace kestrio
