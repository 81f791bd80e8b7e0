// Arbitrary bytes from the terminal into the PTER reply collector, in either
// language. A short reference of the collecting rule (hunt for "$", keep up to
// 256 bytes, end at CR) checks every result; each handled sentence must touch
// exactly the line, timer and members its tag names, with fields that obey the
// field rule, and end with one refresh of the controls.

#include "FuzzFakes.h"
#include "FuzzInput.h"
#include "FuzzTarget.h"

#include "terminal/protocol/PterReplyParser.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace {

class CReferenceCollector {
public:
    // 0 handled, 1 ignored, 2 more wanted; on 0, Sentence() holds it until
    // the next byte.
    int Collect(uint8_t byte)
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
        return m_strBuffer.find("PTER") == std::string::npos ? 1 : 0;
    }

    std::string_view Sentence() const { return m_strBuffer; }

private:
    std::string m_strBuffer;
    bool m_bCollecting = false;
};

// The highest field the checks ask for: more than any sentence carries.
constexpr int LAST_FIELD = 13;

// A handled sentence's fields as the parser gives them, each asked for once,
// and where its first commas stand.
struct SFields {
    explicit SFields(std::string_view sentence)
    {
        for (int k = 1; k <= LAST_FIELD; ++k)
            field[k] = CPterReplyParser::GetPterField(sentence, k);
        for (std::size_t i = 0; i < sentence.size() && nCommas < LAST_FIELD; ++i)
            if (sentence[i] == ',')
                comma[nCommas++] = i;
    }

    std::array<std::optional<std::string_view>, LAST_FIELD + 1> field;  // from 1
    std::array<std::size_t, LAST_FIELD> comma{};  // the k-th at [k - 1]
    int nCommas = 0;
};

// What the page was when the byte that ends a sentence came: what a sentence
// may change, besides the values (see CheckHandled).
struct SBefore {
    explicit SBefore(const CFuzzParamPage& page) : nRefreshes(page.m_nRefreshes)
    {
        for (int id = TIMER_PARAM_READ; id <= TIMER_WIFI_SET; ++id)
            running[id] = page.IsRunning(id);
    }

    int nRefreshes;
    std::array<bool, TIMER_WIFI_SET + 1> running{};
};

void CheckField(std::string_view sentence, const SFields& fields, int k)
{
    const auto& field = fields.field[k];
    if (!field)
        return;
    FUZZ_CHECK(!field->empty() && field->size() <= CPterReplyParser::FIELD_MAX);
    FUZZ_CHECK(field->find_first_of(",*") == std::string_view::npos);
    // It lies inside the sentence, right after its k-th comma, and a "," or "*" follows.
    const std::size_t at = static_cast<std::size_t>(field->data() - sentence.data());
    FUZZ_CHECK(at >= 1 && at + field->size() < sentence.size());
    FUZZ_CHECK(sentence[at - 1] == ',');
    FUZZ_CHECK(sentence[at + field->size()] == ',' || sentence[at + field->size()] == '*');
    FUZZ_CHECK(k <= fields.nCommas && fields.comma[static_cast<std::size_t>(k - 1)] == at - 1);
}

// What a handled sentence must have done to the page, by its tag. `values`
// are the parameters every report so far has set, the defaults before the
// first: no other byte may change them.
void CheckHandled(std::string_view sentence, const SFields& fields, const SBefore& before,
                  std::array<std::string, PARAM_FIELD_COUNT>& values, CFuzzParamPage& page)
{
    FUZZ_CHECK(page.m_nRefreshes == before.nRefreshes + 1);
    int stopped = 0;
    const char* tags[] = {"$PTER004", "$PTER008", "$PTER002", "$PTER006"};
    const int timers[] = {TIMER_PARAM_SET, TIMER_WIFI_SET, TIMER_PARAM_READ, TIMER_WIFI_READ};
    for (int i = 0; i < 4 && !stopped; ++i)
        if (sentence.find(tags[i]) != std::string_view::npos)
            stopped = timers[i];
    if (stopped) {
        FUZZ_CHECK(!page.IsRunning(stopped));
        FUZZ_CHECK(TickCounter(page.m_members, static_cast<ParamTimer>(stopped)) == 0);
    }
    for (int id = TIMER_PARAM_READ; id <= TIMER_WIFI_SET; ++id)
        if (id != stopped)
            FUZZ_CHECK(page.IsRunning(id) == before.running[id]);

    // Both lines were blank before the byte: exactly the tag's line is written.
    const bool wifiLine = stopped == TIMER_WIFI_SET || stopped == TIMER_WIFI_READ;
    FUZZ_CHECK(page.m_strNote.empty() == wifiLine);
    FUZZ_CHECK(page.m_strWifiStatus.empty() != wifiLine);
    if (wifiLine)
        FUZZ_CHECK(page.m_members.m_strWifiStatus == page.m_strWifiStatus);

    for (std::size_t k = 0; k < PARAM_FIELD_COUNT; ++k) {
        const auto& field = fields.field[k + 1];
        if (stopped == TIMER_PARAM_READ && field)
            values[k] = *field;
        FUZZ_CHECK(page.m_members.*PARAM_FIELDS[k] == values[k]);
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
    std::array<std::string, PARAM_FIELD_COUNT> values;
    for (std::size_t k = 0; k < PARAM_FIELD_COUNT; ++k)
        values[k] = page.m_members.*PARAM_FIELDS[k];

    for (const char c : in.Rest()) {
        const auto byte = static_cast<uint8_t>(c);
        const int expected = reference.Collect(byte);
        // Only what the byte that should end a sentence may change is kept
        // beforehand, and only for that byte: a copy of the page for every
        // sentence would cost more than the parser itself.
        const int refreshesBefore = page.m_nRefreshes;
        std::optional<SBefore> before;
        if (expected == 0)
            before.emplace(page);
        const int result = parser.CollectPterByte(byte);
        FUZZ_CHECK(result == expected);
        if (result != 0) {
            // Nothing on the page moves before a sentence is handled.
            FUZZ_CHECK(page.m_nRefreshes == refreshesBefore);
            FUZZ_CHECK(page.m_strNote.empty() && page.m_strWifiStatus.empty());
            continue;
        }
        const std::string_view sentence = reference.Sentence();
        const SFields fields(sentence);
        CheckHandled(sentence, fields, *before, values, page);
        for (int k = 1; k <= LAST_FIELD; ++k)
            CheckField(sentence, fields, k);
        page.m_strNote.clear();
        page.m_strWifiStatus.clear();
        awaitAll();
    }
    return 0;
}
