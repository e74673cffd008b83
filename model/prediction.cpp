// Conversions between the forms of a source level and the receiver chain to the detector.
#include "model/prediction.h"

#include "model/constants.h"
#include "model/number_format.h"

namespace corvane {
namespace {

// The object keeps references to the inputs, the antenna figures and the notice handler, so it
// must not outlive them. ComputePrediction builds it as a temporary and runs it once, while f_
// collects the figures stage by stage.
class Prediction {
public:
    Prediction(const SensitivityInputs& in, const AntennaFigures& a, const NoticeHandler& notices)
        : in_(in), a_(a), notices_(notices) {}

    // Each stage hands its texts to onStage before the next stage starts. A throw from Store,
    // StrictLog10 or an X operator therefore leaves the earlier stages shown and the later ones
    // untouched.
    PredictionFigures Run(const StageHandler& onStage) {
        f_.SourceType = in_.SourceType;
        // The preset input lets the detector stage run when no source mode is chosen. In that case
        // the source fields are not shown at all.
        f_.DetInput = kNoModeDetInput;
        if (RunModeStage()) Show(onStage, SourceTexts());

        f_.DetVolts = Detector(f_.DetInput);
        Show(onStage, {{ResultField::DetInputEdit, Text(f_.DetInput, "%6.4f")}});

        // The level without a source goes through the same path as the source modes, using the
        // system temperature alone.
        f_.DetInputWO = DetPowerFromTemp(a_.Tsys);
        f_.DetVoltsWO = Detector(f_.DetInputWO);
        Show(onStage, {{ResultField::DetectorVoltage, Text(f_.DetVolts, "%11.10f")},
                       {ResultField::DetectorVoltageWO, Text(f_.DetVoltsWO, "%11.10f")}});

        // The difference is taken in extended precision and rounded to double once, in Store.
        f_.DeltamV = Store((X(f_.DetVolts) - f_.DetVoltsWO) * kMilli);
        Show(onStage, {{ResultField::DeltaFluxV, Text(f_.DeltamV, "%11.8f")}});

        // StrictLog10 throws EZeroDivide when Tsys or DetBW is zero and EInvalidOp when the
        // product is negative. No notice is shown in either case.
        f_.Noise = Store(X(10) * StrictLog10(X(kBoltzmann) * a_.Tsys * in_.DetBW * kHzPerMHz / kMilliwatt));
        Show(onStage,
             {{ResultField::RXfloordBm, Text(f_.Noise, "%4.2f")}, {ResultField::RXfloorK, Text(a_.Tsys, "%6.4f")}});

        // The bandwidth stays in MHz here, which makes the result millikelvin.
        const double product = Store(X(in_.DetBW) * in_.IntTime * in_.NumRecords);
        // Pow takes the square-root fast path here. A zero product returns 0, so the division
        // throws EZeroDivide, or EInvalidOp when Ks·Tsys is also 0. A negative product shows "pow:
        // DOMAIN error", and the resulting NaN flows through to the text.
        f_.DeltaTmK = Store(X(in_.Ks) * a_.Tsys / Pow(product, 0.5, notices_));
        Show(onStage, {{ResultField::DeltaTedit, Text(f_.DeltaTmK, "%6.4f")}});
        return f_;
    }

private:
    static std::string Text(double v, const char* format) { return FormatFloat(format, v); }

    static void Show(const StageHandler& onStage, const std::vector<FieldText>& texts) {
        if (onStage) onStage(texts);
    }

    // Returns false when no mode is chosen and nothing is computed.
    bool RunModeStage() {
        const double source = in_.Source;
        switch (in_.SourceType) {
            // Each branch sets exactly the optional figures that SourceTexts reads for its mode.
            // Flux uses the strict logarithm, so a zero flux throws EZeroDivide, whereas the other
            // modes only show "log10: SING error" and carry minus infinity on.
            case SourceMode::Flux:
                f_.Tant = TempFromFlux(source);
                f_.SourcedBm = PowerFromFluxStrict(source);
                f_.DetInput = DetPowerFromTemp(Store(X(a_.Tsys) + *f_.Tant));
                return true;
            // The source level is itself the added temperature, so Tant stays unset in this mode.
            case SourceMode::DeltaTemp:
                f_.SourceJy = FluxFromTemp(source);
                f_.SourcedBm = PowerFromFluxReporting(*f_.SourceJy);
                f_.DetInput = DetPowerFromTemp(Store(X(a_.Tsys) + source));
                return true;
            // SourcedBm stays unset, and SourceTexts does not read it in this mode.
            case SourceMode::FeedPower:
                f_.SourceJy = FluxFromPower(source);
                f_.Tant = TempFromFlux(*f_.SourceJy);
                f_.DetInput = DetPowerFromTemp(Store(X(a_.Tsys) + *f_.Tant));
                return true;
            // A zero DetSlope makes the first step throw EZeroDivide, or EInvalidOp when the
            // reading equals DetInt.
            case SourceMode::DetectorOutput: {
                // The reading is the total power at the detector: system noise and source. The
                // forward chain of the other modes is undone step by step, and the system's own
                // temperature taken off what is left at the feed.
                f_.DetInput = Store((X(source) - in_.DetInt) / in_.DetSlope);
                f_.FeedInput = Store(X(f_.DetInput) - in_.RXgain);
                const double totalK = TempFromFlux(FluxFromPower(*f_.FeedInput));
                // A reading below the no-source level gives a negative Tant and a negative flux.
                // PowerFromFluxReporting then shows "log10: DOMAIN error" and goes on with a NaN.
                f_.Tant = Store(X(totalK) - a_.Tsys);
                f_.SourceJy = FluxFromTemp(*f_.Tant);
                f_.SourcedBm = PowerFromFluxReporting(*f_.SourceJy);
                return true;
            }
            case SourceMode::Unselected: return false;
        }
        return false;
    }

