// Messages built as text rather than printed: an error that ends the run
// travels to the program's entry in its ProgramExit.
#pragma once

#include <string>

// The text printf would print for `format` and its arguments.
[[gnu::format(printf, 1, 2)]] std::string MessageText(const char* format, ...);
