// The command line of the tool as UTF-8 words, and file paths in the form the C library opens.
#pragma once

#include <string>
#include <vector>

// The words after the program's name. Under Windows argv holds the ANSI code page's form, in which
// every character outside that page has become "?"; the words come from the wide command line
// instead, so a sample text keeps its CJK characters.
std::vector<std::string> ToolArguments(int argc, char** argv);

// A path word in the form fopen and the font rasteriser open (the ANSI code page under Windows).
// False when the path holds characters that form cannot express.
bool OpenablePath(const std::string& utf8, std::string* path);
