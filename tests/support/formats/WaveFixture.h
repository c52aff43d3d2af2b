// A writer of RIFF/WAVE voice memos for tests: chunks and lists put
// together in any order, with or without RIFF's pad bytes after odd-length
// chunks.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wavefix {

// id, length, data (and a pad byte after odd data when pad is set).
std::vector<uint8_t> Chunk(const std::string& id, const std::vector<uint8_t>& data, bool pad = false);
// A text sub-chunk: the text and, when withNul is set, its NUL.
std::vector<uint8_t> Text(const std::string& id, const std::string& text, bool withNul = true, bool pad = false);
// "LIST", its length, the list type and the sub-chunks as given.
std::vector<uint8_t> List(const std::string& type, const std::vector<std::vector<uint8_t>>& subChunks);
// "fmt " for 8-bit mono PCM at 8000 Hz.
std::vector<uint8_t> Format();
// "data" with n samples.
std::vector<uint8_t> Samples(uint32_t n, bool pad = false);
// "RIFF", the body's length, "WAVE", then the chunks as given.
std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks);

std::vector<uint8_t> Bytes(const std::string& text);

}  // namespace wavefix
