#pragma once
// One subcommand of catalive-tool. A command declares its options on its CLI11 subcommand, then runs and
// returns the process exit code. Commands are listed in CommandTable.cpp.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

class ToolCommand {
 public:
  virtual ~ToolCommand() = default;
  virtual std::string Name() const = 0;
  virtual std::string Description() const = 0;
  // Adds the command's options (and its own nested subcommands, if any).
  virtual void Setup(CLI::App& command) = 0;
  virtual int Run() = 0;

 protected:
  // Reports bad input: a JSON error object on stdout with --json, and always one line on stderr.
  int Fail(const std::string& message, int code = 2) const;
  // Prints a JSON document on stdout.
  static void PrintJson(const nlohmann::json& doc);
  void AddJsonFlag(CLI::App& command) { command.add_flag("--json", json_, "print the result as JSON"); }

  bool json_ = false;
};

// All commands of the tool, in the order they are listed by --help.
std::vector<std::unique_ptr<ToolCommand>> MakeToolCommands();
