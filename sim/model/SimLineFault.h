#pragma once

// A faulty stretch of line in one direction: every byte passes through
// Pass(), which counts it and alters or removes it when its offset lies in
// the fault's range. With no fault set the bytes pass unchanged and are only
// counted, so that a fault set later still refers to offsets since start.

#include "sim/model/SimTerminalTypes.h"

#include <cstdint>
#include <optional>
#include <string>

// What byte `byte` at offset `offset` becomes under `fault` (nullopt: it is
// dropped); outside the fault's range the byte itself.
std::optional<std::uint8_t> FaultedByte(const SSimLineFault& fault, std::uint64_t offset, std::uint8_t byte);

class CSimLineFault {
public:
    void Set(std::optional<SSimLineFault> fault) { m_fault = fault; }
    // Replaces `bytes`, the next ones on this stretch of line, by what arrives.
    void Pass(std::string& bytes);
    std::uint64_t BytesPassed() const { return m_nOffset; }

private:
    std::optional<SSimLineFault> m_fault;
    std::uint64_t m_nOffset = 0;
};
