/*
 * Gathers received bytes into one sentence, from '$' to CR, and acts on those that contain PTER.
 * CollectPterByte keeps its buffer and position between calls; a finished sentence goes to
 * HandlePterReply, which finds the request it answers, copies a read's values into the members,
 * stops the countdown and reports the outcome. Hunt then returns to waiting for the next '$'.
 */
#include "terminal/protocol/PterReplyParser.h"

#include "terminal/protocol/ParamOutcome.h"
#include "terminal/protocol/ParamRequestTable.h"

namespace {
constexpr uint8_t CR = 0x0D;

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}
}  // namespace

CPterReplyParser::CPterReplyParser(IParamPage& page) : m_page(page) {}

int CPterReplyParser::CollectPterByte(uint8_t byte)
{
    // Bytes before a '$' are dropped; once collecting, a further '$' is stored like any other
    // byte.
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
    // Hunt must come last, because Sentence() is a view of the buffer with the length that Hunt
    // clears.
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
    const SParamRequest* answered = nullptr;
    for (ParamTimer timer : ANSWER_SEARCH_ORDER) {
        if (Contains(sentence, ParamRequestOf(timer).answer)) {
            answered = &ParamRequestOf(timer);
            break;
        }
    }
    if (answered) {
        // A read's answer carries the values; a set's answer only ends it.
        if (answered->readSentence)
            TakeFields(sentence, answered->fields);
        Answered(answered->timer);
    } else {
        m_page.OnOutcome({.kind = EParamOutcome::UnknownReply, .detail = sentence});
    }
    // Done last, so the controls take the new values and any text the outcome left in the members;
    // an unknown reply refreshes them too.
    if (IParamView* view = m_page.View())
        view->UpdateControls();
}

void CPterReplyParser::TakeFields(std::string_view sentence, std::span<const SParamField> fields)
{
    SParsetMembers& values = m_page.Members();
    for (const SParamField& field : fields) {
        // A missing, empty or overlong value leaves the member as it was.
        if (const auto text = GetPterField(sentence, field.position))
            values.*field.member = *text;
    }
}

void CPterReplyParser::Answered(ParamTimer request)
{
    StopRequestTimer(m_page, request);
    m_page.OnOutcome({.kind = EParamOutcome::Success, .request = request});
}

// Field k follows the k-th comma and must be closed by a comma or '*': in "$PTER002,a,b*", 1 gives
// a, 2 gives b and 3 nothing.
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
