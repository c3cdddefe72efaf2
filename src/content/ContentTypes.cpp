/*
 * Makes the dispatcher and the bundle manager known to the type registry under their string names.
 */
#include "content/ContentTypes.h"

#include "content/AssetBundleManager.h"
#include "content/ContentActionController.h"

void RegisterContentTypes() {
  engine::TypeRegistry::Register<ContentActionController>("ContentActionController");
  engine::TypeRegistry::Register<AssetBundles::AssetBundleManager>("AssetBundleManager");
}
