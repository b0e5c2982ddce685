// Expectations that a statement throws an error with an exact message, for the
// GoogleTest tests of both programs (the kit's library itself needs no GoogleTest;
// this header is for the tests that include it).
//
//   EXPECT_THROW_MSG(list.readWad(wad, "b.wad"), TextureError, "TEXTURE1 of b.wad ...");
//   EXPECT_THROW_ERROR(wad.LumpGet(1), clsError, "clsWAD.LumpGet", -1, "Lump index out of bounds");
//
// EXPECT_THROW_MSG fails when the statement throws nothing or when what() of the
// ExceptionType it throws differs from the message. EXPECT_THROW_ERROR does the same
// for an error that carries Source, Number and Description (the windowed program's
// error type) and compares all three. Another exception type passes through, and
// the test fails on it as on any exception it does not expect. The statement may
// be a block: EXPECT_THROW_MSG({ Reader r(s); r.next(); }, StreamError, "...").
#pragma once

#include <gtest/gtest.h>

#include <string>

// The statement throws ExceptionType, caught as expectThrownError_ for the checks.
#define EXPECT_THROW_CHECKED_(statement, ExceptionType, ...)                                \
    do {                                                                                    \
        try {                                                                               \
            statement;                                                                      \
            ADD_FAILURE() << "Expected: " #statement " throws " #ExceptionType              \
                             "\n  Actual: it throws nothing";                               \
        } catch (const ExceptionType& expectThrownError_) {                                 \
            __VA_ARGS__                                                                     \
        }                                                                                   \
    } while (false)

#define EXPECT_THROW_MSG(statement, ExceptionType, message)                                 \
    EXPECT_THROW_CHECKED_(statement, ExceptionType,                                         \
                          EXPECT_EQ(std::string(expectThrownError_.what()), message)        \
                              << "thrown by " #statement;)

#define EXPECT_THROW_ERROR(statement, ErrorType, source, number, description)               \
    EXPECT_THROW_CHECKED_(statement, ErrorType,                                             \
                          EXPECT_EQ(expectThrownError_.Source, source) << "thrown by " #statement; \
                          EXPECT_EQ(expectThrownError_.Number, number) << "thrown by " #statement; \
                          EXPECT_EQ(expectThrownError_.Description, description)            \
                              << "thrown by " #statement;)
