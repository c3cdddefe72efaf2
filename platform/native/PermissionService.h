#pragma once
// The native permission service as the desktop run simulates it. The mode (--permissions granted|denied|ask)
// decides every answer: granted grants all, denied refuses all, ask puts a yes/no question per permission on
// the terminal. Per-permission settings stand for what the user set in the system settings and win over the
// mode. A request's callback never runs inside Request: it is queued and delivered by the next Poll(), which
// the app calls once per frame, as the system calls back after its prompts.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native {

enum class PermissionMode { Granted, Denied, Ask };

// Parses "granted", "denied" or "ask"; nullopt for anything else.
std::optional<PermissionMode> ParsePermissionMode(std::string_view text);
const char* ToString(PermissionMode mode);

// Permission names as the platforms spell them.
struct Permissions {
  static inline const std::string AndroidWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
  static inline const std::string AndroidCamera = "android.permission.CAMERA";
  static inline const std::string IOSCamera = "ios.permission.CAMERA";
};

struct PermissionAnswer {
  std::string permission;
  bool granted = false;
};

class PermissionService {
 public:
  using Callback = std::function<void(const std::vector<PermissionAnswer>& answers)>;

  // The streams are used by the ask mode only; they must outlive the service (or be replaced).
  explicit PermissionService(PermissionMode mode = PermissionMode::Granted);
  PermissionService(PermissionMode mode, std::istream& in, std::ostream& out);

  // The service the app uses.
  static PermissionService& Instance();

  void SetMode(PermissionMode mode);
  PermissionMode Mode() const;
  void SetStreams(std::istream& in, std::ostream& out);

  // Whether the permission is granted now; asked afresh on every call.
  bool Check(std::string_view permission) const;

  // Asks for the permissions in the given order (ask mode: one question each, except for those already
  // granted), then queues callback with one answer per permission for the next Poll().
  void Request(const std::vector<std::string>& permissions, Callback callback);

  // Runs the callbacks queued before this call; returns how many ran.
  std::size_t Poll();
  std::size_t PendingCallbacks() const;

  // The system-settings state of one permission, which wins over the mode for checks and requests.
  void SetGranted(std::string_view permission, bool granted);
  // The user granted the permission in the system settings, e.g. while a no-permission dialog was shown.
  void GrantInSettings(std::string_view permission);
  void ClearSetting(std::string_view permission);

  // Back to granted mode with no settings, answers or queued callbacks; streams back to the terminal.
  void Reset();

 private:
  bool Answer(const std::string& permission);
  bool Ask(const std::string& permission);

  PermissionMode mode_;
  std::istream* in_;
  std::ostream* out_;
  std::map<std::string, bool, std::less<>> settings_;
  std::map<std::string, bool, std::less<>> askedGranted_;  // yes answers given in ask mode
  std::vector<std::pair<Callback, std::vector<PermissionAnswer>>> pending_;
};

}  // namespace native
