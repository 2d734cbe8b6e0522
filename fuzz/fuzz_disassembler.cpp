// Fuzz target: the disassembler on any text, word texts or not: no sanitizer report, and the
// same text back for the same input every time.
#include "disassembler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string first = Disassemble(text);
    if (Disassemble(text) != first) {
        std::fprintf(stderr, "invariant broken: the disassembly of one text changed\n");
        std::abort();
    }
    // Every four-character window, as the listing hands the disassembler one word text at once.
    for (std::size_t at = 0; at + 4 <= text.size() && at < 64; ++at) {
        Disassemble(text.substr(at, 4));
    }
    return 0;
}
