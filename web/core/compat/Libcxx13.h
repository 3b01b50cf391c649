#pragma once
// Forced into every source of the WebAssembly build (-include). The C++ library that Debian's
// emscripten ships (libc++ 13) lacks two C++20/C++17 pieces the shared sources use: std::bit_cast
// and std::to_chars for floating types. Both are supplied here with the standard's meaning; with a
// library that has them this header adds nothing.

#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <charconv>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

// The standard defines this form as printf's with "%.<precision>g" (general), "%.<precision>e"
// (scientific) or "%.<precision>f" (fixed) in the C locale; the C library's printf converts
// exactly.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    const char* pattern = format == chars_format::scientific ? "%.*e"
                          : format == chars_format::fixed    ? "%.*f"
                                                             : "%.*g";
    char buffer[400];
    const int length = snprintf(buffer, sizeof buffer, pattern, precision, value);
    if (length < 0 || length >= static_cast<int>(sizeof buffer) || length > last - first)
        return {last, errc::value_too_large};
    memcpy(first, buffer, static_cast<size_t>(length));
    return {first + length, errc{}};
}

} // namespace std
#endif
