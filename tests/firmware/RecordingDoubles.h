#pragma once

// Stand-ins for the line and the page: every write, every event and every
// report is kept in order, so a test can compare exactly what went out, what
// the engine told and what was shown.

#include "core/protocol/ByteWriter.h"
#include "firmware/protocol/TransferEvent.h"
#include "firmware/protocol/TransferTexts.h"
#include "firmware/protocol/UpdateView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Keeps the answer held ready as the serial engine does: until a request
// replaces it or it is withdrawn.
struct SRecordingWriter : IByteWriter {
    struct SAnswer {
        uint8_t trigger;
        std::vector<uint8_t> bytes;
    };
    std::vector<std::vector<uint8_t>> writes;
    std::optional<SAnswer> armed;

    void RequestWrite(CLineBytes bytes) override
    {
        armed.reset();
        writes.emplace_back(bytes.Data(), bytes.Data() + bytes.Count());
    }
    void ArmAnswer(uint8_t trigger, CLineBytes answer) override
    {
        armed = SAnswer{trigger, {answer.Data(), answer.Data() + answer.Count()}};
    }
    void WithdrawAnswer() override { armed.reset(); }
};

struct SRecordingView : IUpdateView {
    std::vector<std::string> statuses;
    std::vector<int> progress;
    std::vector<std::string> percentTexts;

    void SetStatus(const std::string& utf8) override { statuses.push_back(utf8); }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void SetPercentText(const std::string& utf8) override { percentTexts.push_back(utf8); }
};

// Keeps the events and shows them on the view as the update page does, in the
// language `language` holds at the time.
struct SRecordingListener : ITransferListener {
    SRecordingListener(IUpdateView& view, const int& language) : view(view), language(language) {}
    IUpdateView& view;
    const int& language;
    std::vector<STransferEvent> events;

    void OnTransferEvent(const STransferEvent& event) override
    {
        events.push_back(event);
        ShowTransferEvent(view, event, language);
    }
};
