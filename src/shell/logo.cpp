/*
 * Holds the fixed text that Shell::CreditsScreen writes from top to bottom, as views of UTF-8
 * string literals that Shell::WriteLn converts to code page 437.
 */
#include "shell/logo.hpp"

namespace shell_art {

// The size is fixed at twelve here and in the header; with one string fewer, the last view would
// be empty and print as a blank line.
const std::array<std::string_view, 12> kLogoLines = {
    "  ·   ∙    .        ·      ,      ∙       .    ·        ∙      .   ∙",
    "     ┌───────────────────────────────────────────────────────────────",
    "      ██    ██  ███████  ██   ██  ██  ██            ▄█████▄  ███████    ·",
    "      ██░   ██░ ██░░░░░░ ▀██ ██▀░ ██░ ██░           ██░░░██░  ░░░░██░    ∙",
    "      ▀██  ██▀░ █████     ░███░░░ ██░ ██░           ▀██████░     ██░░    ·",
    "       ██░ ██░░ ██░░░░     ███░   ██░ ██░            ░░░░██░    ██░░      .",
    "        ████░░  ██░      ▄██░██▄  ██░ ██░                ██░   ██░░       ∙",
    "         ██░░   ███████  ██░░ ██░ ██░ ███████        █████▀░   ██░        ·",
    "          ░░     ░░░░░░░  ░░   ░░  ░░  ░░░░░░░        ░░░░░░    ░░        ·",
    "      ░▒▓▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▓▒░     ·",
    "   ·        ∙     .      ·    ,        ∙      .     ·      ∙        .    · ",
    "     ───────────────────────────────────────────────────────┘",
};

// Behind its 16 spaces the longest line, 59 characters, ends in column 75.
const std::array<std::string_view, 3> kCreditLines = {
    "Code, pixels and noise: the Trovalux cellar crew, Lodz 1997",
    "Four-channel music tracked on a rainy Sunday afternoon",
    "Greetings to every lamer who still reads the credits",
};

}  // namespace shell_art
