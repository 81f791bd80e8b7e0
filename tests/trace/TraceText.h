#pragma once

// Traces written by hand for the reader's tests, line by line in the
// recorder's format, with times given as microseconds after 04:41:20.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

class CTraceText {
public:
    static constexpr const char* HEADER = "# marvane trace 1 marvane-cli 1.0.0 zone +0800 CST\n";

    static std::string Stamp(int64_t us)
    {
        const int64_t seconds = 4 * 3600 + 41 * 60 + 20 + us / 1000000;
        char text[40];
        std::snprintf(text, sizeof text, "2026-12-21T%02d:%02d:%02d.%06d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                      static_cast<int>(us % 1000000));
        return text;
    }

    CTraceText& Note(int64_t us, std::string_view note)
    {
        m_strText += Stamp(us) + " # " + std::string(note) + "\n";
        return *this;
    }

    // Lines of 16 bytes at most, all with the same time, as one write or read.
    CTraceText& Data(int64_t us, char kind, std::string_view bytes, const std::set<std::size_t>& masked = {})
    {
        for (std::size_t start = 0; start < bytes.size(); start += 16) {
            std::string hex, shown;
            for (std::size_t i = start; i < std::min(bytes.size(), start + 16); ++i) {
                const auto byte = static_cast<unsigned char>(bytes[i]);
                char pair[4];
                std::snprintf(pair, sizeof pair, "%02x", byte);
                hex += (hex.empty() ? "" : " ") + (masked.count(i) ? std::string("**") : std::string(pair));
                shown += masked.count(i) ? '*' : byte >= 0x20 && byte <= 0x7e ? static_cast<char>(byte) : '.';
            }
            hex.resize(47, ' ');
            m_strText += Stamp(us) + " " + kind + " " + hex + "  |" + shown + "|\n";
        }
        return *this;
    }

    CTraceText& Line(std::string_view line)
    {
        m_strText += std::string(line) + "\n";
        return *this;
    }

    std::string Text(bool bHeader = true) const { return (bHeader ? HEADER : "") + m_strText; }

private:
    std::string m_strText;
};

// A PTER sentence with the checksum the rule gives (or `digits` when given).
inline std::string Sentence(std::string_view body, const char* digits = nullptr)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + std::string(body) + (digits ? "*" + std::string(digits) + "\r\n" : std::string(tail));
}

// Update block `number` of `data` bytes (padded with 0x1A); `damage` is added
// to its sum byte.
inline std::string Block(int number, std::string_view data, int damage = 0)
{
    std::string block = {'\x01', static_cast<char>(number & 0xff), '\0'};
    block += data;
    block.resize(131, '\x1a');
    unsigned sum = 0;
    for (std::size_t i = 3; i < 131; ++i)
        sum += static_cast<unsigned char>(block[i]);
    block.push_back(static_cast<char>((sum + damage) & 0xff));
    return block;
}
