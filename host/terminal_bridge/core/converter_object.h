#pragma once
// The holder the converters between messages and library objects work in, and
// the property steps the generated converters are made of. Every group's bridge
// uses them: a request converter fills a new library object property by property
// (ToCom), a response converter reads one into a message (FromCom).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal_library/terminal_library.h"

namespace kestrio::host {

// One library object and one message of the matching class; both go when the
// holder goes out of scope.
template <typename Message>
struct ConverterObject {
  std::shared_ptr<terminal::LibraryRecord> object;
  std::optional<Message> message;
};

// The library could not make an object of a class the call needs; the worker
// answers the call as failed instead of setting properties on nothing.
class LibraryObjectUnavailable : public std::runtime_error {
 public:
  explicit LibraryObjectUnavailable(std::string_view progId);
};

namespace bridge {

// Releases what the holder had and makes a new object of `progId` into it.
terminal::LibraryRecord& createObject(terminal::TerminalLibrary& library,
                                      std::shared_ptr<terminal::LibraryRecord>& holder, std::string_view progId);
template <typename Message>
terminal::LibraryRecord& create(terminal::TerminalLibrary& library, ConverterObject<Message>& converter,
                                std::string_view progId) {
  return createObject(library, converter.object, progId);
}

// Setters. A text is always set (absent: the empty text); an enumeration or flag
// only when present, so an absent one keeps the library's own default; a nested
// record is always set (absent: null); a list only when present.
void putText(terminal::LibraryRecord& object, int place, const std::optional<std::string>& text);
void putFlag(terminal::LibraryRecord& object, int place, const std::optional<bool>& flag);
void putTexts(terminal::LibraryRecord& object, int place,
              const std::optional<std::vector<std::optional<std::string>>>& texts);
void putObject(terminal::LibraryRecord& object, int place, std::shared_ptr<terminal::LibraryObject> nested);
void putObjects(terminal::LibraryRecord& object, int place, terminal::ObjectArray items);

template <typename E>
void putInteger(terminal::LibraryRecord& object, int place, const std::optional<E>& value) {
  if (value) object.put(place, static_cast<std::int32_t>(*value));
}

template <typename Converter>
void putRecord(terminal::TerminalLibrary& library, terminal::LibraryRecord& object, int place,
               const std::optional<typename Converter::Message>& record) {
  ConverterObject<typename Converter::Message> nested;
  putObject(object, place, Converter::ToCom(library, nested, record));
}

// An absent item holds no record; the library gets only the items that do.
template <typename Converter>
void putRecords(terminal::TerminalLibrary& library, terminal::LibraryRecord& object, int place,
                const std::optional<std::vector<std::optional<typename Converter::Message>>>& records) {
  if (!records) return;
  terminal::ObjectArray items;
  items.reserve(records->size());
  for (const auto& record : *records) {
    if (!record) continue;
    ConverterObject<typename Converter::Message> item;
    items.push_back(Converter::ToCom(library, item, record));
  }
  putObjects(object, place, std::move(items));
}

// Getters. A text or enumeration is always present (null reads as the empty text
// or 0); a nested record or list is present when the library gave one; null
// items of a list are skipped.
std::string getText(const terminal::LibraryRecord& object, int place);
std::int32_t getInt32(const terminal::LibraryRecord& object, int place);
inline std::optional<bool> getFlag(const terminal::LibraryRecord& object, int place) {
  return getInt32(object, place) != 0;
}
inline std::optional<std::int64_t> getInteger(const terminal::LibraryRecord& object, int place) {
  return getInt32(object, place);
}
std::shared_ptr<terminal::LibraryRecord> getObject(const terminal::LibraryRecord& object, int place);
std::optional<std::vector<std::shared_ptr<terminal::LibraryRecord>>> getObjects(const terminal::LibraryRecord& object,
                                                                                 int place);
std::optional<std::vector<std::optional<std::string>>> getTexts(const terminal::LibraryRecord& object, int place);

// Warns that the library gave `value` for `field`, outside its enumeration.
void warnEnumerationOutOfRange(const char* field, std::int32_t value);

// The integer as the enumeration's value. One outside the list cannot travel to the
// module (its reader rejects the whole reply, an approval included), so that field
// is left absent, with a warning, and the rest of the reply goes on.
template <typename E>
std::optional<E> getEnum(const terminal::LibraryRecord& object, int place, std::size_t count, const char* field) {
  const std::int32_t value = getInt32(object, place);
  if (value < 0 || static_cast<std::size_t>(value) >= count) {
    warnEnumerationOutOfRange(field, value);
    return std::nullopt;
  }
  return static_cast<E>(value);
}

template <typename Converter>
std::optional<typename Converter::Message> getRecord(const terminal::LibraryRecord& object, int place) {
  const std::shared_ptr<terminal::LibraryRecord> nested = getObject(object, place);
  ConverterObject<typename Converter::Message> converter;
  const auto* record = Converter::FromCom(converter, nested);
  if (record == nullptr) return std::nullopt;
  return *record;
}

template <typename Converter>
std::optional<std::vector<std::optional<typename Converter::Message>>> getRecords(
    const terminal::LibraryRecord& object, int place) {
  const auto items = getObjects(object, place);
  if (!items) return std::nullopt;
  std::vector<std::optional<typename Converter::Message>> records;
  ConverterObject<typename Converter::Message> converter;
  for (const auto& item : *items) {
    if (const auto* record = Converter::FromCom(converter, item)) records.emplace_back(*record);
  }
  return records;
}

}  // namespace bridge
}  // namespace kestrio::host
