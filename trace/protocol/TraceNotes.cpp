/*
 * Splits a note at its first space and picks an explanation by the first word or, for fixed
 * phrases, by the whole note. Every path sets the event's kind, name and text; the pending counts
 * are written for a purge alone, and other fields stay as the caller left them. Text that does not
 * fit a known form is still shown, so nothing in a note is lost to the reader.
 */
#include "trace/protocol/TraceNotes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {
// A purge's counts are a driver queue's bytes.
constexpr long QUEUE_MAX = 1L << 40;

struct SStateMeaning {
    std::string_view name;
    const char* meaning;
};
// Names are compared exactly and in full; a state without an entry here is still shown, just
// without a meaning.
constexpr std::array<SStateMeaning, 6> STATE_MEANINGS = {{
    {"RX_HOLD", "received bytes are gathered, nothing is shown"},
    {"RX_MONITOR", "the terminal's lines are shown"},
    {"RX_FW_BLOCKS", "ACK and NAK are answered with blocks"},
    {"RX_FW_WAIT_RESTART", "waiting for the restart mark"},
    {"RX_FW_WAIT_READY", "waiting for the ready mark"},
    {"RX_PTER_REPLY", "waiting for a PTER reply"},
}};

// The number a note such as "purge in=3 out=0" gives after "key=".
std::optional<long> NoteNumber(std::string_view note, std::string_view key)
{
    // The first match counts: in "in=3 out=0" the key "out=" is found at 5, so its digits start at
    // 9.
    const std::size_t at = note.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    long value = 0;
    std::size_t i = at + key.size();
    const std::size_t start = i;
    for (; i < note.size() && note[i] >= '0' && note[i] <= '9'; ++i) {
        // More than any queue holds: the note is not the recorder's.
        if (value > QUEUE_MAX / 10)
            return std::nullopt;
        // The test above lets value reach at most QUEUE_MAX + 9 here, so a long run of digits ends
        // in nullopt instead of overflowing.
        value = value * 10 + (note[i] - '0');
    }
    // Without a digit after the key ("in=", "in=-1") there is no number, which must not pass for a
    // count of 0.
    if (i == start)
        return std::nullopt;
    return value;
}
}  // namespace

void ExplainTraceNote(const std::string& note, SExplainedEvent& event)
{
    // A note of one word has no space: npos makes substr take it whole as the word, and rest stays
    // empty.
    const std::size_t space = note.find(' ');
    const std::string word = note.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : note.substr(space + 1);
    event.kind = EExplainedKind::Note;
    event.strName = word;
    if (word == "open") {
        event.strText = "port opened: " + rest;
    } else if (note == "close") {
        event.strText = "port closed";
    } else if (note == "device lost") {
        event.strName = note;
        event.strText = "the device disappeared";
    } else if (word == "purge") {
        event.kind = EExplainedKind::Purge;
        event.pendingIn = NoteNumber(rest, "in=");
        event.pendingOut = NoteNumber(rest, "out=");
        // Both counts are needed for the sentence; if either is missing the note's own text is
        // shown, though the other count may still be set in the event.
        if (!event.pendingIn || !event.pendingOut)
            event.strText = "purge: " + rest;
        else if (*event.pendingIn == 0 && *event.pendingOut == 0)
            event.strText = "purge: nothing was pending";
        else
            event.strText = "purge: dropped " + std::to_string(*event.pendingIn) + " bytes received but not read and " +
                            std::to_string(*event.pendingOut) + " bytes not yet sent";
    } else if (word == "state") {
        event.kind = EExplainedKind::State;
        // The name becomes the state itself, replacing the word "state" set above.
        event.strName = rest;
        const auto found = std::find_if(STATE_MEANINGS.begin(), STATE_MEANINGS.end(),
                                        [&](const SStateMeaning& state) { return state.name == rest; });
        event.strText = "receive state " + rest;
        if (found != STATE_MEANINGS.end())
            event.strText += std::string(": ") + found->meaning;
    } else if (word == "timeout") {
        event.kind = EExplainedKind::Timeout;
        event.strText = "time-out: " + rest;
    } else if (word == "outcome") {
        event.kind = EExplainedKind::Outcome;
        event.strText = "outcome: " + rest;
    } else if (word == "masked") {
        // "masked 6 bytes password"
        const std::size_t bytes = rest.find(" bytes ");
        // For "6 bytes password" the match is at 1, and skipping the 7 characters of " bytes "
        // leaves "password": "masked: 6 bytes of the password, not in the trace".
        event.strText = bytes == std::string::npos
                            ? "masked: " + rest
                            : "masked: " + rest.substr(0, bytes) + " bytes of the " + rest.substr(bytes + 7) +
                                  ", not in the trace";
    } else if (note == "secrets recorded") {
        event.strName = note;
        event.strText = "passwords are recorded in the clear in this trace (--trace-secrets)";
    } else if (note == "trace full") {
        event.strName = note;
        event.strText = "trace full: its size bound was reached, nothing later was recorded";
    } else if (note == "end") {
        event.strText = "end of the trace";
    } else {
        // Also reached by a fixed phrase with extra text, such as "close now", because those are
        // compared as whole notes.
        event.strName = "note";
        event.strText = note;
    }
}