    // Call this only after RunModeStage has returned true, because it dereferences the optionals
    // that the mode's branch set. The meaning of the two texts follows SourceCaptions for the same
    // mode: for Flux the top text is in mK, and for FeedPower the bottom text is.
    std::vector<FieldText> SourceTexts() const {
        const double addedK = f_.SourceType == SourceMode::DeltaTemp ? in_.Source : *f_.Tant;
        std::vector<FieldText> texts{{ResultField::AntTemp, Text(addedK, "%6.4f")}};
        // milliK is a lambda so that Tant is read only in the modes whose texts use it.
        const auto milliK = [&] { return Text(Store(X(*f_.Tant) * kMilli), "%6.4f"); };
        switch (f_.SourceType) {
            case SourceMode::Flux:
                texts.push_back({ResultField::InputSrcTop, milliK()});
                texts.push_back({ResultField::InputSrcBot, Text(*f_.SourcedBm, "%4.2f")});
                break;
            case SourceMode::FeedPower:
                texts.push_back({ResultField::InputSrcTop, Text(*f_.SourceJy, "%6.4f")});
                texts.push_back({ResultField::InputSrcBot, milliK()});
                break;
            default:
                texts.push_back({ResultField::InputSrcTop, Text(*f_.SourceJy, "%6.4f")});
                texts.push_back({ResultField::InputSrcBot, Text(*f_.SourcedBm, "%6.4f")});
                break;
        }
        return texts;
    }

    // The detector is modelled as linear in dBm. With the initial slope 0.024788 and intercept
    // 1.20921, an input of -40 dBm gives 1.20921 - 0.99152 = 0.21769 V.
    double Detector(double dBm) const { return Store(X(dBm) * in_.DetSlope + in_.DetInt); }

    // TempFromFlux and FluxFromTemp are inverses of each other. FluxFromTemp divides by Aeff, so a
    // zero effective area throws EZeroDivide for a nonzero temperature and EInvalidOp for zero.
    double TempFromFlux(double jy) const { return Store(X(jy) * kJansky * a_.Aeff / kTwoBoltzmann); }
    double FluxFromTemp(double kelvin) const { return Store(X(kTwoBoltzmann) * kelvin / a_.Aeff / kJansky); }

    // The feed power of a flux density, 0.5 Aeff S B, as a ratio to one milliwatt.
    X FeedPowerRatio(double jy) const { return X(0.5) * a_.Aeff * jy * kJansky * in_.DetBW * kHzPerMHz / kMilliwatt; }
    // The strict form throws on a zero or negative ratio. The reporting form stores the ratio
    // first, so a ratio below the double range becomes 0 and shows a SING notice instead of
    // throwing.
    double PowerFromFluxStrict(double jy) const { return Store(X(10) * StrictLog10(FeedPowerRatio(jy))); }
    double PowerFromFluxReporting(double jy) const { return Store(X(10) * Log10(Store(FeedPowerRatio(jy)), notices_)); }
    // This inverts the feed-power ratio. A dBm value too large for Pow shows "pow: OVERFLOW error"
    // and carries infinity through without throwing, while one too small silently gives 0.
    double FluxFromPower(double dBm) const {
        const double ratio = Pow(10, Store(X(kDecibel) * dBm), notices_);
        return Store((X(ratio) * kMilliwatt * 2) / (X(a_.Aeff) * in_.DetBW * kHzPerMHz) / kJansky);
    }

    // The noise power of a total temperature at the detector input, taken through its flux density.
    double DetPowerFromTemp(double kelvin) const {
        // The temperature goes to a flux and then to a feed power in dBm, and the receiver gain is
        // added to get the level at the detector.
        const double totalJy = FluxFromTemp(kelvin);
        const double totaldBm = PowerFromFluxReporting(totalJy);
        return Store(X(totaldBm) + in_.RXgain);
    }

    const SensitivityInputs& in_;
    const AntennaFigures& a_;
    const NoticeHandler& notices_;
    PredictionFigures f_;
};

}  // namespace

// Unselected has no caption pair, so the sink is not given captions in that case.
std::optional<CaptionPair> SourceCaptions(SourceMode mode) {
    switch (mode) {
        case SourceMode::Flux: return CaptionPair{"Added Temp. from Source (mK)", "Source Power at LNA (dBm)"};
        case SourceMode::DeltaTemp: return CaptionPair{"Source Power (Jy)", "Source Power at LNA (dBm)"};
        case SourceMode::FeedPower: return CaptionPair{"Source Power (Jy)", "Added Temp. from Source (mK)"};
        case SourceMode::DetectorOutput: return CaptionPair{"Source Power (Jy)", "Source Power at LNA (dBm)"};
        case SourceMode::Unselected: return std::nullopt;
    }
    return std::nullopt;
}

// The prediction runs in one pass, with the stages shown through onStage and the notices going to
// notices.
PredictionFigures ComputePrediction(const SensitivityInputs& in, const AntennaFigures& antenna,
                                    const NoticeHandler& notices, const StageHandler& onStage) {
    return Prediction(in, antenna, notices).Run(onStage);
}

}  // namespace corvane
