/*
 * Hashes a byte span by running its whole 64-byte blocks, then a padded tail, through one of two
 * interchangeable compression functions. Digest does the padding and the hexadecimal text and
 * takes the function as a pointer; both functions update the same eight-word state in place, so
 * the tail continues where the whole blocks stopped. The processor is queried once and the answer
 * cached, and SHA256Using consults it before choosing CompressExtensions.
 */
#include "modSHA256.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TORVANEL_SHA_X86 1
#endif

namespace {

constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> InitialHash = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

using CompressFn = void (*)(std::uint32_t* State, const std::uint8_t* Blocks, std::size_t Count);

// n must lie between 1 and 31, since a shift by 32 is undefined; the callers here use 2 to 25.
inline std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// The algorithm takes message words big-endian, whatever the processor's own order: bytes 61 62 63
// 80 load as 0x61626380.
inline std::uint32_t LoadBE(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// One round; the eight working variables rotate by passing them shifted, so
// only d and h are written and no moves are needed between rounds.
inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                  std::uint32_t f, std::uint32_t g, std::uint32_t& h, std::uint32_t kw) {
    // The term g ^ (e & (f ^ g)) takes each bit from f where e has a 1 and from g where it has a
    // 0.
    std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + (g ^ (e & (f ^ g))) + kw;
    // The last term is the bitwise majority of a, b and c.
    std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

// The message schedule is kept as a ring of 16 words and extended inside the
// rounds, so it stays in registers instead of a 64-word table.
#define TORVANEL_SHA_ROUND8(i, W)                                                   \
    Round(a, b, c, d, e, f, g, h, K[(i) + 0] + W((i) + 0));                          \
    Round(h, a, b, c, d, e, f, g, K[(i) + 1] + W((i) + 1));                          \
    Round(g, h, a, b, c, d, e, f, K[(i) + 2] + W((i) + 2));                          \
    Round(f, g, h, a, b, c, d, e, K[(i) + 3] + W((i) + 3));                          \
    Round(e, f, g, h, a, b, c, d, K[(i) + 4] + W((i) + 4));                          \
    Round(d, e, f, g, h, a, b, c, K[(i) + 5] + W((i) + 5));                          \
    Round(c, d, e, f, g, h, a, b, K[(i) + 6] + W((i) + 6));                          \
    Round(b, c, d, e, f, g, h, a, K[(i) + 7] + W((i) + 7))

void CompressPortable(std::uint32_t* State, const std::uint8_t* Blocks, std::size_t Count) {
    for (; Count > 0; --Count, Blocks += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i) w[i] = LoadBE(Blocks + 4 * i);
        auto first = [&](int i) { return w[i]; };
        // Slot i & 15 still holds word i - 16, so += supplies that term of the schedule. For i =
        // 16, slot 0 becomes w0 + s0(w1) + w9 + s1(w14). Each call overwrites a slot, so it must
        // run exactly once per round, in ascending order.
        auto next = [&](int i) {
            std::uint32_t w15 = w[(i - 15) & 15], w2 = w[(i - 2) & 15];
            std::uint32_t s0 = Rotr(w15, 7) ^ Rotr(w15, 18) ^ (w15 >> 3);
            std::uint32_t s1 = Rotr(w2, 17) ^ Rotr(w2, 19) ^ (w2 >> 10);
            return w[i & 15] += s0 + w[(i - 7) & 15] + s1;
        };
        std::uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
        std::uint32_t e = State[4], f = State[5], g = State[6], h = State[7];
        TORVANEL_SHA_ROUND8(0, first);
        TORVANEL_SHA_ROUND8(8, first);
        for (int i = 16; i < 64; i += 16) {
            TORVANEL_SHA_ROUND8(i, next);
            TORVANEL_SHA_ROUND8(i + 8, next);
        }
        // Eight rounds bring the rotated variables back to their own names, so after 64 rounds a
        // to h line up with State[0] to State[7] again.
        State[0] += a; State[1] += b; State[2] += c; State[3] += d;
        State[4] += e; State[5] += f; State[6] += g; State[7] += h;
    }
}

#undef TORVANEL_SHA_ROUND8

#ifdef TORVANEL_SHA_X86

bool DetectExtensions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // These bits come from ECX of leaf 1 and must be taken before the next query overwrites c.
    bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    // The SHA bit is in EBX of leaf 7, subleaf 0; the call returns 0 when the processor does not
    // offer that leaf.
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
}

