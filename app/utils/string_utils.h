#pragma once
// Tolerant readings of loosely typed JSON values, item names and printable text.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kestrio/json.h"

namespace kestrio {

// A decimal or exponent literal with optional sign, or NaN / Infinity with optional
// sign, after trimming white space; none for anything else (hex included).
std::optional<double> parseDouble(std::string_view text);
// An optionally signed decimal or 0x-hexadecimal 64-bit integer after trimming;
// none when it does not parse or does not fit.
std::optional<std::int64_t> parseInt64(std::string_view text);

// Integers as they are, other numbers truncated toward zero (non-finite or out of
// range: the default), texts parsed as by parseInt64; anything else the default.
std::int64_t safeInt(const Json& value, std::int64_t defaultValue = 0);
// Numbers as doubles, texts parsed as by parseDouble; anything else the default.
double safeFloat(const Json& value, double defaultValue = 0.0);
// Booleans as they are, numbers true unless zero, the texts true/1/yes and
// false/0/no in any case; anything else the default.
bool safeBool(const Json& value, bool defaultValue = false);

// The text form of a number as the JSON readers use it: integers as digits, doubles
// in their shortest round-trip form, always with a fractional part (3.0, 0.1).
std::string numberText(const Json& number);

// (name, second-language name); the second falls back to the first, none reads "".
std::pair<std::string, std::string> genName(const Json& name, const Json& lan2);
// The names with the sub-price's size, "(Large) Coke" when its prefix is true, else
// "Coke (Large)". A prefix that is not a boolean counts as false.
std::pair<std::string, std::string> genFullName(const Json& name, const Json& lan2, const Json& subPrice);

// Whether the text holds an emoji code point (pictographs, symbols, variation
// selectors, the zero-width joiner).
bool hasEmoji(const QString& text);
// Keeps what the receipt printers can print (ASCII, CJK, full-width forms, emoji);
// every other code point becomes one "?".
QString sanitizePrintable(const QString& text);
// Every character but the control characters, which become "?": what a PDF shows, whose
// fonts hold every script.
QString withoutControls(const QString& text);

// "Table <name>", or the name alone when it already says so ("Table 9", "table 9"), so
// a table named that way does not read "Table Table 9".
QString tableLabel(const QString& name);
std::string tableLabel(const std::string& name);

// A phone's display form: ten digits as "(555) 123-4567"; eleven starting with 1 drop the
// 1 first; anything else exactly as received.
QString formatPhoneNumber(const QString& number);

// A label's text for a button or tab, whose "&" would otherwise mark a shortcut letter
// ("Noodles & Rice" read "Noodles _Rice").
QString literalButtonText(QString text);

}  // namespace kestrio
