// Length-prefixed 8-bit strings as the host and the file format hold them:
// one length byte, then room for Capacity characters. The host receives the
// address of the whole field, so the layout is exact (no padding, no terminator).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Capacity>
struct CountedString {
    static_assert(Capacity >= 1 && Capacity <= 255, "a counted string holds 0..255 characters");
    static constexpr std::size_t capacity = Capacity;

    std::uint8_t Len = 0;
    char Chars[Capacity] = {};

    CountedString() = default;
    CountedString(std::string_view s) { assign(s); }  // NOLINT: implicit on purpose

    // Keeps as many characters as the field holds.
    void assign(std::string_view s) {
        std::size_t n = s.size() < Capacity ? s.size() : Capacity;
        if (n) std::memcpy(Chars, s.data(), n);
        Len = static_cast<std::uint8_t>(n);
    }
    template <std::size_t M>
    void assign(const CountedString<M>& s) { assign(s.view()); }

    // A length byte above the capacity (possible only from a misbehaving host)
    // never lets a reader run past the field.
    std::size_t size() const { return Len <= Capacity ? Len : Capacity; }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return std::string_view(Chars, size()); }
    std::string str() const { return std::string(view()); }

    bool operator==(std::string_view s) const { return view() == s; }
};

static_assert(sizeof(CountedString<255>) == 256);
static_assert(sizeof(CountedString<254>) == 255);
static_assert(sizeof(CountedString<250>) == 251);
static_assert(sizeof(CountedString<20>) == 21);
static_assert(alignof(CountedString<20>) == 1);

using String255 = CountedString<255>;
