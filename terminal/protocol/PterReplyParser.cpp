#include "terminal/protocol/PterReplyParser.h"

#include "terminal/protocol/ParamOutcome.h"

namespace {
constexpr uint8_t CR = 0x0D;

constexpr std::array<ParamField, 2> WIFI_FIELDS = {
    &SParsetMembers::m_strSSID,
    &SParsetMembers::m_strWifiPassword,
};

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}
}  // namespace

CPterReplyParser::CPterReplyParser(IParamPage& page) : m_page(page) {}

int CPterReplyParser::CollectPterByte(uint8_t byte)
{
    if (!m_bCollecting) {
        m_nPos = 0;
        if (byte == '$') {
            m_abSentence[m_nPos++] = byte;
            m_bCollecting = true;
        }
        return MORE_WANTED;
    }
    if (static_cast<std::size_t>(m_nPos) == SENTENCE_MAX) {
        Hunt();  // the byte that found the buffer full goes with the sentence
        return SENTENCE_IGNORED;
    }
    m_abSentence[m_nPos++] = byte;
    if (byte != CR)
        return MORE_WANTED;

    const bool isPter = Contains(Sentence(), "PTER");
    if (isPter)
        HandlePterReply();
    Hunt();
    return isPter ? REPLY_HANDLED : SENTENCE_IGNORED;
}

std::string_view CPterReplyParser::Sentence() const
{
    return {reinterpret_cast<const char*>(m_abSentence.data()), static_cast<std::size_t>(m_nPos)};
}

void CPterReplyParser::Hunt()
{
    m_bCollecting = false;
    m_nPos = 0;
}

void CPterReplyParser::HandlePterReply()
{
    const std::string_view sentence = Sentence();
    if (Contains(sentence, "$PTER004")) {
        Answered(TIMER_PARAM_SET);
    } else if (Contains(sentence, "$PTER008")) {
        Answered(TIMER_WIFI_SET);
    } else if (Contains(sentence, "$PTER002")) {
        TakeFields(sentence, PARAM_FIELDS);
        Answered(TIMER_PARAM_READ);
    } else if (Contains(sentence, "$PTER006")) {
        TakeFields(sentence, WIFI_FIELDS);
        Answered(TIMER_WIFI_READ);
    } else {
        m_page.OnOutcome({.kind = EParamOutcome::UnknownReply, .detail = sentence});
    }
    m_page.UpdateControls();
}

void CPterReplyParser::TakeFields(std::string_view sentence, std::span<const ParamField> members)
{
    SParsetMembers& values = m_page.Members();
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (const auto field = GetPterField(sentence, static_cast<int>(i + 1)))
            values.*members[i] = *field;
    }
}

void CPterReplyParser::Answered(ParamTimer request)
{
    StopRequestTimer(m_page, request);
    m_page.OnOutcome({.kind = EParamOutcome::Success, .request = request});
}

std::optional<std::string_view> CPterReplyParser::GetPterField(std::string_view sentence, int k)
{
    std::size_t start = 0;
    for (int commas = 0; commas < k; ++commas) {
        const std::size_t comma = sentence.find(',', start);
        if (comma == std::string_view::npos)
            return std::nullopt;
        start = comma + 1;
    }
    const std::size_t end = sentence.find_first_of(",*", start);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::size_t length = end - start;
    if (length == 0 || length > FIELD_MAX)
        return std::nullopt;
    return sentence.substr(start, length);
}
