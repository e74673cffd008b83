// The main window's fields as the model knows them: inputs in reading order, results in the
// order a calculation shows them, each with its control name, its label and its unit.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

// The input fields and the two drop-down lists, by the names of their controls.
enum class InputField {
    OprFreq,
    AntennaCombo,
    AntennaInput,
    SourceCombo,
    NoiseFigure,
    Efficiency,
    SensitivityConstant,
    RFGainEdit,
    DetectSlopeEdit,
    DetIntercept,
    SourceLevelEdit,
    DetectBW,
    IntTimeEdit,
    NumRecordsEdit
};
inline constexpr std::size_t kInputFieldCount = 14;

// The result fields in the order a full calculation writes them.
enum class ResultField {
    WaveLength,
    AntennaAperature,
    DishGain,
    BeamWidth,
    SystemTemp,
    GoverT,
    AntTemp,
    InputSrcTop,
    InputSrcBot,
    DetInputEdit,
    DetectorVoltage,
    DetectorVoltageWO,
    DeltaFluxV,
    RXfloordBm,
    RXfloorK,
    DeltaTedit
};
inline constexpr std::size_t kResultFieldCount = 16;

struct InputFieldInfo {
    InputField field;
    std::string_view name;     // the control's name, also the key in setup files
    std::string_view label;    // the caption beside it in the window
    std::string_view initial;  // the text the window starts with
};

struct ResultFieldInfo {
    ResultField field;
    std::string_view name;
    std::string_view label;  // for the two source results: the caption before any calculation
    std::string_view unit;   // empty where the unit follows the source mode or there is none
};

const std::array<InputFieldInfo, kInputFieldCount>& InputFields();
const std::array<ResultFieldInfo, kResultFieldCount>& ResultFields();
const InputFieldInfo& Info(InputField field);
const ResultFieldInfo& Info(ResultField field);
std::optional<InputField> InputFieldNamed(std::string_view name);

// The items of the two drop-down lists, in the order the window offers them.
inline constexpr std::array<std::string_view, 2> kAntennaItems{"Dish Dia. (m)", "3dB Beam (deg)"};
inline constexpr std::array<std::string_view, 4> kSourceItems{" Flux (Jy)", " Delta Temp. (K)", " Feed Power (dBm)",
                                                              " Detector Output (V)"};

}  // namespace corvane
