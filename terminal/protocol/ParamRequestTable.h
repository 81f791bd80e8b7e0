#pragma once

// The parameter page's four requests, one row each, keyed by the request's
// timer: what it sends, which values it carries or takes, which answer ends
// it, how long it waits, the texts of its line while it runs and when it
// ends, and what its end leaves behind. CParamRequests runs them,
// CPterReplyParser ends them, the outcome texts and the command line's
// messages come from them.

#include "core/protocol/CommandSender.h"
#include "core/protocol/TextPair.h"
#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/ParamPage.h"
#include "terminal/protocol/PterSentence.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

struct SParamRequest {
    ParamTimer timer;
    // A read sends its fixed sentence and takes `fields` from the answer
    // tagged `answer`; a set sends `fields` in a sentence tagged `setTag`
    // (its ranged values checked first) and is ended by `answer`.
    std::optional<MostComman::CCommandBytes> readSentence;  // none for a set
    std::string_view setTag;        // empty for a read
    std::span<const SParamField> fields;
    std::string_view answer;
    int SParsetMembers::*ticks;  // its counter
    int limit;                   // in ticks of PARAM_TIMER_PERIOD_MS
    // A timed-out set gives up waiting for its answer (the receive state
    // returns to RX_MONITOR); a timed-out read keeps waiting for any PTER
    // sentence.
    bool backToMonitor;
    // The Wi-Fi requests write the Wi-Fi status line, whose success text is
    // also kept in the members so that the refresh after every later answer
    // leaves it standing; the others write the note line.
    bool wifiLine;
    STextPair progress;  // when it is sent
    STextPair tick;      // each tick, "%d" the elapsed milliseconds
    STextPair timeout;
    STextPair success;
    STextPair portNotOpen;
    const char* what;  // how the command line names it in its messages
};

// The reads share one text, the sets another.
inline constexpr STextPair PORT_NOT_OPEN_AT_READ = {"请打开串口", "Please open the serial port"};
inline constexpr STextPair PORT_NOT_OPEN_AT_SET = {"请打开串口", "Please open the serial port!"};

inline constexpr std::array<SParamRequest, 4> PARAM_REQUESTS = {{
    {TIMER_PARAM_READ, MostComman::CCommandBytes(PTER_REQUEST_PARAMS), {}, PARAM_FIELD_TABLE, "$PTER002",
     &SParsetMembers::m_nReadTicks, 10, false, false,
     {"参数读取中", "Params reading"}, {"读取中 %d ms", "reading %d ms"},
     {"读取超时", "read timeout"}, {"参数读取成功", "Params read success"},
     PORT_NOT_OPEN_AT_READ, "parameter read"},
    {TIMER_PARAM_SET, {}, PTER_TAG_SET_PARAMS, PARAM_FIELD_TABLE, "$PTER004",
     &SParsetMembers::m_nSetTicks, 20, true, false,
     {"设置中", "Params setting"}, {"设置中 %d ms", "setting %d ms"},
     {"设置超时", "set timeout"}, {"参数设置成功", "Params set success"},
     PORT_NOT_OPEN_AT_SET, "parameter set"},
    {TIMER_WIFI_READ, MostComman::CCommandBytes(PTER_REQUEST_WIFI), {}, WIFI_FIELD_TABLE, "$PTER006",
     &SParsetMembers::m_nWifiReadTicks, 30, false, true,
     {"WIFI 参数读取中", "WIFI  reading"}, {"wifi 读取中 %d ms", "reading %d ms"},
     {"wifi 读取超时", "read timeout"}, {"WIFI读取成功", "WIFI read success"},
     PORT_NOT_OPEN_AT_READ, "Wi-Fi read"},
    {TIMER_WIFI_SET, {}, PTER_TAG_SET_WIFI, WIFI_FIELD_TABLE, "$PTER008",
     &SParsetMembers::m_nWifiSetTicks, 30, true, true,
     {"设置中", "wifi setting"}, {"wifi 设置中 %d ms", "setting %d ms"},
     {"wifi 设置超时", "set timeout"}, {"WIFI设置成功", "WIFI set success"},
     PORT_NOT_OPEN_AT_SET, "Wi-Fi set"},
}};

// The answers are looked for in this order: a sentence that holds two tags
// ends the first request here.
inline constexpr std::array<ParamTimer, 4> ANSWER_SEARCH_ORDER = {
    TIMER_PARAM_SET, TIMER_WIFI_SET, TIMER_PARAM_READ, TIMER_WIFI_READ};

// The row of a timer id, or nullptr for any other id.
const SParamRequest* FindParamRequest(int timerId);
// The row of a request.
const SParamRequest& ParamRequestOf(ParamTimer request);

// How long the request waits for its answer before it times out.
constexpr int TimeLimitMs(const SParamRequest& request)
{
    return request.limit * PARAM_TIMER_PERIOD_MS;
}
