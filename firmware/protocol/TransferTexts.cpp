/*
 * Translates the transfer's events into calls on the view. Most events set a status text; a sent
 * block moves the bar and the percentage, and the finish fills the bar. Nothing is remembered
 * between events, so each one is shown from its own data alone.
 */
#include "firmware/protocol/TransferTexts.h"

#include "core/protocol/TextPair.h"

#include <string>

namespace {
constexpr STextPair RESTART_TEXT = {"终端重启成功，准备升级！",
                                    "Terminal  restart successfully, ready to update!"};
constexpr STextPair RESTART_TIMEOUT_TEXT = {"终端重启超时,请重新开始！",
                                            "Terminal  restart timeout,PLZ restart!"};
constexpr STextPair READY_TEXT = {"终端就绪，发送固件文件！",
                                  "Terminal ready, send the firmware file!"};
constexpr STextPair READY_TIMEOUT_TEXT = {"等待发送文件超时！",
                                          "Wait for Send file command timeout!"};
constexpr STextPair SENDING_TEXT = {"固件发送中!", "Sending firmware!"};
constexpr STextPair SUCCESS_TEXT = {"固件升级成功!", "Firmware update successful!"};

// Every answer about block 1 writes the sending text, repeats included; the
// padded last block moves neither the bar nor the percentage.
void ShowBlock(IUpdateView& view, const STransferEvent& event, int nLanguage)
{
    if (event.block == 1)
        view.SetStatus(PickText(SENDING_TEXT, nLanguage));
    // This also keeps the division below from a zero: block numbers start at 1, so an image with
    // no full block always returns here.
    if (event.block > event.fullBlocks)
        return;
    // Rounded down: with 3 full blocks the steps are 33, 66 and 100, and with 960 the first 9
    // blocks show 0.
    const int percent = event.block * 100 / event.fullBlocks;
    view.SetProgress(percent);
    view.SetPercentText(std::to_string(percent) + "%");
}
}  // namespace

void ShowTransferEvent(IUpdateView& view, const STransferEvent& event, int nLanguage)
{
    switch (event.kind) {
    case ETransferEvent::RestartSeen:
        view.SetStatus(PickText(RESTART_TEXT, nLanguage));
        break;
    case ETransferEvent::RestartWaitExhausted:
        view.SetStatus(PickText(RESTART_TIMEOUT_TEXT, nLanguage));
        break;
    case ETransferEvent::ReadySeen:
        view.SetStatus(PickText(READY_TEXT, nLanguage));
        break;
    case ETransferEvent::ReadyWaitExhausted:
        view.SetStatus(PickText(READY_TIMEOUT_TEXT, nLanguage));
        break;
    case ETransferEvent::BlockSent:
        ShowBlock(view, event, nLanguage);
        break;
    // The EOT changes nothing on the view; success is shown only once it has been acknowledged.
    case ETransferEvent::EotSent:
        break;
    case ETransferEvent::Done:
        view.SetStatus(PickText(SUCCESS_TEXT, nLanguage));
        // An image shorter than one full block has not moved the bar before this point.
        view.SetProgress(100);
        break;
    }
}
