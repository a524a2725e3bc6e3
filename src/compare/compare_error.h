// The one failure of a comparison: a file that cannot be read as what it
// should be. The message names the file's problem in plain words.
#pragma once

#include <stdexcept>

struct CompareError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
