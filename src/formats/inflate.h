// A raw DEFLATE decoder (stored, fixed and dynamic Huffman blocks), for the deflated
// entries of the zips that Windows, macOS and most tools write. It is bounded: the
// output never grows past the limit it is given, and every read of the input is checked,
// so any bytes at all give either the data or a refusal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host::zip {

// Decodes `in` into `out`. False, with `out` unspecified, when the stream is damaged,
// ends before its last block, or would give more than `limit` bytes. Bytes after the
// last block are ignored.
bool inflate(std::string_view in, std::size_t limit, std::string& out);

} // namespace host::zip
