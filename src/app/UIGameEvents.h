/*
 * Holds the event names as shared string constants, so code that raises an event and code that
 * waits for it can use one spelling.
 */
#pragma once
// Names of the UI events exchanged with the UI flow; compared exactly.

#include <string>

// static inline lets the header define each string in place while the whole program shares one
// object, so no source file has to supply a definition.
struct UIGameEvents {
  static inline const std::string APP_CONTEXT_INITIALIZED = "AppContextInitialized";
  static inline const std::string PERMISSION_GRANTED = "PermissionGranted";
  static inline const std::string SHOW_PERMISSION_HINT = "ShowPermissionHint";
  static inline const std::string PERMISSION_HINT_ACCEPTED = "PermissionHintAccepted";
  static inline const std::string START_APP = "StartApp";
  static inline const std::string MAIN_SCENE_LOADED = "MainSceneLoaded";
  // Here the text is not the constant's name in camel case: LOADING_FINISHED carries
  // "FinishedLoading", so a search for one form does not turn up the other.
  static inline const std::string LOADING_FINISHED = "FinishedLoading";
  static inline const std::string START_LOADING = "StartLoading";
  static inline const std::string FOUND_TARGET = "FoundTarget";
  static inline const std::string LOST_TARGET = "LostTarget";
  static inline const std::string SHOW_VIDEO_PLAYER = "ShowVideoPlayer";
  static inline const std::string CLOSE_VIDEO_PLAYER = "CloseVideoPlayer";
  static inline const std::string HIDE_VIDEO_PLAYER = "HideVideoPlayer";
  static inline const std::string SHOW_DIALOG = "ShowDialog";
  static inline const std::string HIDE_DIALOG = "HideDialog";
  static inline const std::string HIDE_DIALOG_FINISHED = "HideDialogFinished";
  static inline const std::string SHOW_MENU = "ShowMenu";
  static inline const std::string HIDE_MENU = "HideMenu";
  static inline const std::string TARGET_FOUND_ON_MENU_CLOSE = "TargetFoundOnMenuClose";
};
