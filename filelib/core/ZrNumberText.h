// Numbers in texts, formatted and parsed with a decimal point whatever
// locale the host has set: the metadata texts the library reads and writes
// (f-numbers, exposure times, seconds, maker-note values) follow the file
// formats, not the host's number format.
#pragma once
#include <string>

// value with the given number of decimals, as "%.*f" gives it in the C
// locale ("5.6", "1/3.3"'s "3.3", "inf", "nan").
std::string ZrFormatFixed(double value, int decimals);

// The number at the start of text as atof reads it in the C locale: blanks
// first, an optional sign, digits with an optional decimal point and
// exponent (or inf, nan); 0 when text begins with none. A value beyond the
// range of a double gives plus or minus infinity, one below it 0.
double ZrParseDouble(const char* text);
