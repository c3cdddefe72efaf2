/*
 * Decides permission questions from sources in a fixed order: a per-permission setting, then the
 * mode, and in ask mode the yes answers remembered so far. Check and Answer share this order, but
 * only Answer goes on to prompt on the streams. Request settles its answers at once and queues
 * them with the callback for Poll, so a setting changed in between does not alter answers already
 * queued.
 */
#include "native/PermissionService.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "engine/Log.h"

namespace native {

std::optional<PermissionMode> ParsePermissionMode(std::string_view text) {
  if (text == "granted") return PermissionMode::Granted;
  if (text == "denied") return PermissionMode::Denied;
  if (text == "ask") return PermissionMode::Ask;
  return std::nullopt;
}

const char* ToString(PermissionMode mode) {
  switch (mode) {
    case PermissionMode::Granted:
      return "granted";
    case PermissionMode::Denied:
      return "denied";
    case PermissionMode::Ask:
      return "ask";
  }
  return "granted";
}

namespace {

std::string Describe(std::string_view permission) {
  if (permission == Permissions::AndroidWriteExternalStorage) return "write to the device's storage";
  if (permission == Permissions::AndroidCamera || permission == Permissions::IOSCamera) return "use the camera";
  return "use " + std::string(permission);
}

std::string Normalised(std::string line) {
  // Whitespace goes from inside the line as well as from its ends, so " Yes " and a line ending in
  // a carriage return both match once lowered.
  line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
             line.end());
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
  return line;
}

}  // namespace

PermissionService::PermissionService(PermissionMode mode) : PermissionService(mode, std::cin, std::cout) {}

PermissionService::PermissionService(PermissionMode mode, std::istream& in, std::ostream& out)
    : mode_(mode), in_(&in), out_(&out) {}

PermissionService& PermissionService::Instance() {
  static PermissionService service;
  return service;
}

void PermissionService::SetMode(PermissionMode mode) { mode_ = mode; }

PermissionMode PermissionService::Mode() const { return mode_; }

void PermissionService::SetStreams(std::istream& in, std::ostream& out) {
  in_ = &in;
  out_ = &out;
}

bool PermissionService::Check(std::string_view permission) const {
  // The maps use std::less<>, so a string_view can be looked up without building a string.
  if (auto it = settings_.find(permission); it != settings_.end()) return it->second;
  switch (mode_) {
    case PermissionMode::Granted:
      return true;
    case PermissionMode::Denied:
      return false;
    case PermissionMode::Ask:
      // No prompt here: a permission not yet agreed to simply counts as refused.
      return askedGranted_.contains(permission);
  }
  return false;
}

void PermissionService::Request(const std::vector<std::string>& permissions, Callback callback) {
  std::vector<PermissionAnswer> answers;
  answers.reserve(permissions.size());
  // Repeated names are answered one by one: in ask mode a yes to the first settles the second,
  // while a no leads to the same question again. An empty list still queues the callback, with no
  // answers.
  for (const auto& permission : permissions) answers.push_back({permission, Answer(permission)});
  pending_.emplace_back(std::move(callback), std::move(answers));
}

bool PermissionService::Answer(const std::string& permission) {
  if (auto it = settings_.find(permission); it != settings_.end()) return it->second;
  switch (mode_) {
    case PermissionMode::Granted:
      return true;
    case PermissionMode::Denied:
      return false;
    case PermissionMode::Ask:
      if (askedGranted_.contains(permission)) return true;
      if (Ask(permission)) {
        // Only a yes is remembered, so in ask mode a refused permission is asked for again by the
        // next request.
        askedGranted_[permission] = true;
        return true;
      }
      return false;
  }
  return false;
}

bool PermissionService::Ask(const std::string& permission) {
  for (;;) {
    *out_ << "Allow the app to " << Describe(permission) << " (" << permission << ")? [y/n] " << std::flush;
    std::string line;
    // End of input has to end the loop, since further reads would fail as well and the question
    // would repeat forever.
    if (!std::getline(*in_, line)) {
      *out_ << '\n';
      engine::Log::Warning("PermissionService::Request(): no answer for " + permission + ", refused");
      return false;
    }
    const std::string answer = Normalised(line);
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
    *out_ << "Please answer y or n.\n";
  }
}

std::size_t PermissionService::Poll() {
  // Callbacks queued while these run (a new request from a callback) wait for the next Poll.
  auto due = std::move(pending_);
  pending_.clear();
  for (auto& [callback, answers] : due) {
    // An empty callback is skipped but still counted in the result.
    if (callback) callback(answers);
  }
  return due.size();
}

std::size_t PermissionService::PendingCallbacks() const { return pending_.size(); }

void PermissionService::SetGranted(std::string_view permission, bool granted) {
  settings_.insert_or_assign(std::string(permission), granted);
}

void PermissionService::GrantInSettings(std::string_view permission) { SetGranted(permission, true); }

void PermissionService::ClearSetting(std::string_view permission) {
  // With the setting gone the mode decides again, and in ask mode a yes given earlier still holds.
  if (auto it = settings_.find(permission); it != settings_.end()) settings_.erase(it);
}

void PermissionService::Reset() {
  mode_ = PermissionMode::Granted;
  in_ = &std::cin;
  out_ = &std::cout;
  settings_.clear();
  askedGranted_.clear();
  pending_.clear();
}

}  // namespace native
