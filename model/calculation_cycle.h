// The calculation cycle: read the inputs in their order, show the antenna figures, the
// prediction stage by stage and the sweep grid. Every front end runs it from here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/antenna.h"
#include "model/fields.h"
#include "model/inputs.h"
#include "model/prediction.h"
#include "model/sweep.h"

namespace corvane {

// What a front end does with the results, as each becomes ready. A failure stops the cycle
// after the results handed over so far: what an earlier stage showed stays, and the fields of
// later stages and the sweep keep whatever the front end showed before.
class CalculationSink {
public:
    virtual ~CalculationSink() = default;
    // The source mode's caption pair, set while the inputs are read (not for Unselected).
    virtual void ShowCaptions(const CaptionPair& captions) = 0;
    virtual void ShowField(ResultField field, const std::string& text) = 0;
    // The antenna figures are all shown: the calculate button now reads "Re-Calculate".
    virtual void AntennaFiguresShown() = 0;
    // A math-library notice; returns when the user has seen it, and the cycle goes on.
    virtual void ShowNotice(const std::string& text) = 0;
    virtual void ShowSweep(const SweepGrid& grid) = 0;
};

// A sink that shows nothing, for front ends that need the figures rather than the texts;
// notices go to `notices` when one is given.
class SilentSink : public CalculationSink {
public:
    explicit SilentSink(NoticeHandler notices = {}) : notices_(std::move(notices)) {}
    void ShowCaptions(const CaptionPair&) override {}
    void ShowField(ResultField, const std::string&) override {}
    void AntennaFiguresShown() override {}
    void ShowNotice(const std::string& text) override {
        if (notices_) notices_(text);
    }
    void ShowSweep(const SweepGrid&) override {}

private:
    NoticeHandler notices_;
};

struct CalculationFigures {
    SensitivityInputs inputs;
    AntennaFigures antenna;
    PredictionFigures prediction;
    SweepGrid sweep;
};

// The whole cycle. A field that is not a number or an arithmetic fault propagates as its
// Exception once the results before it have reached the sink.
CalculationFigures RunCalculationCycle(const InputReader& reader, CalculationSink& sink);
// The same cycle from inputs already read (the steps after the reading).
CalculationFigures RunCalculationCycle(const SensitivityInputs& inputs, CalculationSink& sink);

// One event of a calculation as a window would show it.
struct CalculationEvent {
    enum class Kind { Captions, Field, AntennaFiguresShown, Notice, Sweep, Error };
    Kind kind;
    ResultField field = ResultField::WaveLength;  // for Field
    std::string text;                             // the field's text, the notice, the error's message, InputTop
    std::string text2;                            // InputBot for Captions; the error's type for Error
    bool operator==(const CalculationEvent&) const = default;
};

// The whole ordered stream of one calculation, its failure included, for front ends that
// have no window to write into (the command line, tests, fuzzing).
struct CalculationTranscript {
    std::vector<CalculationEvent> events;
    std::optional<SweepGrid> sweep;
    std::optional<CaptionPair> captions;
    std::string errorType;     // "EConvertError", "EZeroDivide", ...; empty when the cycle ran to its end
    std::string errorMessage;  // as the error box shows it

    bool Failed() const { return !errorType.empty(); }
    // The text the calculation wrote into `field`, if it got there.
    std::optional<std::string> FieldText(ResultField field) const;
    std::vector<std::string> Notices() const;
};

CalculationTranscript RecordCalculation(const InputReader& reader);
CalculationTranscript RecordCalculation(const SensitivityInputs& inputs);

// The name of an error's class, as the transcript records it.
std::string ErrorTypeName(const std::exception& error);

}  // namespace corvane
