/*
 * Holds event names as shared string constants, so that broadcasts and listeners, which must match
 * by text, can take them from one place, and exposes them together as a table. The strings are
 * inline statics, so each is one object in the program however many sources include the header.
 * All() hands out their addresses, which are therefore the same for every caller.
 */
#pragma once
// The app-wide broadcaster names. Each constant holds its own name; only ON_CHANGE_SCENE_LIGHT_INTENSITY
// (one float, the light intensity, 1 for full daylight) is used by code, the others are for scene components.

#include <array>
#include <string>

namespace broadcast {

struct GlobalAppEvents {
  static inline const std::string ON_LOADING_START = "ON_LOADING_START";
  static inline const std::string ON_LOADING_COMPLETE = "ON_LOADING_COMPLETE";
  static inline const std::string ON_LOADING_PROGESS_UPDATE = "ON_LOADING_PROGESS_UPDATE";
  static inline const std::string ON_MENU_OPENED = "ON_MENU_OPENED";
  static inline const std::string ON_MENU_CLOSED = "ON_MENU_CLOSED";
  // The argument type is part of the match: broadcasting 1 (an int) or 0.5 (a double) is refused
  // while listeners taking a float are registered, so pass 1.0f or 0.5f.
  static inline const std::string ON_CHANGE_SCENE_LIGHT_INTENSITY = "ON_CHANGE_SCENE_LIGHT_INTENSITY";
  static inline const std::string ON_CONTENT_SCENE_LOADED = "ON_CONTENT_SCENE_LOADED";
  static inline const std::string ON_SHOW_ERROR_DIALOG = "ON_SHOW_ERROR_DIALOG";
  static inline const std::string ON_REQUEST_ANDROID_PERMISSIONS = "ON_REQUEST_ANDROID_PERMISSIONS";
  static inline const std::string ON_ANDROID_PERMISSIONS_ACCEPTED = "ON_ANDROID_PERMISSIONS_ACCEPTED";
  static inline const std::string ON_SHOW_ANDROID_CAMERA_PERMISSION_WARNING =
      "ON_SHOW_ANDROID_CAMERA_PERMISSION_WARNING";
  static inline const std::string ON_SHOW_ANDROID_EXTERNAL_WRITE_PERMISSION_WARNING =
      "ON_SHOW_ANDROID_EXTERNAL_WRITE_PERMISSION_WARNING";
  static inline const std::string ON_REQUEST_IOS_PERMISSIONS = "ON_REQUEST_IOS_PERMISSIONS";
  static inline const std::string ON_IOS_PERMISSIONS_ACCEPTED = "ON_IOS_PERMISSIONS_ACCEPTED";
  static inline const std::string ON_SHOW_IOS_CAMERA_PERMISSION_WARNING = "ON_SHOW_IOS_CAMERA_PERMISSION_WARNING";
  static inline const std::string ON_TRIGGER_BUTTON_TAPPED = "ON_TRIGGER_BUTTON_TAPPED";
  static inline const std::string ON_SHOW_TRIGGER_BUTTONS = "ON_SHOW_TRIGGER_BUTTONS";
  static inline const std::string ON_SHOW_VIDEOPLAYER = "ON_SHOW_VIDEOPLAYER";
  static inline const std::string ON_HIDE_VIDEOPLAYER = "ON_HIDE_VIDEOPLAYER";
  static inline const std::string ON_VIDEO_END = "ON_VIDEO_END";
  static inline const std::string ON_SHOW_MENU_BUTTON = "ON_SHOW_MENU_BUTTON";

  // Every name above, in the order listed, for scene validation and pickers.
  static const std::array<const std::string*, 21>& All() {
    // Built on the first call and shared after that; it holds pointers, not copies. A new constant
    // needs its address here and a larger size in both array types: an entry beyond the size does
    // not compile, while a size beyond the entries leaves null pointers at the end.
    static const std::array<const std::string*, 21> all = {
        &ON_LOADING_START, &ON_LOADING_COMPLETE, &ON_LOADING_PROGESS_UPDATE, &ON_MENU_OPENED, &ON_MENU_CLOSED,
        &ON_CHANGE_SCENE_LIGHT_INTENSITY, &ON_CONTENT_SCENE_LOADED, &ON_SHOW_ERROR_DIALOG,
        &ON_REQUEST_ANDROID_PERMISSIONS, &ON_ANDROID_PERMISSIONS_ACCEPTED, &ON_SHOW_ANDROID_CAMERA_PERMISSION_WARNING,
        &ON_SHOW_ANDROID_EXTERNAL_WRITE_PERMISSION_WARNING, &ON_REQUEST_IOS_PERMISSIONS, &ON_IOS_PERMISSIONS_ACCEPTED,
        &ON_SHOW_IOS_CAMERA_PERMISSION_WARNING, &ON_TRIGGER_BUTTON_TAPPED, &ON_SHOW_TRIGGER_BUTTONS,
        &ON_SHOW_VIDEOPLAYER, &ON_HIDE_VIDEOPLAYER, &ON_VIDEO_END, &ON_SHOW_MENU_BUTTON};
    return all;
  }
};

}  // namespace broadcast
