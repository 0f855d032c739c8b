/*
 * Expands a small set of wsprintf placeholders from a typed argument list and writes numbers in
 * hexadecimal. Wsprintf and FormatUnbounded share one formatter and differ only in the length
 * limit they pass it.
 */
#include "platform/text/Format.h"

#include <charconv>

namespace corvane {
namespace {

void AppendNumber(std::string& out, long number) {
  // 24 characters hold any 64-bit long, at most 20 with its sign, so to_chars cannot run out of
  // room.
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  (void)ec;
  out.append(digits, end);
}

std::string Format(std::string_view format, std::initializer_list<FormatArg> args,
                   std::size_t limit) {
  std::string out;
  const FormatArg* next = args.begin();
  // Arguments are used up in order, even by a placeholder of another kind; once they run out, a
  // placeholder adds nothing.
  auto take = [&]() -> const FormatArg* { return next != args.end() ? next++ : nullptr; };
  for (std::size_t i = 0; i < format.size() && out.size() < limit; ++i) {
    char c = format[i];
    // A lone % at the end is kept, so "100%" stays as it is.
    if (c != '%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    char kind = format[++i];
    if (kind == 'l' && i + 1 < format.size() && format[i + 1] == 'd') {
      kind = 'd';
      ++i;
    }
    const FormatArg* arg = nullptr;
    switch (kind) {
      case 's':
        // A text argument is a C string to wsprintf: it ends at its first zero byte.
        if ((arg = take()))
          if (auto* text = std::get_if<std::string_view>(&arg->value()))
            out.append(text->substr(0, text->find('\0')));
        break;
      case 'c':
        if ((arg = take())) {
          if (auto* ch = std::get_if<char>(&arg->value()))
            out.push_back(*ch);
          else if (auto* n = std::get_if<long>(&arg->value()))
            out.push_back(static_cast<char>(*n));
        }
        break;
      case 'd':
        if ((arg = take())) {
          // Stays 0 for a text argument. A char counts as unsigned, so byte E9h gives 233 and not
          // -23.
          long n = 0;
          if (auto* num = std::get_if<long>(&arg->value()))
            n = *num;
          else if (auto* ch = std::get_if<char>(&arg->value()))
            n = static_cast<unsigned char>(*ch);
          AppendNumber(out, n);
        }
        break;
      case '%':
        out.push_back('%');
        break;
      // No argument is taken here: "%5d" comes out as "%5d", and the next placeholder gets the
      // argument.
      default:  // not a placeholder of ours: kept as written
        out.push_back('%');
        out.push_back(kind);
        break;
    }
  }
  // The loop checks the limit only between steps, so one long %s can overshoot it.
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace

std::string Wsprintf(std::string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, args, kMessageBufferSize - 1);
}

std::string FormatUnbounded(std::string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, args, std::string::npos);
}

std::string HexText(uint64_t value, int minDigits) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The body runs at least once, so 0 gives "0". Digits come lowest first and go in at the front:
  // 1Ah gives "A", then "1A", and minDigits 4 pads it to "001A".
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < minDigits)
    text.insert(0, static_cast<std::size_t>(minDigits) - text.size(), '0');
  return text;
}

}  // namespace corvane
