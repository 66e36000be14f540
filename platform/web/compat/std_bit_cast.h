// The browser toolchain's C++ library predates std::bit_cast; its compiler has the builtin that
// the standard one is made of. Included ahead of every source of the browser build.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast needs types of one size");
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
