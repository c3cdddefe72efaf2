// catalive-tool: content tools for authors. Each subcommand lives in its own source file and is listed in
// CommandTable.cpp.

#include <iostream>

#include "ToolCommand.h"

int main(int argc, char** argv) {
  CLI::App app{"Catalive content tools"};
  app.require_subcommand(1);
  auto commands = MakeToolCommands();
  ToolCommand* chosen = nullptr;
  for (auto& command : commands) {
    CLI::App* sub = app.add_subcommand(command->Name(), command->Description());
    command->Setup(*sub);
    sub->callback([&chosen, c = command.get()] { chosen = c; });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return chosen ? chosen->Run() : 2;
}
