#pragma once

// Reads a fuzzer's input as a stream of small decisions. Past the end every
// read gives zeros, so a target never needs to check the length itself; Done()
// ends its action loop.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CFuzzInput {
public:
    CFuzzInput(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Done() const { return m_pos >= m_size; }

    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }

    // A length-prefixed run of raw bytes, at most maxLen long.
    std::string Bytes(std::size_t maxLen)
    {
        const std::size_t want = maxLen == 0 ? 0 : Byte() % (maxLen + 1);
        const std::size_t take = std::min(want, m_size - std::min(m_pos, m_size));
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), take);
        m_pos += take;
        return out;
    }

    // Everything not read yet, in place: valid as long as the input.
    std::string_view Rest()
    {
        const std::size_t from = std::min(m_pos, m_size);
        m_pos = m_size;
        return {reinterpret_cast<const char*>(m_data + from), m_size - from};
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
