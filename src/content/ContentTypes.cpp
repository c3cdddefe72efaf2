#include "content/ContentTypes.h"

#include "content/AssetBundleManager.h"
#include "content/ContentActionController.h"
#include "content/ContentContainerView.h"

void RegisterContentTypes() {
  engine::TypeRegistry::Register<ContentActionController>("ContentActionController");
  engine::TypeRegistry::Register<ContentContainerView>("ContentContainerView");
  engine::TypeRegistry::Register<AssetBundles::AssetBundleManager>("AssetBundleManager");
}
