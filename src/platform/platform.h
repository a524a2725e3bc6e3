// Everything that differs between operating systems: files, the directory
// listing behind a wildcard batch, the PATH variable and the console.
// No other part of the program knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PlatformFile;

// Reads a whole ordinary file into memory. False when it cannot be opened
// or read, or names a directory.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes);

// An ordinary file opened for reading at any offset, so that an input is
// read only where the converter looks (long events it passes over are never
// read) and never needs to be held whole in memory.
struct InputFile;
std::shared_ptr<const InputFile> open_input_file(const std::string& path);   // nullptr on failure
std::int64_t input_file_size(const InputFile& file);
// Reads up to `size` bytes at `offset`; the count read, 0 at the end or on error.
std::size_t read_input_at(const InputFile& file, std::int64_t offset, std::uint8_t* buffer, std::size_t size);

// Creates (or truncates) a file for binary writing; nullptr on failure.
PlatformFile* create_output_file(const std::string& path);
bool write_output_bytes(PlatformFile* file, const std::uint8_t* data, std::size_t size);
// Closes the file; false when data could not be written out.
bool close_output_file(PlatformFile* file);
bool delete_file(const std::string& path);

bool is_regular_file(const std::string& path);
// True when both names refer to one existing file (same device and inode,
// or volume and file index).
bool same_file(const std::string& a, const std::string& b);

// Index at which the last path component of a name begins (just after the
// last directory separator or drive colon); 0 when the name has no directory.
std::size_t file_name_start(const std::string& path);
// The bare names of the ordinary files in a directory ("" is the current
// directory), in no particular order.
std::vector<std::string> list_regular_files(const std::string& directory);
// The PATH variable (false when it is not set) and the character that
// separates its entries.
bool path_variable(std::string& value);
char path_list_separator();
// Joins a directory of PATH (or "" for the current one) and a bare file name.
std::string join_path(const std::string& directory, const std::string& name);

// Writes bytes unchanged to standard output (binary, no newline translation).
void write_standard_output(const char* data, std::size_t size);
