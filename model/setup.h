// Setup: everything a user types or picks in the main window, as text exactly as typed.
#pragma once

#include <array>
#include <iosfwd>
#include <map>
#include <string>

#include "model/fields.h"
#include "model/inputs.h"

namespace corvane {

struct Setup {
    // The text of each input field and the item of each drop-down list, by InputField.
    std::array<std::string, kInputFieldCount> texts;
    std::string notes;  // the user's own words about this station
    // The inputs of the tool windows (station budget, planner), each text as typed, by a
    // dotted key such as "budget.elevation"; the tools read and write them.
    std::map<std::string, std::string> tools;

    // The window's initial texts.
    static Setup Initial();

    std::string& Text(InputField field) { return texts[static_cast<std::size_t>(field)]; }
    const std::string& Text(InputField field) const { return texts[static_cast<std::size_t>(field)]; }

    bool operator==(const Setup&) const = default;
};

// One "Name: "text"" line a field, for test failures and logs.
std::ostream& operator<<(std::ostream& os, const Setup& setup);

// Reads a calculation's inputs from a Setup as the window reads them from its fields.
InputReader SetupReader(const Setup& setup, char decimalSeparator = '.');

}  // namespace corvane
