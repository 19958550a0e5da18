#pragma once

#include <unicode/unistr.h>

namespace vantrel {

// Phone numbers read out in words written as people write them, every digit said kept in its
// place: "call one eight hundred four four four five five five five" -> "call 1-800-444-5555",
// "call me at five five five one two one two" -> "call me at 555-1212", "area code four one five
// five five five one two one two" -> "area code 415-555-1212". A run counts as a phone number only
// with the shape of one (7 or 10 digits, or 11 that begin with 1) and where the words say so: a
// toll-free "eight hundred", "area code" before it, "extension" after it, or a word of calling a
// few words before ("call", "phone", "text", "my number is"). Any other run is left to the number
// stage, which writes a code as one run of digits.
icu::UnicodeString writeSpokenPhoneNumbers(const icu::UnicodeString& text);

}  // namespace vantrel
