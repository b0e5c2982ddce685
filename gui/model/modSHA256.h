// modSHA256: the SHA-256 digest of lump data, as published in FIPS 180-2.
//
// SHA256 returns the digest as text: the eight 32-bit words of the hash value
// in order, each as 8 upper-case hexadecimal digits, 64 characters in all.
// Two compression paths give identical digests: portable C++ with plain
// 32-bit unsigned arithmetic, and one using the processor's SHA extensions,
// taken only when the processor reports them. The choice is made once, by
// InitSHA256 or by the first digest; no outside library is used. Stateless
// apart from that choice, and safe to call from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Chooses the compression path for this processor. Optional: the first
// digest does the same.
void InitSHA256();

std::string SHA256(std::span<const std::uint8_t> Data);

// Paths, for tests and benchmarks that compare them.
enum class SHA256Path { Portable, Extensions };

// True when the processor has the SHA extensions (and the SSE levels they need).
bool SHA256HasExtensions();

// The digest through the chosen path; Extensions on a processor without them
// falls back to Portable.
std::string SHA256Using(SHA256Path Path, std::span<const std::uint8_t> Data);

// The path that SHA256 uses on this processor.
SHA256Path SHA256ActivePath();
