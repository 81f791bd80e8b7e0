// Arbitrary bytes from the terminal into the PTER reply collector, in either
// language. A short reference of the collecting rule (hunt for "$", keep up to
// 256 bytes, end at CR) checks every result; each handled sentence must touch
// exactly the line, timer and members its tag names, with fields that obey the
// field rule, and end with one refresh of the controls.

#include "FuzzFakes.h"
#include "FuzzInput.h"
#include "FuzzTarget.h"

#include "terminal/protocol/PterReplyParser.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

class CReferenceCollector {
public:
    // 0 handled, 1 ignored, 2 more wanted; `sentence` is set on 0.
    int Collect(uint8_t byte, std::string& sentence)
    {
        if (!m_bCollecting) {
            if (byte == '$') {
                m_strBuffer = "$";
                m_bCollecting = true;
            }
            return 2;
        }
        if (m_strBuffer.size() == 256) {
            m_bCollecting = false;
            return 1;
        }
        m_strBuffer += static_cast<char>(byte);
        if (byte != '\r')
            return 2;
        m_bCollecting = false;
        if (m_strBuffer.find("PTER") == std::string::npos)
            return 1;
        sentence = m_strBuffer;
        return 0;
    }

private:
    std::string m_strBuffer;
    bool m_bCollecting = false;
};

void CheckField(std::string_view sentence, int k)
{
    const auto field = CPterReplyParser::GetPterField(sentence, k);
    if (!field)
        return;
    FUZZ_CHECK(!field->empty() && field->size() <= CPterReplyParser::FIELD_MAX);
    FUZZ_CHECK(field->find_first_of(",*") == std::string_view::npos);
    // It lies inside the sentence, right after a comma, and a "," or "*" follows.
    const std::size_t at = static_cast<std::size_t>(field->data() - sentence.data());
    FUZZ_CHECK(at >= 1 && at + field->size() < sentence.size());
    FUZZ_CHECK(sentence[at - 1] == ',');
    FUZZ_CHECK(sentence[at + field->size()] == ',' || sentence[at + field->size()] == '*');
    std::size_t commas = 0;
    for (std::size_t i = 0; i < at; ++i)
        commas += sentence[i] == ',';
    FUZZ_CHECK(commas == static_cast<std::size_t>(k));
}

// What a handled sentence must have done to the page, by its tag.
void CheckHandled(const std::string& sentence, const CFuzzParamPage& before,
                  const CFuzzParamPage& page)
{
    FUZZ_CHECK(page.m_nRefreshes == before.m_nRefreshes + 1);
    int stopped = 0;
    const char* tags[] = {"$PTER004", "$PTER008", "$PTER002", "$PTER006"};
    const int timers[] = {TIMER_PARAM_SET, TIMER_WIFI_SET, TIMER_PARAM_READ, TIMER_WIFI_READ};
    for (int i = 0; i < 4 && !stopped; ++i)
        if (sentence.find(tags[i]) != std::string::npos)
            stopped = timers[i];
    if (stopped) {
        FUZZ_CHECK(!page.IsRunning(stopped));
        SParsetMembers members = page.m_members;
        FUZZ_CHECK(TickCounter(members, static_cast<ParamTimer>(stopped)) == 0);
    }
    for (int id = TIMER_PARAM_READ; id <= TIMER_WIFI_SET; ++id)
        if (id != stopped)
            FUZZ_CHECK(page.IsRunning(id) == before.IsRunning(id));

    // Both lines were blank before the byte: exactly the tag's line is written.
    const bool wifiLine = stopped == TIMER_WIFI_SET || stopped == TIMER_WIFI_READ;
    FUZZ_CHECK(page.m_strNote.empty() == wifiLine);
    FUZZ_CHECK(page.m_strWifiStatus.empty() != wifiLine);
    if (wifiLine)
        FUZZ_CHECK(page.m_members.m_strWifiStatus == page.m_strWifiStatus);

    for (std::size_t k = 0; k < PARAM_FIELD_COUNT; ++k) {
        const ParamField member = PARAM_FIELDS[k];
        const auto field = CPterReplyParser::GetPterField(sentence, static_cast<int>(k + 1));
        const std::string expected =
            stopped == TIMER_PARAM_READ && field ? std::string(*field) : before.m_members.*member;
        FUZZ_CHECK(page.m_members.*member == expected);
    }
}

}  // namespace

MARVANE_FUZZ_TARGET(fuzz_reply_parser)
{
    CFuzzInput in(data, size);
    const int nLanguage = in.Byte() % 3;  // 2 stands for any other non-zero digit
    CLatin1Codec codec;
    CFuzzParamPage page(nLanguage, codec);
    // Every request awaited, with ticks counted, so each stop is visible.
    const auto awaitAll = [&page] {
        for (int id = TIMER_PARAM_READ; id <= TIMER_WIFI_SET; ++id) {
            page.StartTimer(id);
            TickCounter(page.m_members, static_cast<ParamTimer>(id)) = 5;
        }
    };
    awaitAll();
    CPterReplyParser parser(page);
    CReferenceCollector reference;

    const std::string bytes = in.Rest();
    for (char c : bytes) {
        page.m_strNote.clear();
        page.m_strWifiStatus.clear();
        std::string sentence;
        const int expected = reference.Collect(static_cast<uint8_t>(c), sentence);
        // The page is copied only for the byte that should end a sentence: a
        // copy for every byte would cost more than the parser itself.
        const int refreshesBefore = page.m_nRefreshes;
        std::optional<CFuzzParamPage> before;
        if (expected == 0)
            before = page;
        const int result = parser.CollectPterByte(static_cast<uint8_t>(c));
        FUZZ_CHECK(result == expected);
        if (result != 0) {
            FUZZ_CHECK(page.m_nRefreshes == refreshesBefore);
            continue;
        }
        CheckHandled(sentence, *before, page);
        for (int k = 1; k <= 13; ++k)
            CheckField(sentence, k);
        awaitAll();
    }
    return 0;
}
