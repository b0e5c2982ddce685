// The messages of the console program are format strings whose only placeholders are
// "%s" (and "%d" in the banner); each is replaced by the next argument, as text.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace torvanel {

inline std::string format(std::string_view fmt, std::span<const std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == 's' || fmt[i + 1] == 'd') &&
            next != args.end()) {
            out += *next++;
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

inline std::string format(std::string_view fmt, std::initializer_list<std::string_view> args) {
    return format(fmt, std::span<const std::string_view>(args.begin(), args.size()));
}

} // namespace torvanel
