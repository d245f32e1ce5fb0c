// Small helpers for tests that look at catalog files byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cattest {

using bytes = std::vector<uint8_t>;

bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const bytes& b);
uint32_t get32(const bytes& b, size_t at);
void put32(bytes& b, size_t at, uint32_t v);
// A 4-byte data record made of one repeated byte.
std::string record(char c, size_t size = 4);
// First difference of two byte strings, for failure messages.
std::string diff(const bytes& want, const bytes& got);

}  // namespace cattest
