// Whether a developed picture has detail to compare: tests that compare two
// developments first make sure they do not compare two flat fields (a
// fixture that develops to white, a pipeline that lost its input).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace devtest {

// Interleaved samples of `channels` channels, `bytesPerSample` 1 or 2 (host
// byte order). Succeeds when every channel spreads over a good part of its
// range (standard deviation at least 1/25 of full scale) and at most a
// quarter of its samples sit at 0 or at full scale; the message gives each
// channel's mean, spread and clipped share.
testing::AssertionResult HasDetail(const std::vector<uint8_t>& pixels, uint32_t bytesPerSample, uint32_t channels);

}  // namespace devtest
