// Set sentences built from arbitrary field texts: either a well-formed
// sentence of at most 255 bytes whose checksum matches, or a refusal exactly
// when it would not fit, and a report built the same way reads back field
// for field. The leading-number reader used by the range checks
// must agree with the C library's reading, clamped to the int range.

#include "FuzzInput.h"
#include "FuzzTarget.h"

#include "FuzzFakes.h"

#include "terminal/protocol/PterReplyParser.h"
#include "terminal/protocol/PterSentence.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string ExpectedBody(std::string_view tag, const std::vector<std::string>& fields)
{
    std::string body(tag);
    for (const std::string& field : fields)
        body += "," + field;
    return body;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // lower case or anything else is malformed
}

void CheckSentence(std::string_view tag, const std::vector<std::string>& fields)
{
    const std::string body = ExpectedBody(tag, fields);
    const auto sentence = BuildPterSentence(tag, fields);
    const bool fits = 1 + body.size() + 5 <= PTER_MAX_SENTENCE;
    FUZZ_CHECK(sentence.has_value() == fits);
    if (!sentence)
        return;
    const std::string& s = *sentence;
    FUZZ_CHECK(s.size() == body.size() + 6);
    FUZZ_CHECK(s.front() == '$');
    FUZZ_CHECK(s.compare(1, body.size(), body) == 0);
    FUZZ_CHECK(s.compare(s.size() - 5, 1, "*") == 0);
    FUZZ_CHECK(s.compare(s.size() - 2, 2, "\r\n") == 0);
    const int hi = HexValue(s[s.size() - 4]);
    const int lo = HexValue(s[s.size() - 3]);
    FUZZ_CHECK(hi >= 0 && lo >= 0);
    FUZZ_CHECK((hi << 4 | lo) == PterChecksum(body));
}

void CheckLeadingNumber(const std::string& text)
{
    // strtol stops at a zero byte, so compare on the text up to the first one.
    const std::string upToZero = text.substr(0, text.find('\0'));
    errno = 0;
    const long long libc = std::strtoll(upToZero.c_str(), nullptr, 10);
    const long long clamped = std::clamp<long long>(libc, -INT_MAX, INT_MAX);
    FUZZ_CHECK(ReadLeadingNumber(text) == clamped);
}

// A report built from field texts that the senders' check lets through comes
// back through the reply parser field for field: present when 1 to 50 bytes,
// else the member keeps its value.
void CheckRoundTrip(const std::vector<std::string>& fields)
{
    for (const std::string& field : fields)
        if (FindUnsendableCharacter(field))
            return;
    const auto sentence = BuildPterSentence("PTER002", fields);
    if (!sentence)
        return;
    CLatin1Codec codec;
    const int nLanguage = 1;
    CFuzzParamPage page(nLanguage, codec);
    for (ParamField member : PARAM_FIELDS)
        page.m_members.*member = "old";
    CPterReplyParser parser(page);
    int handled = 0;
    for (char c : *sentence)
        handled += parser.CollectPterByte(static_cast<uint8_t>(c)) == 0;
    FUZZ_CHECK(handled == 1);
    for (std::size_t k = 0; k < PARAM_FIELD_COUNT; ++k) {
        const bool present = k < fields.size() && !fields[k].empty() &&
                             fields[k].size() <= CPterReplyParser::FIELD_MAX;
        FUZZ_CHECK(page.m_members.*PARAM_FIELDS[k] == (present ? fields[k] : "old"));
    }
}

}  // namespace

MARVANE_FUZZ_TARGET(fuzz_pter_builder)
{
    CFuzzInput in(data, size);
    const uint8_t tagChoice = in.Byte();
    std::string tag;
    if (tagChoice % 3 == 0)
        tag = PTER_TAG_SET_PARAMS;
    else if (tagChoice % 3 == 1)
        tag = PTER_TAG_SET_WIFI;
    else
        tag = in.Bytes(12);

    const std::size_t count = in.Byte() % 14;
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < count; ++i)
        fields.push_back(in.Bytes(80));

    CheckSentence(tag, fields);
    CheckRoundTrip(fields);
    for (const std::string& field : fields)
        CheckLeadingNumber(field);
    return 0;
}
