#include "sim/model/SimLineFault.h"

namespace {

// A well-mixed 64-bit value from another (the finaliser of splitmix64), so
// that each byte's fault depends only on the seed and the byte's offset.
std::uint64_t Mix(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

}  // namespace

std::optional<std::uint8_t> FaultedByte(const SSimLineFault& fault, std::uint64_t offset, std::uint8_t byte)
{
    if (offset < fault.from || offset >= fault.to)
        return byte;
    const std::uint64_t random = Mix(fault.seed ^ Mix(offset));
    switch (fault.kind) {
    case ESimFaultKind::Flip:
        return static_cast<std::uint8_t>(byte ^ (1u << (random % 8)));
    case ESimFaultKind::Drop:
        return std::nullopt;
    case ESimFaultKind::Garble:
        // Any of the 255 other values.
        return static_cast<std::uint8_t>(byte ^ (1 + random % 255));
    }
    return byte;
}

void CSimLineFault::Pass(std::string& bytes)
{
    const std::uint64_t first = m_nOffset;
    m_nOffset += bytes.size();
    if (!m_fault || m_nOffset <= m_fault->from || first >= m_fault->to)
        return;
    std::string arriving;
    arriving.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (const std::optional<std::uint8_t> byte = FaultedByte(*m_fault, first + i, static_cast<std::uint8_t>(bytes[i])))
            arriving += static_cast<char>(*byte);
    }
    bytes = std::move(arriving);
}
