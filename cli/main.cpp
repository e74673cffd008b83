// corvane-calc: runs a setup file's calculation as the window does and prints what it shows.
//
// Exit status: 0 when the calculation ran to its end, 1 when it ended in an error (the error
// box's text on standard error), 2 on bad usage or a setup file that cannot be read.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

#include "calc_output.h"
#include "numeric_environment.h"
#include "result_tables.h"
#include "revision.h"
#include "setup_file.h"

namespace {

using namespace corvane;

constexpr int kCalculationFailed = 1;
constexpr int kBadUsage = 2;

std::string FieldNames() {
    std::string names;
    for (const InputFieldInfo& info : InputFields())
        names += "  " + std::string(info.name) + "  (" + std::string(info.label) + ")\n";
    return names;
}

// "FIELD=TEXT": the field by its name in setup files, or by the label beside it in the window.
void ApplySet(Setup& setup, const std::string& assignment) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) throw CLI::ValidationError("--set", "expects FIELD=TEXT, got \"" + assignment + "\"");
    const std::string key = assignment.substr(0, eq);
    for (const InputFieldInfo& info : InputFields()) {
        if (key == info.name || key == info.label) {
            setup.Text(info.field) = assignment.substr(eq + 1);
            return;
        }
    }
    throw CLI::ValidationError("--set", "no field is named \"" + key + "\"; the fields are:\n" + FieldNames());
}

}  // namespace

int main(int argc, char** argv) {
    SetNumericEnvironment();
    CLI::App app{
        "Runs the calculation of a Corvane setup file without a window and prints the texts the\n"
        "window would show. Notices go to standard error; exit status 0 when the calculation\n"
        "runs to its end, 1 when it ends in an error, 2 on bad usage or an unreadable file.",
        "corvane-calc"};
    app.set_version_flag("--version", std::string("corvane-calc ") + kVersion);
    app.footer("Fields for --set, by their names in setup files or their labels in the window:\n" + FieldNames() +
               "\nExample:\n  corvane-calc examples/worked-example.corvane --set NoiseFigure=0.7 --format csv");
    std::string setupPath, formatName = "text", sweepPath;
    std::vector<std::string> assignments;
    app.add_option("SETUP", setupPath, "setup file (.corvane) to calculate")->required();
    app.add_option("--set", assignments, "replace a field's text before calculating: FIELD=TEXT (repeatable)");
    app.add_option("--format", formatName, "output: text (default), json or csv")
        ->check(CLI::IsMember({"text", "json", "csv"}));
    app.add_option("--sweep", sweepPath, "also write the sweep grid behind the two charts to this CSV file");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kBadUsage;
    }

    Setup setup;
    try {
        const SetupFileContents contents = LoadSetupFile(setupPath);
        for (const std::string& remark : contents.remarks) std::cerr << "corvane-calc: note: " << remark << "\n";
        setup = contents.setup;
        for (const std::string& a : assignments) ApplySet(setup, a);
    } catch (const ESetupFile& e) {
        std::cerr << "corvane-calc: " << e.Message() << "\n";
        return kBadUsage;
    } catch (const CLI::ValidationError& e) {
        std::cerr << "corvane-calc: " << e.what() << "\n";
        return kBadUsage;
    }

    const CalculationTranscript t = RecordCalculation(SetupReader(setup));
    for (const std::string& notice : t.Notices()) std::cerr << notice << "\n";
    const std::map<std::string, OutputFormat> formats{
        {"text", OutputFormat::Text}, {"json", OutputFormat::Json}, {"csv", OutputFormat::Csv}};
    std::cout << FormatCalculation(setup, t, formats.at(formatName));
    if (!sweepPath.empty() && t.sweep) {
        std::ofstream sweep(sweepPath, std::ios::binary);
        sweep << SweepCsv(*t.sweep);
        if (!sweep.flush()) {
            std::cerr << "corvane-calc: the sweep grid could not be written to \"" << sweepPath << "\"\n";
            return kBadUsage;
        }
    }
    if (t.Failed()) {
        std::cerr << ErrorBoxText(t.errorMessage) << "\n";
        return kCalculationFailed;
    }
    return 0;
}
