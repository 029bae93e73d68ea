// The names of an inbox's deliveries: STEM, then STEM-2, STEM-3 ... where
// STEM is taken (a stem is a time to the second and a handle, so a class of
// applicants sent in together shares one).
#pragma once

#include <string>

namespace appgen {

// How many of STEM.record, STEM-2.record, STEM-3.record ... Directory holds:
// the number of a delivery's first try is one more, so that the hundredth
// delivery under one stem does not try the 99 names before it first. 0 when
// the directory cannot be read.
int Inbox_Names_Taken(const std::string& directory, const std::string& stem);

// STEM for Number 1, STEM-Number after.
std::string Inbox_Name(const std::string& stem, int number);

// How many names a delivery tries after the first, for the deliveries that
// race it to the same names.
constexpr int Inbox_Name_Attempts = 1000;

}  // namespace appgen
