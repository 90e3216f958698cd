/*
 * Carries text, flag, number and text-list members of a message to and from ReplyValue. Reading an
 * absent member gives an empty ReplyValue; writing a value whose alternative is not the member's
 * type makes the member absent. The two list types differ at a null item: a list of plain texts
 * refuses it, a list of optional texts keeps it in place.
 */
#include "app/poslink2/field_tables/message_access.h"

namespace kestrio::poslink::access {

ReplyValue get(const std::optional<std::vector<std::string>>& v) { return reply::texts(v); }

ReplyValue get(const std::optional<std::vector<std::optional<std::string>>>& v) {
  if (!v) return {};
  FieldList list;
  list.reserve(v->size());
  // A null FieldValue holds an absent item's place, so three items read as three.
  for (const auto& item : *v) list.push_back(item ? FieldValue(*item) : FieldValue());
  return ReplyValue{FieldValue(std::move(list)), {}, {}};
}

void put(std::optional<std::string>& member, ReplyValue v) {
  const auto* t = v.value.get<std::string>();
  member = t ? std::optional<std::string>(*t) : std::nullopt;
}

void put(std::optional<bool>& member, ReplyValue v) {
  const auto* b = v.value.get<bool>();
  member = b ? std::optional<bool>(*b) : std::nullopt;
}

void put(std::optional<std::int64_t>& member, ReplyValue v) {
  const auto* n = v.value.get<std::int64_t>();
  member = n ? std::optional<std::int64_t>(*n) : std::nullopt;
}

void put(std::optional<std::vector<std::string>>& member, ReplyValue v) {
  const auto* list = v.value.get<FieldList>();
  if (list == nullptr) {
    member.reset();
    return;
  }
  // Filled aside and moved in last, so a throw below leaves the member as it was.
  std::vector<std::string> texts;
  texts.reserve(list->size());
  for (const FieldValue& item : *list) {
    const auto* t = item.get<std::string>();
    // The message's list holds texts only: an absent item cannot be sent.
    if (t == nullptr) throw NullValueError("an absent item in a list of texts");
    texts.push_back(*t);
  }
  member = std::move(texts);
}

void put(std::optional<std::vector<std::optional<std::string>>>& member, ReplyValue v) {
  const auto* list = v.value.get<FieldList>();
  if (list == nullptr) {
    member.reset();
    return;
  }
  std::vector<std::optional<std::string>> texts;
  texts.reserve(list->size());
  for (const FieldValue& item : *list) {
    const auto* t = item.get<std::string>();
    // Anything but a text becomes an absent item, and the list keeps its length.
    texts.push_back(t ? std::optional<std::string>(*t) : std::nullopt);
  }
  member = std::move(texts);
}

}  // namespace kestrio::poslink::access
