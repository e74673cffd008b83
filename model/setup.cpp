// The Setup record and the reader over it.
#include "model/setup.h"

#include <ostream>

namespace corvane {

// Only the input texts get values, one per entry of InputFields; tools and notes stay empty.
Setup Setup::Initial() {
    Setup setup;
    for (const InputFieldInfo& info : InputFields()) setup.Text(info.field) = std::string(info.initial);
    return setup;
}

// Fields come first, in InputFields order, then tool entries in the map's sorted key order, then
// notes, each text in quotes.
std::ostream& operator<<(std::ostream& os, const Setup& setup) {
    for (const InputFieldInfo& info : InputFields()) os << info.name << ": \"" << setup.Text(info.field) << "\"\n";
    for (const auto& [key, text] : setup.tools) os << key << ": \"" << text << "\"\n";
    return os << "notes: \"" << setup.notes << "\"\n";
}

// The lambda holds the Setup by reference, so the Setup must outlive the returned reader.
InputReader SetupReader(const Setup& setup, char decimalSeparator) {
    return InputReader{[&setup](InputField field) { return setup.Text(field); }, {}, decimalSeparator};
}

}  // namespace corvane
