// Batch file lines of the MS-DOS tests in DOSBox: the ERRORLEVEL of the line before them, told
// exactly and written to D:\<tag>.RC.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace fixture {

// For each status of `statuses`, a jump on that ERRORLEVEL exactly; each jumps to a label of its
// own, since a line's redirection is made before its IF is judged (labels count to 8 characters:
// the tag and a letter); last the label behind them all, <tag>Z.
inline std::string errorlevel_lines(const std::string& tag, std::span<const int> statuses)
{
    std::string bat;
    for (std::size_t i = 0; i < statuses.size(); ++i)
        bat += "IF ERRORLEVEL " + std::to_string(statuses[i]) +
               (statuses[i] < 255 ? " IF NOT ERRORLEVEL " + std::to_string(statuses[i] + 1) : std::string()) +
               " GOTO " + tag + char('A' + i) + "\r\n";
    bat += "GOTO " + tag + "Z\r\n";
    for (std::size_t i = 0; i < statuses.size(); ++i)
        bat += ":" + tag + char('A' + i) + "\r\nECHO " + std::to_string(statuses[i]) + "> D:\\" + tag +
               ".RC\r\nGOTO " + tag + "Z\r\n";
    return bat + ":" + tag + "Z\r\n";
}

}  // namespace fixture
