#pragma once

// The transfer engine as the window runs it, for the engine's tests: behind
// the receive dispatcher, whose routing follows the state the engine itself
// moves, with a recording writer, listener and view.

#include "core/protocol/ReceiveDispatcher.h"
#include "core/protocol/RxState.h"
#include "firmware/protocol/TransferEngine.h"
#include "tests/firmware/RecordingDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline const Bytes EOT = {FW_EOT};
inline const Bytes RESTART_ANSWER = {FW_RESTART_ANSWER};

struct SEngineRig {
    SEngineRig() { dispatcher.SetFirmwareHandler(&engine); }

    void LoadImage(std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i)
            image->abFirmware[i] = static_cast<uint8_t>(i * 31 + 7);
        image->nFirmwareLen = static_cast<int>(length);
    }
    void Feed(std::string_view bytes)
    {
        dispatcher.OnSerialBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    void Feed(uint8_t byte) { dispatcher.OnSerialByte(byte); }
    void StartUpgrade() { state.UpdateWaitsForRestart(); }
    void ReachBlocks()
    {
        StartUpgrade();
        Feed("BOOT V32\r\nwaiting..:");
        ASSERT_EQ(state.Value(), RX_FW_BLOCKS);
        writer.writes.clear();
        listener.events.clear();
        view.statuses.clear();
    }
    // What block `number` must carry, built here from the image by hand.
    Bytes ExpectedBlock(int number) const
    {
        Bytes block = {0x01, static_cast<uint8_t>(number % 256), 0x00};
        unsigned sum = 0;
        for (int i = 0; i < 128; ++i) {
            const int at = (number - 1) * 128 + i;
            const uint8_t b = at < image->nFirmwareLen ? image->abFirmware[at] : 0x1A;
            block.push_back(b);
            sum += b;
        }
        block.push_back(static_cast<uint8_t>(sum));
        return block;
    }

    CReceiveState state;
    int language = 1;
    std::unique_ptr<SFirmwareImage> image = std::make_unique<SFirmwareImage>();
    SRecordingWriter writer;
    SRecordingView view;
    SRecordingListener listener{view, language};
    CTransferEngine engine{state, *image, writer, listener};
    CReceiveDispatcher dispatcher{state};
};
