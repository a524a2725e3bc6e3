#pragma once

#include <string>

// Finds the configuration file: the name as typed, then its last path
// component in each directory of PATH. Names with a wildcard or without a
// file-name part are never found. Empty when nothing was found.
std::string find_configuration_file(const std::string& name);
