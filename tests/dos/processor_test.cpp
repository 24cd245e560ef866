// MS-DOS only: the program's entry tells a processor older than the 386 before it runs a single
// 32-bit instruction, and DOSBox's processor passes that test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "fixture.h"

namespace {

const std::string exe = VORDANT_EXE;
const std::string elf = std::filesystem::path(exe).parent_path().string() + "/vordant";

std::string output_of(const std::string& command)
{
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// The program's symbols: name to address in its segment (code and data are numbered from 0 alike).
std::map<std::string, unsigned long> symbols()
{
    std::map<std::string, unsigned long> at;
    std::istringstream in(output_of("nm '" + elf + "'"));
    std::string address, type, name;
    while (in >> address >> type >> name)
        at[name] = std::stoul(address, nullptr, 16);
    return at;
}

// The place in VORDANT.EXE of an address in the code segment: behind the 32-byte header, the
// code segment's offset 0.
unsigned long file_offset(unsigned long address) { return address + 0x20; }

struct instruction {
    unsigned long at;
    std::vector<unsigned> bytes;
    std::string text;
};

// The program file's bytes from..to (addresses), decoded as 8086 code.
std::vector<instruction> disassemble(unsigned long from, unsigned long to)
{
    std::vector<instruction> code;
    std::istringstream in(
        output_of("objdump -D -b binary -m i8086 --start-address=" + std::to_string(file_offset(from)) +
                  " --stop-address=" + std::to_string(file_offset(to)) + " '" + exe + "'"));
    for (std::string line; std::getline(in, line);) {
        // "  20:\t9c                   \tpushf"
        const std::size_t colon = line.find(":\t");
        if (colon == std::string::npos) continue;
        instruction i;
        i.at = std::stoul(line.substr(0, colon), nullptr, 16) - 0x20;
        const std::size_t tab = line.find('\t', colon + 2);
        std::istringstream hex(line.substr(colon + 2, tab - colon - 2));
        for (std::string b; hex >> b;)
            i.bytes.push_back(std::stoul(b, nullptr, 16));
        i.text = tab == std::string::npos ? "" : line.substr(tab + 1);
        code.push_back(i);
    }
    return code;
}

// Why an instruction is no 8086 instruction, or empty when it is one.
std::string not_8086(const instruction& i)
{
    std::size_t k = 0;
    while (k < i.bytes.size() && (i.bytes[k] == 0x26 || i.bytes[k] == 0x2E || i.bytes[k] == 0x36 ||
                                  i.bytes[k] == 0x3E || i.bytes[k] == 0xF2 || i.bytes[k] == 0xF3))
        ++k;  // the 8086's own prefixes
    if (k == i.bytes.size()) return "a prefix alone";
    const unsigned op = i.bytes[k];
    if (op == 0x66 || op == 0x67) return "an operand-size or address-size prefix";
    if (op == 0x64 || op == 0x65) return "an FS or GS prefix";
    if (op == 0x0F) return "a two-byte opcode (286 and later)";
    if ((op >= 0x60 && op <= 0x6F) || op == 0xC0 || op == 0xC1 || op == 0xC8 || op == 0xC9)
        return "an opcode of the 186 and later";
    if ((op == 0x8C || op == 0x8E) && k + 1 < i.bytes.size() && ((i.bytes[k + 1] >> 3) & 7) > 3)
        return "FS or GS";
    return {};
}

TEST(DosProcessor, TheEntryIsPlain8086CodeUntilTheTestHasPassed)
{
    std::map<std::string, unsigned long> at = symbols();
    ASSERT_TRUE(at.count("_start") && at.count("dos_cpu_text") && at.count("dos_386_ok")) << elf;
    // The entry of the MZ header: CS:IP, CS counted from the load segment, is 0:_start.
    const fixture::bytes file = fixture::read_file(exe);
    ASSERT_GE(file.size(), 0x20u);
    EXPECT_EQ(file[8] | file[9] << 8, 2) << "header paragraphs";
    EXPECT_EQ(static_cast<unsigned long>(file[0x14] | file[0x15] << 8), at["_start"]) << "IP";
    EXPECT_EQ(file[0x16] | file[0x17] << 8, 0) << "CS";

    // Both ways out of the test: the refusal (its line and function 4Ch), or dos_386_ok.
    const std::vector<instruction> code = disassemble(at["_start"], at["dos_cpu_text"]);
    ASSERT_FALSE(code.empty());
    for (const instruction& i : code) {
        EXPECT_EQ(not_8086(i), "") << std::hex << i.at << ": " << i.text;
        // A jump leaves the checked code only for dos_386_ok.
        const std::size_t target = i.text.find("0x");
        if (i.text[0] == 'j' && target != std::string::npos) {
            const unsigned long to = std::stoul(i.text.substr(target), nullptr, 16) - 0x20;
            EXPECT_TRUE((to >= at["_start"] && to < at["dos_cpu_text"]) || to == at["dos_386_ok"])
                << std::hex << i.at << ": " << i.text;
        }
    }
    EXPECT_EQ(code.back().text.substr(0, 3), "int") << "the refusal ends with function 4Ch";

    const std::string line(file.begin() + static_cast<long>(file_offset(at["dos_cpu_text"])),
                           file.begin() + static_cast<long>(file_offset(at["dos_386_ok"])));
    EXPECT_EQ(line, "VORDANT needs an 80386 or later processor.\r\n");

    // The check finds what follows the test: the 386 code that sets the stack through ESP.
    bool flagged = false;
    for (const instruction& i : disassemble(at["dos_386_ok"], at["dos_386_ok"] + 16))
        flagged = flagged || !not_8086(i).empty();
    EXPECT_TRUE(flagged);
}

TEST(DosProcessor, DosBoxsProcessorPassesTheTest)
{
    const fixture::result r = fixture::run({"/?"}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("needs an 80386"), std::string::npos);
    EXPECT_NE(r.out.find("VORDANT"), std::string::npos);
}

}  // namespace
