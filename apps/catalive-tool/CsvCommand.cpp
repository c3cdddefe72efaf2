// csv: prints the rows that the app's CSV reader takes from a file (the first cell of each row).

#include <iostream>
#include <string>

#include "ToolCommand.h"
#include "data/ImportUtils.h"
#include "engine/Log.h"

namespace {

// Run settles the separator first, then hands the whole file to ImportUtils and prints what comes
// back, so no CSV parsing happens here.
class CsvCommand : public ToolCommand {
 public:
  std::string Name() const override { return "csv"; }
  std::string Description() const override { return "print the rows the app reads from a CSV file (first cells)"; }

  void Setup(CLI::App& c) override {
    c.add_option("file", file_, "CSV file")->required();
    c.add_option("--separator", separator_, "cell separator: one character, or \\t or tab")->required();
    c.add_flag("--header", header_, "the first line is a header and is skipped");
    AddJsonFlag(c);
  }

  int Run() override {
    char32_t separator = 0;
    // A tab is awkward to type in a shell, so the two characters backslash and t, or the word tab,
    // stand for it.
    if (separator_ == "\\t" || separator_ == "tab") {
      separator = '\t';
    } else if (const auto one = ImportUtils::OneCharacter(separator_)) {
      separator = *one;
    } else {
      return Fail("--separator takes one character, not '" + separator_ + "'");
    }
    // Log lines stay off the terminal from here on; a reading failure comes back through error and
    // is shown by Fail.
    engine::Log::SetTerminalEnabled(false);
    std::string error;
    const auto rows = ImportUtils::ImportCSVFile(file_, separator, header_, &error);
    // A non-empty error discards the rows already returned. The exit code is 1 here, against 2 for
    // a bad separator.
    if (!error.empty()) return Fail(error, 1);
    if (json_) {
      nlohmann::json list = nlohmann::json::array();
      for (const auto& row : rows) list.push_back(row.columnData1);
      PrintJson({{"ok", true}, {"file", file_}, {"rows", list}});
    } else {
      for (const auto& row : rows) std::cout << row.columnData1 << "\n";
      std::cout.flush();
    }
    return 0;
  }

 private:
  std::string file_;
  std::string separator_;
  bool header_ = false;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeCsvCommand() { return std::make_unique<CsvCommand>(); }