// The state is kept as the two lane groups the SHA instructions work on
// (ABEF and CDGH); each pair of rnds2 instructions runs four rounds.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressExtensions(std::uint32_t* State,
                                                                   const std::uint8_t* Blocks,
                                                                   std::size_t Count) {
    // Reverses the bytes within each 32-bit lane, which turns the big-endian message words into
    // native ones.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(State));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(State + 4));
    // Written from high lane to low, the loads give DCBA and HGFE. The shuffles make CDAB and
    // EFGH, from which the next two steps join ABEF and CDGH. state0 has to be built first,
    // because the blend then overwrites state1.
    tmp = _mm_shuffle_epi32(tmp, 0xB1);
    state1 = _mm_shuffle_epi32(state1, 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);

    for (; Count > 0; --Count, Blocks += 64) {
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        __m128i w[16];
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            // Each vector holds four schedule words, w[i] covering words 4i to 4i + 3. The first
            // four vectors come straight from the block, the other twelve from earlier vectors.
            if (i < 4) {
                w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Blocks + 16 * i)),
                                        byteSwap);
            } else {
                // For a word t, msg1 gives W[t-16] + s0(W[t-15]), the alignr adds W[t-7], and msg2
                // adds s1(W[t-2]), including for the upper two words, which depend on the lower
                // two of this same vector.
                __m128i s = _mm_sha256msg1_epu32(w[i - 4], w[i - 3]);
                s = _mm_add_epi32(s, _mm_alignr_epi8(w[i - 1], w[i - 2], 4));
                w[i] = _mm_sha256msg2_epu32(s, w[i - 1]);
            }
            __m128i msg = _mm_add_epi32(w[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(K.data() + 4 * i)));
            // rnds2 returns the new ABEF, while the old ABEF serves as the new CDGH. The roles
            // therefore swap after the first call and swap back after the second. The instruction
            // reads only the low two words of msg, so the 0x0E shuffle moves the upper two down
            // for the second call.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(msg, 0x0E));
        }
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }

    // Undoes the lane grouping: FEBA and DCHG are recombined into DCBA and HGFE, so State leaves
    // in the same order as from CompressPortable.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State + 4), state1);
}

#else

bool DetectExtensions() { return false; }
// Gives SHA256Using a function of this name to refer to on other processors.
void CompressExtensions(std::uint32_t* State, const std::uint8_t* Blocks, std::size_t Count) {
    CompressPortable(State, Blocks, Count);
}

#endif

bool HasExtensions() {
    // A function-local static is initialised once, even when several threads arrive together.
    static const bool has = DetectExtensions();
    return has;
}

std::string Digest(CompressFn Compress, std::span<const std::uint8_t> Data) {
    std::array<std::uint32_t, 8> state = InitialHash;
    std::size_t whole = Data.size() / 64;
    if (whole > 0) Compress(state.data(), Data.data(), whole);

    // The tail, the 0x80 byte, zero bytes and the 64-bit big-endian bit
    // length fill one block, or two when fewer than 9 bytes are left.
    std::size_t rest = Data.size() - whole * 64;
    std::uint8_t tail[128] = {};
    // An empty span may have a null data pointer, which memcpy must not receive even for a count
    // of zero.
    if (rest > 0) std::memcpy(tail, Data.data() + whole * 64, rest);
    tail[rest] = 0x80;
    // With 55 bytes left, 55 + 9 = 64 fits one block; with 56 the length no longer fits and a
    // second block is needed.
    std::size_t tailBlocks = rest + 9 > 64 ? 2 : 1;
    std::uint64_t bits = static_cast<std::uint64_t>(Data.size()) * 8;
    // Fills backwards from the block's last byte, lowest byte first: 3 bytes of data are 24 bits,
    // so tail[63] becomes 0x18.
    for (int k = 0; k < 8; ++k) tail[tailBlocks * 64 - 1 - k] = static_cast<std::uint8_t>(bits >> (8 * k));
    Compress(state.data(), tail, tailBlocks);

    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(64);
    for (std::uint32_t word : state)
        for (int shift = 28; shift >= 0; shift -= 4) text.push_back(hex[(word >> shift) & 0xF]);
    return text;
}

}  // namespace

void InitSHA256() { (void)HasExtensions(); }

bool SHA256HasExtensions() { return HasExtensions(); }

SHA256Path SHA256ActivePath() { return HasExtensions() ? SHA256Path::Extensions : SHA256Path::Portable; }

std::string SHA256Using(SHA256Path Path, std::span<const std::uint8_t> Data) {
    // The processor is checked here as well, because running the extension code without support
    // would raise an illegal instruction.
    bool fast = Path == SHA256Path::Extensions && HasExtensions();
    return Digest(fast ? CompressExtensions : CompressPortable, Data);
}

std::string SHA256(std::span<const std::uint8_t> Data) { return SHA256Using(SHA256ActivePath(), Data); }
