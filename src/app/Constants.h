/*
 * Holds shared values defined in the header itself, so including sources need no .cpp; of these
 * only MODEL_IGNORE_COMING_SOON can be changed at run time.
 */
#pragma once
// Application-wide constants shared by several controllers.

#include <string>

struct Constants {
  static inline bool MODEL_IGNORE_COMING_SOON = false;
  static inline const std::string EDITOR_TEST_REGION = "DE";
  static inline const std::string EDITOR_ASSET_MODE_KEY = "AssetMode";
  static inline const std::string EDITOR_ASSET_MODE_OFFLINE = "Offline";
  static inline const std::string EDITOR_ASSET_MODE_ASSET_BUNDLES = "AssetBundles";
  static constexpr float DINA4_SCALE_FACTOR = 25.413469f;
};
