#pragma once
// The one JSON type for records, documents and messages. Insertion order is kept
// because key order is part of the stored records' format.
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// The JSON type's heavy members (the type itself, its object map and array, the parser for
// the two character inputs in use, the serializer, the exceptions' builders) are
// compiled once, in json.cpp; every other file only declares them. Without this
// each file that parses, dumps or indexes a document compiled its own copy.
// The compiler still reads inline members it may inline, but emits none of them.
#define KESTRIO_JSON_TEMPLATES(EXTERN)                                                       \
  EXTERN template class nlohmann::basic_json<nlohmann::ordered_map>;                        \
  EXTERN template struct nlohmann::ordered_map<std::string, Json, std::less<>,              \
                                               std::allocator<std::pair<const std::string, Json>>>; \
  EXTERN template class nlohmann::detail::iter_impl<const Json>;                            \
  EXTERN template class std::vector<Json>;                                                  \
  EXTERN template class nlohmann::detail::serializer<Json>;                                 \
  EXTERN template class nlohmann::detail::json_sax_dom_parser<Json>;                        \
  EXTERN template class nlohmann::detail::json_sax_dom_callback_parser<Json>;               \
  KESTRIO_JSON_PARSER(EXTERN, nlohmann::detail::iterator_input_adapter<const char*>)        \
  KESTRIO_JSON_PARSER(EXTERN, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>) \
  KESTRIO_JSON_ERROR(EXTERN, type_error, const Json*)                                       \
  KESTRIO_JSON_ERROR(EXTERN, type_error, std::nullptr_t)                                    \
  KESTRIO_JSON_ERROR(EXTERN, out_of_range, const Json*)                                     \
  KESTRIO_JSON_ERROR(EXTERN, out_of_range, std::nullptr_t)                                  \
  KESTRIO_JSON_ERROR(EXTERN, invalid_iterator, const Json*)                                 \
  KESTRIO_JSON_ERROR(EXTERN, other_error, std::nullptr_t)                                   \
  EXTERN template nlohmann::detail::parse_error nlohmann::detail::parse_error::create<std::nullptr_t, 0>( \
      int, const nlohmann::detail::position_t&, const std::string&, std::nullptr_t);

// Text from a std::string parses through its iterators; from a literal, a
// const char* or a QByteArray through plain pointers.
#define KESTRIO_JSON_PARSER(EXTERN, INPUT)                                                   \
  EXTERN template class nlohmann::detail::lexer<Json, INPUT>;                               \
  EXTERN template class nlohmann::detail::parser<Json, INPUT>;                              \
  EXTERN template bool nlohmann::detail::parser<Json, INPUT>::sax_parse_internal(           \
      nlohmann::detail::json_sax_dom_parser<Json>*);                                        \
  EXTERN template bool nlohmann::detail::parser<Json, INPUT>::sax_parse_internal(           \
      nlohmann::detail::json_sax_dom_callback_parser<Json>*);

#define KESTRIO_JSON_ERROR(EXTERN, ERROR, CONTEXT)                                           \
  EXTERN template nlohmann::detail::ERROR nlohmann::detail::ERROR::create<CONTEXT, 0>(      \
      int, const std::string&, CONTEXT);

KESTRIO_JSON_TEMPLATES(extern)
