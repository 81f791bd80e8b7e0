/*
 * Picks the terminal's replies out of the received bytes and shows them on the page.
 * CollectPterByte gathers a sentence from "$" to CR, and one containing "PTER" goes to
 * HandlePterReply. That writes the outcome text, stores any values read and stops the timer of the
 * request that was answered. The values reach the boxes through the UpdateControls call that ends
 * each handled reply.
 */
#include "terminal/PterReplyParser.h"

#include "terminal/ParamTexts.h"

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

CPterReplyParser::CPterReplyParser(IParamPage& page, const int& nLanguage,
                                   const ITextCodec& codec)
    : m_page(page), m_nLanguage(nLanguage), m_codec(codec)
{
}

// Bytes before a "$" are dropped. Inside a sentence another "$" is stored like any other byte, so
// only CR or a full buffer ends the collecting.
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
    // Tested before storing, so a sentence of exactly SENTENCE_MAX bytes, "$" and CR included,
    // still gets through.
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
    // Must come after the handling: Sentence() is a view of the first m_nPos bytes, and Hunt sets
    // that count to 0.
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
    using namespace ParamTexts;
    const std::string_view sentence = Sentence();
    if (Contains(sentence, "$PTER004")) {
        m_page.SetNote(PickText(PARAMS_SET_SUCCESS, m_nLanguage));
        StopRequestTimer(m_page, TIMER_PARAM_SET);
    } else if (Contains(sentence, "$PTER008")) {
        WriteWifiStatus(WIFI_SET_SUCCESS);
        StopRequestTimer(m_page, TIMER_WIFI_SET);
    } else if (Contains(sentence, "$PTER002")) {
        m_page.SetNote(PickText(PARAMS_READ_SUCCESS, m_nLanguage));
        TakeFields(sentence, PARAM_FIELDS);
        StopRequestTimer(m_page, TIMER_PARAM_READ);
    } else if (Contains(sentence, "$PTER006")) {
        WriteWifiStatus(WIFI_READ_SUCCESS);
        TakeFields(sentence, WIFI_FIELDS);
        StopRequestTimer(m_page, TIMER_WIFI_READ);
    } else {
        // No timer is stopped here, so the countdown of a pending request goes on.
        m_page.SetNote(UnknownCommandText(sentence));
    }
    m_page.UpdateControls();
}

void CPterReplyParser::TakeFields(std::string_view sentence, std::span<const ParamField> members)
{
    SParsetMembers& values = m_page.Members();
    for (std::size_t i = 0; i < members.size(); ++i) {
        // A field that is missing, empty or too long leaves its member as it was; the fields after
        // it are still tried.
        if (const auto field = GetPterField(sentence, static_cast<int>(i + 1)))
            values.*members[i] = *field;
    }
}

// The status line is written directly and its exchanged text follows, so the
// refresh that ends every later reply leaves the text standing.
void CPterReplyParser::WriteWifiStatus(const STextPair& text)
{
    const char* utf8 = PickText(text, m_nLanguage);
    m_page.SetWifiStatus(utf8);
    m_page.Members().m_strWifiStatus = utf8;
}

std::string CPterReplyParser::UnknownCommandText(std::string_view sentence) const
{
    const char* text = PickText(ParamTexts::UNKNOWN_COMMAND, m_nLanguage);
    // Only language 0 quotes the sentence, up to UNKNOWN_QUOTE bytes of it; a shorter one is
    // quoted whole.
    if (m_nLanguage != 0)
        return text;
    return text + m_codec.LineToUtf8(sentence.substr(0, UNKNOWN_QUOTE));
}

// Skips k commas and reads up to the next "," or "*". In "$PTER006,,abc*" field 1 is empty and
// gives nullopt, while field 2 gives "abc". Without a closing "," or "*" a field counts as cut
// off. The result is a view into the sentence, so it must be copied before the buffer is reused.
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
