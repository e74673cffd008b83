// Mode names and the reading order of a calculation's inputs.
#include "model/inputs.h"

#include "model/text_to_float.h"

namespace corvane {

// A mode is chosen only when the whole text equals a list item exactly. Any other text, including
// empty text or text that differs in case or spacing, gives Unselected.
AntennaMode AntennaModeFromText(std::string_view text) {
    if (text == kAntennaItems[0]) return AntennaMode::Dish;
    if (text == kAntennaItems[1]) return AntennaMode::Beam;
    return AntennaMode::Unselected;
}

// The source items begin with a space, so "Flux (Jy)" without its leading space maps to
// Unselected.
SourceMode SourceModeFromText(std::string_view text) {
    if (text == kSourceItems[0]) return SourceMode::Flux;
    if (text == kSourceItems[1]) return SourceMode::DeltaTemp;
    if (text == kSourceItems[2]) return SourceMode::FeedPower;
    if (text == kSourceItems[3]) return SourceMode::DetectorOutput;
    return SourceMode::Unselected;
}

// The return after the switch covers integer values that name no enumerator.
std::string_view AntennaUnit(AntennaMode mode) {
    switch (mode) {
        case AntennaMode::Dish: return "m";
        case AntennaMode::Beam: return "deg";
        case AntennaMode::Unselected: return "";
    }
    return "";
}

std::string_view SourceUnit(SourceMode mode) {
    switch (mode) {
        case SourceMode::Flux: return "Jy";
        case SourceMode::DeltaTemp: return "K";
        case SourceMode::FeedPower: return "dBm";
        case SourceMode::DetectorOutput: return "V";
        case SourceMode::Unselected: return "";
    }
    return "";
}

// Each number() call can throw, so this order decides which fields have been read when an error
// stops the reading. With an Unselected antenna, AntennaInput is never parsed, so any text there
// passes, and Dia and HPBW keep 5 and 45.
SensitivityInputs ReadSensitivityInputs(const InputReader& reader) {
    const auto number = [&](InputField field) { return TextToDouble(reader.text(field), reader.decimalSeparator); };
    SensitivityInputs in;
    in.F0 = number(InputField::OprFreq);
    in.Antenna = AntennaModeFromText(reader.text(InputField::AntennaCombo));
    if (in.Antenna == AntennaMode::Dish) in.Dia = number(InputField::AntennaInput);
    if (in.Antenna == AntennaMode::Beam) in.HPBW = number(InputField::AntennaInput);
    in.SourceType = SourceModeFromText(reader.text(InputField::SourceCombo));
    // The callback fires after the source list is read and before NoiseFigure is parsed, so the
    // captions change even when a later field fails to convert.
    if (reader.sourceModeRead) reader.sourceModeRead(in.SourceType);
    in.NF = number(InputField::NoiseFigure);
    in.Eff = number(InputField::Efficiency);
    in.Ks = number(InputField::SensitivityConstant);
    in.RXgain = number(InputField::RFGainEdit);
    in.DetSlope = number(InputField::DetectSlopeEdit);
    in.DetInt = number(InputField::DetIntercept);
    in.Source = number(InputField::SourceLevelEdit);
    in.DetBW = number(InputField::DetectBW);
    in.IntTime = number(InputField::IntTimeEdit);
    in.NumRecords = number(InputField::NumRecordsEdit);
    return in;
}

}  // namespace corvane
