// The one calculation cycle and its recording.
#include "model/calculation_cycle.h"

#include "model/exceptions.h"

namespace corvane {

CalculationFigures RunCalculationCycle(const InputReader& reader, CalculationSink& sink) {
    // The copied reader wraps the callback so the caller's own callback still fires and the mode's
    // captions reach the sink as soon as the mode is read, before the remaining inputs.
    InputReader announcing = reader;
    announcing.sourceModeRead = [&](SourceMode mode) {
        if (reader.sourceModeRead) reader.sourceModeRead(mode);
        // A mode for which SourceCaptions returns nothing shows no captions.
        if (const auto captions = SourceCaptions(mode)) sink.ShowCaptions(*captions);
    };
    return RunCalculationCycle(ReadSensitivityInputs(announcing), sink);
}

CalculationFigures RunCalculationCycle(const SensitivityInputs& inputs, CalculationSink& sink) {
    // Every notice raised during the figures goes straight to the sink as it happens.
    const NoticeHandler notices = [&sink](const std::string& text) { sink.ShowNotice(text); };
    CalculationFigures f;
    f.inputs = inputs;

    f.antenna = ComputeAntennaFigures(inputs, notices);
    const auto show = [&](ResultField field, double value) { sink.ShowField(field, FormatAntennaFigure(value)); };
    // The five figures are shown in this fixed order. G/T is computed and shown only after them,
    // and AntennaFiguresShown marks the end of the antenna block.
    show(ResultField::WaveLength, f.antenna.Lamda);
    show(ResultField::AntennaAperature, f.antenna.Aeff);
    show(ResultField::DishGain, f.antenna.G);
    show(ResultField::BeamWidth, f.antenna.HPBW);
    show(ResultField::SystemTemp, f.antenna.Tsys);
    f.antenna.GoverT = ComputeGoverT(f.antenna, notices);
    show(ResultField::GoverT, f.antenna.GoverT);
    sink.AntennaFiguresShown();

    // Prediction texts arrive through the callback in batches, and each is shown as its own field.
    f.prediction = ComputePrediction(inputs, f.antenna, notices, [&sink](const std::vector<FieldText>& texts) {
        for (const FieldText& t : texts) sink.ShowField(t.field, t.text);
    });

    f.sweep = ComputeSweepGrid(inputs.Ks, f.antenna.Tsys, f.antenna.Aeff);
    sink.ShowSweep(f.sweep);
    return f;
}

namespace {

// Records every sink call, in order, as an event. It also keeps the latest captions and sweep
// grid.
class TranscriptSink : public CalculationSink {
public:
    explicit TranscriptSink(CalculationTranscript& t) : t_(t) {}
    void ShowCaptions(const CaptionPair& c) override {
        t_.captions = c;
        // A captions event carries InputTop as its text and InputBot in the fourth slot.
        Add({CalculationEvent::Kind::Captions, {}, c.InputTop, c.InputBot});
    }
    void ShowField(ResultField field, const std::string& text) override {
        Add({CalculationEvent::Kind::Field, field, text, {}});
    }
    void AntennaFiguresShown() override { Add({CalculationEvent::Kind::AntennaFiguresShown, {}, {}, {}}); }
    void ShowNotice(const std::string& text) override { Add({CalculationEvent::Kind::Notice, {}, text, {}}); }
    void ShowSweep(const SweepGrid& grid) override {
        t_.sweep = grid;
        Add({CalculationEvent::Kind::Sweep, {}, {}, {}});
    }

private:
    void Add(CalculationEvent e) { t_.events.push_back(std::move(e)); }
    CalculationTranscript& t_;
};

// Runs the cycle against a recording sink. If an Exception is thrown, the events already recorded
// stay and an Error event is appended, so the transcript shows how far the cycle got. Other
// exception types are not caught here.
template <typename Source>
CalculationTranscript Record(const Source& source) {
    CalculationTranscript t;
    TranscriptSink sink(t);
    try {
        RunCalculationCycle(source, sink);
    } catch (const Exception& e) {
        t.errorType = ErrorTypeName(e);
        t.errorMessage = e.Message();
        t.events.push_back({CalculationEvent::Kind::Error, {}, t.errorMessage, t.errorType});
    }
    return t;
}

}  // namespace

CalculationTranscript RecordCalculation(const InputReader& reader) { return Record(reader); }
CalculationTranscript RecordCalculation(const SensitivityInputs& inputs) { return Record(inputs); }

// When a field was shown more than once the last text wins; a field never shown gives nullopt.
std::optional<std::string> CalculationTranscript::FieldText(ResultField field) const {
    std::optional<std::string> text;
    for (const CalculationEvent& e : events)
        if (e.kind == CalculationEvent::Kind::Field && e.field == field) text = e.text;
    return text;
}

std::vector<std::string> CalculationTranscript::Notices() const {
    std::vector<std::string> notices;
    for (const CalculationEvent& e : events)
        if (e.kind == CalculationEvent::Kind::Notice) notices.push_back(e.text);
    return notices;
}

// Returns the name of the first listed type the error matches, or "Exception" for anything else.
std::string ErrorTypeName(const std::exception& error) {
    if (dynamic_cast<const EZeroDivide*>(&error)) return "EZeroDivide";
    if (dynamic_cast<const EInvalidOp*>(&error)) return "EInvalidOp";
    if (dynamic_cast<const EOverflow*>(&error)) return "EOverflow";
    if (dynamic_cast<const EConvertError*>(&error)) return "EConvertError";
    if (dynamic_cast<const EPrinter*>(&error)) return "EPrinter";
    return "Exception";
}

}  // namespace corvane
