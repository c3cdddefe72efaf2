#pragma once
// A loader for one file: a web address (http, https, file, or the packaged-assets address on Android)
// or a plain device path. The manager may append the cache-breaking parameter to Path.

#include "data/Loader.h"
#include "net/WebRequest.h"

#include <memory>
#include <string>
#include <utility>

namespace Raziroradu::Modules::Utils::Loading {

class AssetLoader : public Loader {
 public:
  AssetLoader(std::string path, std::string name) : Loader(std::move(name)), Path(std::move(path)) {}

  std::string Path;
  // The GET request of the load: none until the load starts; after a web load, the response.
  std::shared_ptr<engine::WebRequest> Request;
  // The version of the content behind Path (e.g. its data set's stamp); empty when unknown. With the
  // manager's CacheBreakByVersion on, it replaces the random cache-breaking number.
  std::string Version;
};

}  // namespace Raziroradu::Modules::Utils::Loading
