/*
 * Moves single values between messages and the numbered property places of a library object.
 * Request converters first make an object with createObject and then fill it through the put
 * functions; response converters read through the get functions. A getter copies the property's
 * variant and looks for the one type it expects, so a place holding another type reads as empty,
 * zero or absent instead of throwing.
 */
#include "host/terminal_bridge/core/converter_object.h"

#include <QtGlobal>

#include "host/terminal_bridge/core/com_text.h"

namespace kestrio::host {

LibraryObjectUnavailable::LibraryObjectUnavailable(std::string_view progId)
    : std::runtime_error("The terminal library could not create " + std::string(progId) + ".") {}

namespace bridge {

using terminal::LibraryRecord;
using terminal::PropertyValue;

LibraryRecord& createObject(terminal::TerminalLibrary& library, std::shared_ptr<LibraryRecord>& holder,
                            std::string_view progId) {
  // The old object is released before the new one is made, and the holder stays empty if creation
  // throws.
  holder.reset();
  holder = terminal::queryInterface<LibraryRecord>(library.createObject(progId));
  // Covers both an object that was not created and one that does not offer the LibraryRecord
  // interface.
  if (!holder) throw LibraryObjectUnavailable(progId);
  return *holder;
}

void putText(LibraryRecord& object, int place, const std::optional<std::string>& text) {
  object.put(place, utf8ToBstr(text.value_or(std::string())));
}

void putFlag(LibraryRecord& object, int place, const std::optional<bool>& flag) {
  // The library takes flags as 32-bit integers, 1 or 0, the same form getFlag reads back.
  if (flag) object.put(place, std::int32_t{*flag ? 1 : 0});
}

void putTexts(LibraryRecord& object, int place, const std::optional<std::vector<std::optional<std::string>>>& texts) {
  if (!texts) return;
  terminal::TextArray items;
  items.reserve(texts->size());
  for (const std::optional<std::string>& text : *texts) {
    // The library's lists of texts hold no null items: an absent one is left out.
    if (text) items.emplace_back(utf8ToBstr(*text));
  }
  object.put(place, std::move(items));
}

void putObject(LibraryRecord& object, int place, std::shared_ptr<terminal::LibraryObject> nested) {
  object.put(place, std::move(nested));
}

void putObjects(LibraryRecord& object, int place, terminal::ObjectArray items) {
  object.put(place, std::move(items));
}

std::string getText(const LibraryRecord& object, int place) {
  // `v` is a local copy that has to outlive `text`, which points into it.
  const PropertyValue v = object.get(place);
  const auto* text = std::get_if<terminal::ComText>(&v);
  return bstrToUtf8(text ? std::optional<terminal::ComText>(*text) : std::nullopt);
}

std::int32_t getInt32(const LibraryRecord& object, int place) {
  const PropertyValue v = object.get(place);
  const auto* i = std::get_if<std::int32_t>(&v);
  return i ? *i : 0;
}

void warnEnumerationOutOfRange(const char* field, std::int32_t value) {
  qWarning("[Terminal] %s: the library gave %d, which is not one of its values; the field is left out", field,
           static_cast<int>(value));
}

std::shared_ptr<LibraryRecord> getObject(const LibraryRecord& object, int place) {
  const PropertyValue v = object.get(place);
  const auto* nested = std::get_if<std::shared_ptr<terminal::LibraryObject>>(&v);
  return nested ? terminal::queryInterface<LibraryRecord>(*nested) : nullptr;
}

std::optional<std::vector<std::shared_ptr<LibraryRecord>>> getObjects(const LibraryRecord& object, int place) {
  const PropertyValue v = object.get(place);
  const auto* items = std::get_if<terminal::ObjectArray>(&v);
  if (!items) return std::nullopt;
  std::vector<std::shared_ptr<LibraryRecord>> records;
  records.reserve(items->size());
  // A null item keeps its place here, so the result is as long as the library's list; getRecords
  // drops the items its converter returns nothing for.
  for (const auto& item : *items) records.push_back(terminal::queryInterface<LibraryRecord>(item));
  return records;
}

std::optional<std::vector<std::optional<std::string>>> getTexts(const LibraryRecord& object, int place) {
  const PropertyValue v = object.get(place);
  const auto* items = std::get_if<terminal::TextArray>(&v);
  if (!items) return std::nullopt;
  std::vector<std::optional<std::string>> texts;
  for (const auto& item : *items) {
    // Null texts are left out, so positions can shift: "a", null, "b" becomes "a", "b".
    if (item) texts.push_back(bstrToUtf8(item));
  }
  return texts;
}

}  // namespace bridge
}  // namespace kestrio::host
