// Number syntax of the "DOS PCB 3" format and of its recognition test.
// Pure C++: used by the file reader, by recognition and by the fuzz target.
#pragma once

#include <cstdint>
#include <string_view>

// True when the whole of s is an integer: an optional sign and decimal digits
// within the signed 32-bit range (leading zeros stay decimal), or a
// hexadecimal number after "$", "X"/"x" or "0X"/"0x" with at most eight
// significant digits and no sign, taken as 32-bit two's complement.
// The caller trims; s is taken exactly as given. On false, value is untouched.
bool ParseInteger(std::string_view s, std::int32_t& value);

// The value the file reader gives an integer token (any run of non-blank bytes):
// - a token that matches ParseInteger gives its value;
// - a token with a byte the syntax does not allow gives the value of the digits
//   before that byte, without the sign (0 when there are none): "12.5" -> 12,
//   "-7x" -> 7, "$1Fz" -> 31, "-$1F" -> 0;
// - a token whose bytes are all allowed but whose value is out of range
//   saturates: decimal to INT32_MIN / INT32_MAX (the sign kept), hexadecimal
//   to 0xFFFFFFFF (-1). The same saturation applies to the digits taken
//   before a disallowed byte (always non-negative there).
std::int32_t IntegerTokenValue(std::string_view token);

// True when the whole of s is a real: optional sign, decimal digits, optionally
// a point and further digits, optionally E/e with an optional sign and digits.
// At least one mantissa digit is needed, on either side of the point
// ("5.", ".5" and "5" all match; "." and "e5" do not).
// The value is always finite: beyond the double range it becomes +-DBL_MAX,
// below it a signed zero.
bool ParseReal(std::string_view s, double& value);

// The value the file reader gives a real token: the value of the longest
// prefix of the token that matches ParseReal, 0 when no prefix matches
// ("1.5x" -> 1.5, "2e" -> 2, "-.x" -> 0). Always finite.
double RealTokenValue(std::string_view token);
