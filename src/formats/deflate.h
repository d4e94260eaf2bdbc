// A raw DEFLATE encoder (RFC 1951), the counterpart of inflate.h: LZ77 over a 32 KiB
// window through hash chains with one step of lazy matching, then each block in
// whichever of stored, fixed or dynamic Huffman codes is shortest. What the class page
// carries compressed is read back by a browser's DecompressionStream('deflate-raw').
#pragma once

#include <string>
#include <string_view>

namespace host::zip {

// `in` as one raw DEFLATE stream; the same bytes always give the same stream.
std::string deflate(std::string_view in);

} // namespace host::zip
