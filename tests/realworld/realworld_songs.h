// The songs of the real-world set.
#pragma once

#include <string>
#include <vector>

// Every Standard MIDI File of the package, by path, sorted.
std::vector<std::string> realworld_songs();
