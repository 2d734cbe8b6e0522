// The listing and the emulator must name every 14-bit word alike: walks all words and
// compares the disassembly with the text built from the decoder's kind and operands.
#include "disassembler.h"
#include "hex_file.h"
#include "pic_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velostra::HexText;

bool IsBitKind(int kind) { return kind >= velostra::BCF && kind <= velostra::BTFSS; }

bool IsJumpKind(int kind) { return kind == velostra::CALL || kind == velostra::GOTO; }

// What the listing must show for a decoded word.
std::string ExpectedText(const velostra::DecodedWord& decoded)
{
    std::string text = std::string(velostra::KindMnemonic(decoded.Kind)) + " ";
    if (velostra::KindUsesArg1(decoded.Kind)) {
        text += HexText(decoded.Arg1, IsJumpKind(decoded.Kind) ? 3 : 2);
    }
    if (velostra::KindUsesArg2(decoded.Kind)) {
        text += IsBitKind(decoded.Kind) ? ", " + HexText(decoded.Arg2, 1)
                                        : (decoded.Arg2 != 0 ? ", F" : ", W");
    }
    return text;
}

TEST(DecodeConsistency, DisassemblerNamesEveryWordAsTheDecoderClassifiesIt)
{
    int mismatches = 0;
    for (int word = 0; word <= 0x3FFF; ++word) {
        const std::string text = HexText(word, 4);
        const velostra::DecodedWord decoded = velostra::DecodeWordText(text.c_str());
        const std::string shown = Disassemble(text);
        if (decoded.Kind == velostra::NotAnInstruction) {
            const bool marked = shown.rfind("??? ", 0) == 0 || shown.rfind("---", 0) == 0;
            if (!marked && ++mismatches <= 10) {
                ADD_FAILURE() << text << ": not an instruction, listed as '" << shown << "'";
            }
        } else if (shown != ExpectedText(decoded) && ++mismatches <= 10) {
            ADD_FAILURE() << text << ": decoded as '" << ExpectedText(decoded) << "', listed as '"
                          << shown << "'";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
