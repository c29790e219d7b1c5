// Where the examples find their generated data: the "example_data" directory
// beside the program (the build writes it there).
#pragma once

#include <string>

std::string example_data_file(const char *name); // full name of a data file
