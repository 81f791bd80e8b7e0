#pragma once

// What the transfer engine reports: how an update goes, as data. Each event
// is reported before the bytes it stands for are handed to the writer. The
// update page turns the events into its status line, bar and percentage
// (ShowTransferEvent); the command line tool does the same for its board and
// also learns from them how the update ended and how many blocks and repeats
// it took.

enum class ETransferEvent {
    RestartSeen,           // the restart mark; 0x02 goes out
    RestartWaitExhausted,  // no restart mark within the bound: the update has ended
    ReadySeen,             // the ready mark: the terminal asks for blocks from now on
    ReadyWaitExhausted,    // no ready mark within the bound: the update has ended
    BlockSent,             // data block `block` goes out
    EotSent,               // the first end of transmission goes out
    Done,                  // the end of transmission acknowledged: the second goes out, the update has ended
};

struct STransferEvent {
    ETransferEvent kind;
    int block = 0;       // BlockSent, EotSent: the block counter (the EOT's is N + 2)
    int fullBlocks = 0;  // BlockSent: the image's full blocks (the padded last block is none)
    bool resend = false; // BlockSent, EotSent: a NAK answered with what went out last

    bool operator==(const STransferEvent&) const = default;
};

class ITransferListener {
public:
    virtual ~ITransferListener() = default;
    virtual void OnTransferEvent(const STransferEvent& event) = 0;
};
