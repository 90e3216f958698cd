/*
 * Parses JSON text into a Json value in one forward pass, with Json::parse as the fallback. The
 * parser recurses through value, object and array, which share one cursor. When any of them
 * returns false the whole attempt is dropped, and parseJsonText starts again from the first byte
 * with Json::parse. A false therefore means only "not handled here": the text may be invalid,
 * nested too deeply or hold a number outside a double's range.
 */
#include "app/platform/supabase/json_text.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrio::supabase {
namespace {

// Bounds the recursion and so the stack. The outermost container has depth 1; 200 nested ones pass
// and the 201st is left to Json::parse.
constexpr int kJsonTextMaxDepth = 200;

// Each parsing method starts with p_ on the first character of its item and, on success, leaves it
// just past the last. After a false, neither p_ nor the output may be used. The text is borrowed
// and must outlive the parser.
class JsonTextParser {
 public:
  JsonTextParser(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool document(Json& out) {
    skipSpace();
    if (!value(out, nullptr, 0)) return false;
    skipSpace();
    // Anything left after the value, as in "1 2", is a failure.
    return p_ == end_;
  }

 private:
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(const char* word, size_t n) {
    // The length is compared first, so a text cut off as "tr" is not read past its end.
    if (static_cast<size_t>(end_ - p_) < n || std::string_view(p_, n) != std::string_view(word, n)) return false;
    p_ += n;
    return true;
  }

  // `sibling`: the object before this value in its array, whose keys this object's often
  // repeat in the same order; a key equal to the sibling's at its place, after a run of
  // such keys, cannot repeat an earlier key of this object.
  bool value(Json& out, const Json::object_t* sibling, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return object(out, sibling, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        if (!literal("true", 4)) return false;
        out = true;
        return true;
      case 'f':
        if (!literal("false", 5)) return false;
        out = false;
        return true;
      case 'n':
        if (!literal("null", 4)) return false;
        out = nullptr;
        return true;
      // Takes every other character too; number refuses whatever cannot begin a number, such as
      // the "]" after a trailing comma.
      default: return number(out);
    }
  }

  bool object(Json& out, const Json::object_t* sibling, int depth) {
    if (depth > kJsonTextMaxDepth) return false;
    ++p_;
    out = Json::object();
    Json::object_t& obj = out.get_ref<Json::object_t&>();
    // Its keys are const, so a growing object copies them: room for the sibling's keys.
    obj.reserve(sibling ? sibling->size() : 4);
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    bool likeSibling = sibling != nullptr;
    for (size_t i = 0;; ++i) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string key;
      if (!string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      // Once false it stays false for this object. After a sibling with keys id and name, an
      // object with id, name and x skips the search for the first two; x is past the sibling's end
      // and is compared with both. Skipping is sound because the sibling's own keys are all
      // different.
      likeSibling = likeSibling && i < sibling->size() && (sibling->begin() + static_cast<std::ptrdiff_t>(i))->first == key;
      Json* slot = nullptr;
      if (!likeSibling) {
        for (auto& [k, v] : obj) {
          if (k == key) {
            slot = &v;
            break;
          }
        }
      }
      if (slot) {
        // A repeated key keeps its first place and takes the last value: {"a":1,"b":2,"a":3} gives
        // a = 3, then b = 2.
        Json again;
        if (!value(again, nullptr, depth)) return false;
        *slot = std::move(again);
      } else {
        // Appends straight to the underlying container, which does not look for an equal key; the
        // steps above have ruled one out. The value is then parsed in place, and the reference
        // holds because nothing adds to this object meanwhile.
        obj.Json::object_t::Container::emplace_back(std::move(key), Json());
        if (!value(obj.back().second, nullptr, depth)) return false;
      }
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      // The loop now demands a quote, so a comma before "}" fails.
      ++p_;
      skipSpace();
    }
  }

  bool array(Json& out, int depth) {
    if (depth > kJsonTextMaxDepth) return false;
    ++p_;
    out = Json::array();
    Json::array_t& arr = out.get_ref<Json::array_t&>();
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      // Found anew for each item, because push_back may move the elements. The item is parsed
      // outside the array, so the pointer stays valid while it is in use.
      const Json::object_t* sibling =
          !arr.empty() && arr.back().is_object() ? &arr.back().get_ref<const Json::object_t&>() : nullptr;
      Json item;
      if (!value(item, sibling, depth)) return false;
      arr.push_back(std::move(item));
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Moves p_ only when all four digits are good: "00e9" gives 0xE9.
  bool hex4(unsigned* cp) {
    if (end_ - p_ < 4) return false;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(p_[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    p_ += 4;
    *cp = v;
    return true;
  }

  // Expects a code point that is no surrogate and at most 0x10FFFF, which string ensures. For
  // example 0x20AC takes three bytes: E2 82 AC.
  static void appendUtf8(unsigned cp, std::string& s) {
    if (cp < 0x80) {
      s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // One well-formed UTF-8 sequence from p_ (RFC 3629: no overlong forms, no surrogates,
  // nothing above U+10FFFF), the bytes Json::parse takes.
  bool utf8Sequence() {
    const auto b = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    // Checks the bound before reading the byte. Callers join the tests with &&, so a cut-off
    // sequence stops at its first missing byte.
    const auto tail = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
      return p_ + i < end_ && b(i) >= lo && b(i) <= hi;
    };
    const unsigned c = b(0);
    int n = 0;
    // The narrower second-byte ranges do the exclusions: E0 80 would spell a small value in three
    // bytes, ED A0 would begin a surrogate, and F4 90 would pass U+10FFFF. Lead bytes that match
    // no branch leave n at 0.
    if (c >= 0xC2 && c <= 0xDF) n = tail(1) ? 2 : 0;
    else if (c == 0xE0) n = tail(1, 0xA0) && tail(2) ? 3 : 0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = tail(1) && tail(2) ? 3 : 0;
    else if (c == 0xED) n = tail(1, 0x80, 0x9F) && tail(2) ? 3 : 0;
    else if (c == 0xF0) n = tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
    else if (c >= 0xF1 && c <= 0xF3) n = tail(1) && tail(2) && tail(3) ? 4 : 0;
    else if (c == 0xF4) n = tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
    if (n == 0) return false;
    p_ += n;
    return true;
  }

  bool string(std::string& s) {
    ++p_;
    // Start of the bytes not yet copied. Plain text is appended in one piece at the next escape or
    // closing quote, so ab\ncd is added as "ab", a newline and "cd".
    const char* run = p_;
    for (;;) {
      if (p_ == end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        s.append(run, p_);
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c < 0x80 && c != '\\') {
        ++p_;
        continue;
      }
      if (c >= 0x80) {
        if (!utf8Sequence()) return false;
        continue;
      }
      s.append(run, p_);
      if (++p_ == end_) return false;
      const char e = *p_++;
      switch (e) {
        case '"': s.push_back('"'); break;
        case '\\': s.push_back('\\'); break;
        case '/': s.push_back('/'); break;
        case 'b': s.push_back('\b'); break;
        case 'f': s.push_back('\f'); break;
        case 'n': s.push_back('\n'); break;
        case 'r': s.push_back('\r'); break;
        case 't': s.push_back('\t'); break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(&cp)) return false;
          // A low surrogate may only follow a high one, so one standing first is refused.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(cp, s);
          break;
        }
        default: return false;
      }
      // Copying resumes after the escape, which has already been added in decoded form.
      run = p_;
    }
  }

  // As Json::parse: an integer that fits as unsigned (or, negative, as signed) keeps its
  // kind, anything else is a double; one out of a double's range is left to Json::parse.
  bool number(Json& out) {
    // The grammar is checked by hand first, because from_chars also takes forms JSON forbids, such
    // as "1." or "01".
    const char* start = p_;
    bool negative = false;
    if (p_ < end_ && *p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_) return false;
    // A leading zero ends the integer part: for "01" the caller then meets the "1" where a
    // separator or the end must be, and fails.
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return false;
    }
    // Decided by spelling, not value: 1.0 and 1e2 become doubles.
    bool integer = true;
    if (p_ < end_ && *p_ == '.') {
      integer = false;
      ++p_;
      const char* digits = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == digits) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      const char* digits = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      if (p_ == digits) return false;
    }
    if (integer) {
      if (negative) {
        std::int64_t v = 0;
        const auto r = std::from_chars(start, p_, v);
        if (r.ec == std::errc() && r.ptr == p_) {
          out = v;
          return true;
        }
      } else {
        // One past the unsigned maximum, 18446744073709551616, does not fit and falls through to
        // the double below.
        std::uint64_t v = 0;
        const auto r = std::from_chars(start, p_, v);
        if (r.ec == std::errc() && r.ptr == p_) {
          out = v;
          return true;
        }
      }
    }
    double d = 0;
    const auto r = std::from_chars(start, p_, d);
    if (r.ec != std::errc() || r.ptr != p_) return false;
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

// On false, *out may hold a partly built value, so callers must discard it.
bool parseJsonTextDirect(const char* begin, const char* end, Json* out) {
  return JsonTextParser(begin, end).document(*out);
}

Json parseJsonText(const char* begin, const char* end) {
  Json out;
  if (parseJsonTextDirect(begin, end, &out)) return out;
  // Reports invalid text as a discarded value instead of throwing, so callers test is_discarded().
  return Json::parse(begin, end, nullptr, false);
}

}  // namespace kestrio::supabase
