// The messages of the console program are format strings whose only placeholders are
// "%s" (and "%d" in the banner); each is replaced by the next argument, as text.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace torvanel {

inline std::string format(std::string_view fmt, std::span<const std::string_view> args) {
    size_t size = fmt.size();
    for (std::string_view arg : args)
        size += arg.size();
    std::string out;
    out.reserve(size);
    auto next = args.begin();
    size_t from = 0; // the text since the last placeholder, not yet written
    for (size_t i = fmt.find('%'); i != std::string_view::npos; i = fmt.find('%', i)) {
        if (i + 1 < fmt.size() && (fmt[i + 1] == 's' || fmt[i + 1] == 'd') && next != args.end()) {
            out.append(fmt.substr(from, i - from));
            out.append(*next++);
            i += 2;
            from = i;
        } else {
            ++i; // a '%' of the text itself
        }
    }
    out.append(fmt.substr(from));
    return out;
}

inline std::string format(std::string_view fmt, std::initializer_list<std::string_view> args) {
    return format(fmt, std::span<const std::string_view>(args.begin(), args.size()));
}

} // namespace torvanel
