/*
 * Walks a byte stream one byte at a time through the states outside, tag, fields and checksum, and
 * marks the bytes of secret values. TakeByte moves the state and answers for one byte; EndTag
 * looks the finished tag up in the request table and loads its secret field numbers; SecretName
 * turns the current number into a label. Filter reads m_current right after TakeByte, so the label
 * must still stand when a secret byte is reported.
 */
#include "trace/protocol/SecretMask.h"

#include "terminal/protocol/ParamRequestTable.h"

#include <algorithm>

namespace {
// Longer than any tag the terminal knows: the rest of an over-long tag is
// not kept, and its fields are still counted.
constexpr std::size_t TAG_MAX = 32;
constexpr std::string_view CHECKSUM_NAME = "checksum";
constexpr int CHECKSUM_DIGITS = 2;

// The tag a request's values travel under: a read's answer, or the set itself.
std::string_view CarryingTag(const SParamRequest& request)
{
    // TakeByte does not store the "$", so the table's tag has to lose it too, or the search in
    // EndTag would not find it.
    std::string_view tag = request.readSentence ? request.answer : request.setTag;
    if (tag.starts_with('$'))
        tag.remove_prefix(1);
    return tag;
}

bool EndsSentence(uint8_t byte)
{
    return byte == '*' || byte == '\r' || byte == '\n';
}

bool IsHexDigit(uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}
}  // namespace

void CSecretMask::Filter(std::span<const uint8_t> bytes, std::span<uint8_t> mask,
                         std::vector<SMaskedCount>& counts)
{
    counts.clear();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool secret = TakeByte(bytes[i]);
        mask[i] = secret ? 1 : 0;
        if (!secret)
            continue;
        // Neighbouring secret bytes of one field share an entry: a four-byte password and its two
        // checksum digits in one piece give two entries, 4 and 2.
        if (counts.empty() || counts.back().field != m_current)
            counts.push_back({m_current, 0});
        ++counts.back().count;
    }
}

bool CSecretMask::TakeByte(uint8_t byte)
{
    if (byte == '$') {
        m_part = EPart::Tag;
        m_strTag.clear();
        m_current = {};
        m_bSentenceMasked = false;
        return false;
    }
    switch (m_part) {
    case EPart::Outside:
        return false;
    case EPart::Tag:
        if (byte == ',')
            EndTag();
        else if (EndsSentence(byte))
            m_part = EPart::Outside;
        else if (m_strTag.size() < TAG_MAX)
            m_strTag += static_cast<char>(byte);
        return false;
    case EPart::Checksum:
        if (!IsHexDigit(byte)) {
            m_part = EPart::Outside;
            m_current = {};
            return false;
        }
        // m_current stays set after the last digit, because Filter still has to count that byte
        // under it.
        if (--m_nChecksumLeft == 0)
            m_part = EPart::Outside;
        return true;
    case EPart::Fields:
        break;
    }
    if (EndsSentence(byte)) {
        m_part = EPart::Outside;
        m_current = {};
        // An empty secret field masks no byte, so m_bSentenceMasked stays false and the digits
        // after "*" remain readable.
        if (byte == '*' && m_bSentenceMasked) {
            m_part = EPart::Checksum;
            m_nChecksumLeft = CHECKSUM_DIGITS;
            m_current = CHECKSUM_NAME;
        }
        return false;
    }
    if (byte == ',') {
        m_current = SecretName(++m_nField);
        return false;
    }
    m_bSentenceMasked = m_bSentenceMasked || !m_current.empty();
    return !m_current.empty();
}

// The byte that ended the tag is the first comma: field 1 follows.
void CSecretMask::EndTag()
{
    m_part = EPart::Fields;
    m_secretFields.clear();
    m_names.clear();
    for (const SParamRequest& request : PARAM_REQUESTS) {
        // The first matching row decides, even if it has no secret field; with no match the lists
        // stay empty and nothing in the sentence is masked.
        if (m_strTag.find(CarryingTag(request)) == std::string::npos)
            continue;
        for (const SParamField& field : request.fields) {
            if (field.secret) {
                m_secretFields.push_back(field.position);
                m_names.push_back(field.cliLabel);
            }
        }
        break;
    }
    m_nField = 1;
    m_current = SecretName(m_nField);
}

std::string_view CSecretMask::SecretName(int field) const
{
    const auto it = std::find(m_secretFields.begin(), m_secretFields.end(), field);
    return it == m_secretFields.end() ? std::string_view{} : m_names[it - m_secretFields.begin()];
}
