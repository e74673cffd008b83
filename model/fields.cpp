// The tables of the main window's input and result fields.
#include "model/fields.h"

namespace corvane {

// Entries are listed in the same order as the InputField enum, so entry i holds the field whose
// enum value is i; Info(InputField) depends on this. A new field goes in at the same position as
// in the enum, and kInputFieldCount must be raised with it. With fewer initializers than the
// count, the table still compiles and the trailing entries are value-initialized.
const std::array<InputFieldInfo, kInputFieldCount>& InputFields() {
    // The two list entries start with the first item of each list, so a fresh window reads as Dish
    // mode and Flux mode.
    static constexpr std::array<InputFieldInfo, kInputFieldCount> kFields{{
        {InputField::OprFreq, "OprFreq", "Frequency (MHz)", "1420"},
        {InputField::AntennaCombo, "AntennaCombo", "Antenna", kAntennaItems[0]},
        {InputField::AntennaInput, "AntennaInput", "Antenna value", "4.6"},
        {InputField::SourceCombo, "SourceCombo", "Source", kSourceItems[0]},
        {InputField::NoiseFigure, "NoiseFigure", "Noise Figure (dB)", ".5"},
        {InputField::Efficiency, "Efficiency", "Efficiency (%)", "50"},
        {InputField::SensitivityConstant, "SensitivityConstant", "Sensitivity Constant (Ks)", "1.000"},
        {InputField::RFGainEdit, "RFGainEdit", "RF Receive Gain (dB)", "85"},
        {InputField::DetectSlopeEdit, "DetectSlopeEdit", "Detector Gain Slope (V/dBm)", "0.024788"},
        {InputField::DetIntercept, "DetIntercept", "Detector Slope Intercept (V)", "1.20921"},
        {InputField::SourceLevelEdit, "SourceLevelEdit", "Source level", "10"},
        {InputField::DetectBW, "DetectBW", "Detector Bandwidth (MHz)", "60"},
        {InputField::IntTimeEdit, "IntTimeEdit", "Detector Integration Time (S)", "1"},
        {InputField::NumRecordsEdit, "NumRecordsEdit", "Number of Scans Averaged", "1"},
    }};
    return kFields;
}

// This table follows the same index-equals-enum ordering as the input table. That order is also
// the order in which a calculation writes the results. The two source results have no unit here
// because their meaning changes with the source mode.
const std::array<ResultFieldInfo, kResultFieldCount>& ResultFields() {
    static constexpr std::array<ResultFieldInfo, kResultFieldCount> kFields{{
        {ResultField::WaveLength, "WaveLength", "Operating Wavelength (m)", "m"},
        {ResultField::AntennaAperature, "AntennaAperature", "Effective  Area (m^2)", "m^2"},
        {ResultField::DishGain, "DishGain", "Gain (dBi)", "dBi"},
        {ResultField::BeamWidth, "BeamWidth", "3dB Beam (deg)", "deg"},
        {ResultField::SystemTemp, "SystemTemp", "System Temperature (K)", "K"},
        {ResultField::GoverT, "GoverT", "G/T ratio", "1/K"},
        {ResultField::AntTemp, "AntTemp", "Antenna Temperature  (Ta in K)", "K"},
        {ResultField::InputSrcTop, "InputSrcTop", "Source Temperature (K)", ""},
        {ResultField::InputSrcBot, "InputSrcBot", "source Power (dBm)", ""},
        {ResultField::DetInputEdit, "DetInputEdit", "Power level at Detector input (dBm)", "dBm"},
        {ResultField::DetectorVoltage, "DetectorVoltage", "Detector Output with Flux (V)", "V"},
        {ResultField::DetectorVoltageWO, "DetectorVoltageWO", "Detector Output without  Flux (V)", "V"},
        {ResultField::DeltaFluxV, "DeltaFluxV", "Delta (mV)", "mV"},
        {ResultField::RXfloordBm, "RXfloordBm", "Receive Noise floor (Tsys in dBm)", "dBm"},
        {ResultField::RXfloorK, "RXfloorK", "Receive Noise floor (Tsys in K)", "K"},
        {ResultField::DeltaTedit, "DeltaTedit", "Disernable Temperature Change (mK)", "mK"},
    }};
    return kFields;
}

// Both overloads index the table by the enum's integer value with operator[], and they rely on the
// table order described above.
const InputFieldInfo& Info(InputField field) { return InputFields()[static_cast<std::size_t>(field)]; }
const ResultFieldInfo& Info(ResultField field) { return ResultFields()[static_cast<std::size_t>(field)]; }

// This is a linear, exact and case-sensitive match against the control names, which are also the
// setup-file keys. An unknown or empty name gives nullopt.
std::optional<InputField> InputFieldNamed(std::string_view name) {
    for (const InputFieldInfo& info : InputFields())
        if (info.name == name) return info.field;
    return std::nullopt;
}

}  // namespace corvane
