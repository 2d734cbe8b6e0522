// The disassembler: one program word text (4 upper-case hex digits) to its assembly text.
#pragma once

#include <array>
#include <string>
#include <string_view>

extern const std::array<const char*, 16> ByteOpNames;
extern const std::array<const char*, 16> BitOpNames;
extern const std::array<const char*, 16> JumpOpNames;
extern const std::array<const char*, 16> LiteralOpNames;
extern const std::array<const char*, 6> SpecialOpNames;

std::string Disassemble(std::string_view wordText);
