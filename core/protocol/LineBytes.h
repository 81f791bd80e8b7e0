#pragma once

// Bytes handed to the line, with their length checked when they are made, so
// that a send can never be too long: a constant command that does not fit
// fails to compile, a fixed-size buffer is checked by its type, and bytes
// built at run time go through From, whose empty answer the sender must
// handle (a set sentence that would not fit is refused with its outcome).
//
// A CBoundedBytes only views the bytes: the writer copies them at once, so
// they need to live no longer than the call they are handed to.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

template <std::size_t MAX>
class CBoundedBytes {
public:
    // A command known when the program is built: 1..MAX bytes or no program.
    consteval CBoundedBytes(std::string_view text) : m_bytes(text)
    {
        if (text.empty() || text.size() > MAX)
            throw "a line command holds 1 to MAX bytes";
    }
    template <std::size_t N>
    consteval CBoundedBytes(const char (&literal)[N]) : CBoundedBytes(std::string_view(literal, N - 1))
    {
    }
    // A buffer whose size its type fixes, such as a firmware block.
    template <std::size_t N>
        requires(N >= 1 && N <= MAX)
    explicit CBoundedBytes(const std::array<uint8_t, N>& buffer)
        : m_bytes(reinterpret_cast<const char*>(buffer.data()), N)
    {
    }
    // One control byte (it must outlive the call it is handed to).
    static CBoundedBytes Byte(const uint8_t& byte)
    {
        return CBoundedBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1), SChecked{});
    }
    // Bytes built at run time: empty when they are none or more than MAX.
    static std::optional<CBoundedBytes> From(std::string_view bytes)
    {
        if (bytes.empty() || bytes.size() > MAX)
            return std::nullopt;
        return CBoundedBytes(bytes, SChecked{});
    }
    // What fits a smaller bound fits a larger one.
    template <std::size_t OTHER>
        requires(OTHER < MAX)
    CBoundedBytes(const CBoundedBytes<OTHER>& smaller) : m_bytes(smaller.View())
    {
    }

    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(m_bytes.data()); }
    int Count() const { return static_cast<int>(m_bytes.size()); }
    std::string_view View() const { return m_bytes; }

private:
    struct SChecked {};
    explicit constexpr CBoundedBytes(std::string_view checked, SChecked) : m_bytes(checked) {}
    std::string_view m_bytes;
};
