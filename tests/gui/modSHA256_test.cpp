/*
 * Checks SHA-256 digests against fixed expected values, and the portable and processor-extension
 * paths against each other. A table of named inputs goes through both paths chosen explicitly and
 * through the plain SHA256 call. Where the processor has the extensions, pseudo-random inputs of
 * many lengths are then hashed both ways and the results compared. A last test checks that one
 * flipped bit changes the digest and that equal input gives an equal one.
 */
#include "modSHA256.h"
#include "wadfixture.h"

#include <gtest/gtest.h>

#include <random>

using fixture::textBytes;

namespace {

struct Vector {
    std::string name;
    ByteString data;
    std::string digest;
};

std::vector<Vector> PublishedVectors() {
    // Padding adds one byte and an 8-byte length. 55 bytes give 55 + 1 + 8 = 64, one block, while
    // 56 need a second; 119 and 120 are the same step from two blocks to three. Digests are
    // compared as text, so the upper-case hex matters.
    return {
        {"empty", {}, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", textBytes("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"448 bits", textBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {"896 bits",
         textBytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsm"
               "nopqrstnopqrstu"),
         "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {"million a", ByteString(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
        // Lengths around the padding boundaries (one or two final blocks).
        {"55 a", ByteString(55, 'a'), "9F4390F8D30C2DD92EC9F095B65E2B9AE9B0A925A5258E241C9F1E910F734318"},
        {"56 a", ByteString(56, 'a'), "B35439A4AC6F0948B6D6F9E3C6AF0F5F590CE20F1BDE7090EF7970686EC6738A"},
        {"63 a", ByteString(63, 'a'), "7D3E74A05D7DB15BCE4AD9EC0658EA98E3F06EEECF16B4C6FFF2DA457DDC2F34"},
        {"64 a", ByteString(64, 'a'), "FFE054FE7AE0CB6DC65C3AF9B61D5209F439851DB43D0BA5997337DF154668EB"},
        {"65 a", ByteString(65, 'a'), "635361C48BB9EAB14198E76EA8AB7F1A41685D6AD62AA9146D301D4F17EB0AE0"},
        {"119 a", ByteString(119, 'a'), "31EBA51C313A5C08226ADF18D4A359CFDFD8D2E816B13F4AF952F7EA6584DCFB"},
        {"120 a", ByteString(120, 'a'), "2F3D335432C70B580AF0E8E1B3674A7C020D683AA5F73AAAEDFDC55AF904C21C"},
    };
}

}  // namespace

TEST(modSHA256, PublishedVectorsOnEveryPath) {
    InitSHA256();
    for (const Vector& v : PublishedVectors()) {
        EXPECT_EQ(SHA256Using(SHA256Path::Portable, v.data), v.digest) << v.name;
        // Asked for without checking SHA256HasExtensions, so this call must give the right digest
        // on a processor without them too.
        EXPECT_EQ(SHA256Using(SHA256Path::Extensions, v.data), v.digest) << v.name;
        EXPECT_EQ(SHA256(v.data), v.digest) << v.name;
    }
}

TEST(modSHA256, PathsAgreeOnRandomData) {
    if (!SHA256HasExtensions()) GTEST_SKIP() << "processor has no SHA extensions; only the portable path runs";
    EXPECT_EQ(SHA256ActivePath(), SHA256Path::Extensions);
    // The fixed seed makes a failing length and its data come up again on the next run.
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::size_t> sizes;
    // Lengths 0 to 260 pass through each remainder of the 64-byte block at least four times.
    for (std::size_t n = 0; n <= 260; ++n) sizes.push_back(n);
    for (int i = 0; i < 40; ++i) sizes.push_back(std::uniform_int_distribution<std::size_t>(261, 200000)(rng));
    for (std::size_t n : sizes) {
        ByteString data(n);
        for (auto& b : data) b = static_cast<std::uint8_t>(byte(rng));
        ASSERT_EQ(SHA256Using(SHA256Path::Portable, data), SHA256Using(SHA256Path::Extensions, data)) << n;
    }
}

TEST(modSHA256, OneChangedByteChangesTheDigest) {
    ByteString a(4096, 0x5a), b = a;
    // Byte 4000 lies in block 62, counted from 0, so the change must carry through the blocks
    // after it.
    b[4000] ^= 1;
    EXPECT_NE(SHA256(a), SHA256(b));
    EXPECT_EQ(SHA256(a), SHA256(ByteString(4096, 0x5a)));
}
