#pragma once

// Tables of whole texts handed to a format's reader, each saying whether reading succeeds or
// which error it raises: one row a case, run as a parameterised test.
//
//     class PresetReading : public ::testing::TestWithParam<quor::testing::ReadCase> {};
//     TEST_P (PresetReading, ...) { expectReadOutcome (GetParam(), readThatFormat); }
//     INSTANTIATE_TEST_SUITE_P (Cases, PresetReading, ::testing::ValuesIn (cases), readCaseName);

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quor::testing
{

struct ReadCase
{
    const char* name;
    const char* text;
    const char* expectedError; // empty: reads fine; else a part of the error's text
};

// A gtest failure unless `read` of the case's text does what the case says: returns, or throws
// a std::exception whose text holds the expected part.
void expectReadOutcome (const ReadCase& c, const std::function<void (const std::string&)>& read);

// The case's name as the test's name.
std::string readCaseName (const ::testing::TestParamInfo<ReadCase>& info);

} // namespace quor::testing
