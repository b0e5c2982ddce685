/*
 * Small byte-wise text helpers that build a new string and leave their argument alone. Case is
 * changed by ASCII range, so the locale plays no part.
 */
#include "modUtil.h"

#include <limits>

std::string PadNulls(std::string_view Text) {
    std::string result(Text);
    if (result.size() < NameFieldWidth) result.resize(NameFieldWidth, '\0');
    return result;
}

std::string TrimNulls(std::string_view Text) {
    std::string result(Text);
    // Zero bytes turn into spaces before the trim, so padding goes but inner ones stay visible:
    // "AB", zero, "C" gives "AB C".
    for (char& c : result)
        if (c == '\0') c = ' ';
    std::size_t end = result.find_last_not_of(' ');
    // npos means the text was empty or all spaces, and the result is then empty.
    result.erase(end == std::string::npos ? 0 : end + 1);
    return result;
}

std::string UpperCase(std::string_view Text) {
    std::string result(Text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string LowerCase(std::string_view Text) {
    std::string result(Text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::int32_t Val(std::string_view Text) {
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ') ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range, so a
    // long run of digits cannot overflow.
    std::int64_t value = 0;
    // This is 2147483648, the magnitude of the lowest 32-bit value, so "-2147483648" is still read
    // exactly.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    // Further digits are consumed but ignored: "99999999999" stops growing at 9999999999 and is
    // clamped to 2147483647 below.
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i)
        if (value <= limit) value = value * 10 + (Text[i] - '0');
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
