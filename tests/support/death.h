// Helpers for tests of fatal paths: the fatal report writes its box to
// standard error and exits with status 1, so death tests match both.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Escapes a literal message so that it can be used as a death-test pattern
// (POSIX extended regex: special characters get a backslash).
std::string death_pattern(const std::string& literal);

// Runs `statement` in a child and expects exit status 1 with `message`
// (a literal, not a pattern) on standard error.
#define EXPECT_FATAL(statement, message) \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), death_pattern(message))
