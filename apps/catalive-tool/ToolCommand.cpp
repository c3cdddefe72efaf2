/*
 * Fail returns the code it was given, so a command can report and leave with one return statement.
 */
#include "ToolCommand.h"

#include <iostream>

int ToolCommand::Fail(const std::string& message, int code) const {
  std::cerr << "catalive-tool " << Name() << ": " << message << std::endl;
  if (json_) PrintJson({{"ok", false}, {"error", message}});
  return code;
}

void ToolCommand::PrintJson(const nlohmann::json& doc) { std::cout << doc.dump(2) << std::endl; }
