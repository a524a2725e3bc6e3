// The console redirected into a string for as long as the object lives, the
// message log empty when it starts and when it ends.
#pragma once

#include <string>

struct ConsoleCapture {
    std::string text;

    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
};
