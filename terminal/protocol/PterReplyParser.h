#pragma once

// Collects the terminal's PTER answers while the receive state is
// RX_PTER_REPLY: one sentence at a time, from its "$" through its CR, at most
// 256 bytes (a longer one is dropped unread). A sentence holding "PTER" is
// handled: its tag is searched in the order PTER004, PTER008, PTER002,
// PTER006 (ANSWER_SEARCH_ORDER); the values it carries go into the page's
// members, the request's countdown stops and its success is reported to the
// page (any other PTER sentence is reported as an unknown reply), and the
// page's controls, where it has any, are refreshed. Checksums are not verified.
//
// The collector's state lives as long as the parser: a sentence left half
// collected when the state moved away is continued when it comes back.

#include "core/protocol/ReceiveDispatcher.h"
#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/ParamPage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class CPterReplyParser final : public IPterReplyCollector {
public:
    static constexpr std::size_t SENTENCE_MAX = 256;
    static constexpr std::size_t FIELD_MAX = 50;

    // Results of CollectPterByte.
    static constexpr int REPLY_HANDLED = 0;
    static constexpr int SENTENCE_IGNORED = 1;  // no "PTER", or over-long
    static constexpr int MORE_WANTED = 2;

    explicit CPterReplyParser(IParamPage& page);

    int CollectPterByte(uint8_t byte) override;

    // Field k (from 1) of a sentence: the text after its k-th comma, counted
    // from the sentence's first byte, up to the next "," or "*". Absent when
    // there are fewer commas, when no "," or "*" ends it, when it is empty or
    // longer than FIELD_MAX bytes.
    static std::optional<std::string_view> GetPterField(std::string_view sentence, int k);

private:
    std::string_view Sentence() const;
    void HandlePterReply();
    // Each field's value, where present, into its member.
    void TakeFields(std::string_view sentence, std::span<const SParamField> fields);
    // Stops the request's countdown and reports its success.
    void Answered(ParamTimer request);
    void Hunt();

    IParamPage& m_page;

    std::array<uint8_t, SENTENCE_MAX> m_abSentence{};
    int m_nPos = 0;
    bool m_bCollecting = false;
};
