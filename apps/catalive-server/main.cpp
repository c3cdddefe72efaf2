// catalive-server --root DIR [--host 127.0.0.1] [--port 0] [fault flags]: serves a content tree
// over HTTP. Prints its base URL as the first line of stdout; request lines go to the log
// (stderr). Stops cleanly on SIGINT or SIGTERM.

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <pthread.h>

#include "catalive-server/ContentServer.h"
#include "engine/Log.h"

// Runs the server from command line to signal: flags become ContentServerOptions, the stop signals
// are blocked, the server starts on its own threads, and this thread sleeps until one of those
// signals arrives. A malformed rule returns 2, a failed start 1, and a stop by signal 0.
int main(int argc, char** argv) {
  CLI::App app{"Static content server for the Catalive content tree"};
  contentserver::ContentServerOptions options;
  std::string root;
  std::vector<std::string> failRules, delayRules;
  long long delayMs = 0;
  // -1 means the flag was not given. Zero must stay distinct from that: it cuts the connection
  // before the first body byte.
  long long dropAfterBytes = -1;
  long long requestTimeoutMs = options.requestTimeout.count();
  app.add_option("--root", root, "Folder to serve")->required()->check(CLI::ExistingDirectory);
  app.add_option("--host", options.host, "Address to listen on")->capture_default_str();
  app.add_option("--port", options.port, "Port to listen on; 0 picks a free one")->check(CLI::Range(0, 65535))->capture_default_str();
  // Each --fail takes exactly one value. Otherwise a vector option would also swallow the plain
  // arguments that follow it.
  app.add_option("--fail", failRules, "GLOB=STATUS: answer STATUS for request paths matching GLOB (repeatable)")
      ->type_size(1)
      ->allow_extra_args(false);
  app.add_option("--delay-ms", delayMs, "Wait this long before every answer")->check(CLI::NonNegativeNumber);
  app.add_option("--delay-path", delayRules, "GLOB=MS: wait MS more before answering request paths matching GLOB (repeatable)")
      ->type_size(1)
      ->allow_extra_args(false);
  app.add_option("--drop-after-bytes", dropAfterBytes, "Send this many bytes of a body, then cut the connection")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--request-timeout-ms", requestTimeoutMs, "Close a connection whose request takes longer than this to arrive")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  // Returns from main on a parse error or --help, so the code below sees only checked values.
  CLI11_PARSE(app, argc, argv);

  options.root = root;
  options.delay = std::chrono::milliseconds(delayMs);
  options.requestTimeout = std::chrono::milliseconds(requestTimeoutMs);
  if (dropAfterBytes >= 0) options.dropAfterBytes = static_cast<std::size_t>(dropAfterBytes);
  for (const std::string& text : failRules) {
    const auto rule = contentserver::ContentServer::ParseFailRule(text);
    if (!rule) {
      std::cerr << "catalive-server: --fail expects GLOB=STATUS with a status from 100 to 599, got \"" << text << "\"\n";
      return 2;
    }
    // Command-line order is kept because the first matching rule wins: with "*=404" before
    // "/a.json=500", /a.json gets 404.
    options.failRules.push_back(*rule);
  }
  for (const std::string& text : delayRules) {
    const auto rule = contentserver::ContentServer::ParseDelayRule(text);
    if (!rule) {
      std::cerr << "catalive-server: --delay-path expects GLOB=MS with MS from 0 to 600000, got \"" << text << "\"\n";
      return 2;
    }
    options.delayRules.push_back(*rule);
  }

  // Block the stop signals before any thread starts, so only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  contentserver::ContentServer server(options);
  std::string error;
  if (!server.Start(error)) {
    std::cerr << "catalive-server: " << error << "\n";
    return 1;
  }
  // Printed only after Start, when port 0 has become a real port; endl flushes, so a parent
  // reading a pipe gets the line at once.
  std::cout << server.BaseUrl() << std::endl;

  int signal = 0;
  // A signal that arrived during start-up stayed pending and is taken here.
  sigwait(&signals, &signal);
  engine::Log::Info(std::string("catalive-server: stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
  server.Stop();
  return 0;
}
