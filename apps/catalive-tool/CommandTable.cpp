/*
 * Builds the tool's command list from a macro table that is expanded twice, so a command's factory
 * declaration and its call cannot drift apart.
 */
#include "ToolCommand.h"

// The command table: add one X(Name) line for a command whose source defines Make<Name>Command().
#define CATALIVE_TOOL_COMMANDS(X) \
  X(Locate)                       \
  X(Rate)                         \
  X(Track)                        \
  X(Synth)                        \
  X(Dataset)                      \
  X(Csv)                         \
  X(Bundle)

// For X(Rate), this declares std::unique_ptr<ToolCommand> MakeRateCommand(), which that command's
// own source defines.
#define CATALIVE_DECLARE_COMMAND(Name) std::unique_ptr<ToolCommand> Make##Name##Command();
CATALIVE_TOOL_COMMANDS(CATALIVE_DECLARE_COMMAND)
#undef CATALIVE_DECLARE_COMMAND

std::vector<std::unique_ptr<ToolCommand>> MakeToolCommands() {
  std::vector<std::unique_ptr<ToolCommand>> commands;
#define CATALIVE_MAKE_COMMAND(Name) commands.push_back(Make##Name##Command());
  CATALIVE_TOOL_COMMANDS(CATALIVE_MAKE_COMMAND)
#undef CATALIVE_MAKE_COMMAND
  return commands;
}
