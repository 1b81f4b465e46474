#include "core/hiding/md5.h"

#include <bit>
#include <cstring>

namespace vexilo {

namespace {

// Per-round shift amounts and the sine-derived constants of the algorithm.
constexpr std::array<int, 64> kShift{
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::array<std::uint32_t, 64> kSine{
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::size_t kBlock = 64;

std::uint32_t littleEndianWord(const unsigned char* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

class Md5State {
public:
    void addBlock(const unsigned char* block)
    {
        std::array<std::uint32_t, 16> m;
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = littleEndianWord(block + 4 * i);
        std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];
        // One step of round i mixes in word g through the round's function f.
        const auto step = [&](std::uint32_t f, int g, int i) {
            const std::uint32_t rotated = std::rotl(a + f + kSine[i] + m[g], kShift[i]);
            a = d;
            d = c;
            c = b;
            b += rotated;
        };
        // The four rounds as four loops, with no choice to make per step.
        for (int i = 0; i < 16; ++i)
            step((b & c) | (~b & d), i, i);
        for (int i = 16; i < 32; ++i)
            step((d & b) | (~d & c), (5 * i + 1) & 15, i);
        for (int i = 32; i < 48; ++i)
            step(b ^ c ^ d, (3 * i + 5) & 15, i);
        for (int i = 48; i < 64; ++i)
            step(c ^ (b | ~d), (7 * i) & 15, i);
        h_[0] += a;
        h_[1] += b;
        h_[2] += c;
        h_[3] += d;
    }

    Md5Digest digest() const
    {
        Md5Digest out;
        for (std::size_t i = 0; i < 16; ++i)
            out[i] = static_cast<std::uint8_t>(h_[i / 4] >> (8 * (i % 4)));
        return out;
    }

private:
    std::array<std::uint32_t, 4> h_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
};

} // namespace

Md5Digest md5(std::string_view bytes)
{
    Md5State state;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / kBlock * kBlock;
    for (std::size_t at = 0; at < whole; at += kBlock)
        state.addBlock(data + at);

    // The rest, a 0x80 byte, zeros up to 56 mod 64, and the length in bits
    // as 64-bit little-endian: one block, or two when the rest is 56 or more.
    std::array<unsigned char, 2 * kBlock> tail{};
    const std::size_t rest = bytes.size() - whole;
    std::memcpy(tail.data(), data + whole, rest);
    tail[rest] = 0x80;
    const std::size_t tailLength = rest < kBlock - 8 ? kBlock : 2 * kBlock;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (std::size_t i = 0; i < 8; ++i)
        tail[tailLength - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t at = 0; at < tailLength; at += kBlock)
        state.addBlock(tail.data() + at);
    return state.digest();
}

std::string toLowerHex(const Md5Digest& digest)
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (const std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

} // namespace vexilo
