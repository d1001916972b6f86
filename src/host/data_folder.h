// Where a program finds the show's data: the folder named on its command line, else the current folder
// when it holds the data (a build's data folder, or a folder of one's own), else the folder an install
// keeps it in (fixed when the program is built).
#pragma once

#include <string>

namespace host {

// The installed data folder, as the build was told (TONVEX_DATA_DIR).
const char* installed_data_folder();

// given: the folder named on the command line, or empty. Returns the folder to read the data from.
std::string find_data_folder(const std::string& given);

// Checks that folder (as find_data_folder chose it from given) holds every scene file. If one is missing
// or short, prints what is wrong on standard error, with the folder, and where the data comes from, each
// line headed by the program's name, and returns false.
bool data_folder_ready(const char* program, const std::string& given, const std::string& folder);

}  // namespace host
